// Framing of the ADPCM codec types 1 to 5: one frame codes 320 law-coded
// bytes (types 1 to 4) or 160 16-bit samples (type 5), its codes packed least
// significant bits first.
#pragma once

#include <cstdint>

#include "audio/bit_packing.h"
#include "audio/g726.h"

namespace nw {

struct G72xState {
    explicit G72xState(int codeBits) : coder(codeBits) {}
    G726Coder coder;
    BitAccumulator bits;
};

// Codes inputBytes bytes of input (bytes of law code, or 16-bit little-endian
// samples for type 5) into frame, which holds the type's frame size; the
// unused tail of a type-5 frame is zero. Returns the frame size, or 0 for a
// type that is not an ADPCM type.
int EncodeG72xFrame(const uint8_t *input, int inputBytes, uint8_t *frame, int type, G72xState &state);

// Decodes the codes of a frame of frameBytes bytes into output (capacity
// kMaxDecodedBytes): one law byte per sample (types 1 to 4) or a 16-bit
// little-endian sample (type 5). No more codes than one frame carries are
// decoded. Returns the bytes written.
int DecodeG72xFrame(const uint8_t *frame, int frameBytes, uint8_t *output, int type, G72xState &state);

}  // namespace nw
