// Bit layout of one coded 8x8 block: the DC byte, the last non-zero zigzag
// position, then two-bit, four-bit and byte codes for the positions from the
// last one down to 1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nw {

// The longest coding of one block.
inline constexpr int kRTjpegMaxCodedBlock = 66;

// Codes the quantised coefficients (natural order) into `out`, which has room
// for kRTjpegMaxCodedBlock bytes. Returns the coded length.
int RTjpegBlockToStream(const int16_t coefficients[64], uint8_t *out);

// Decodes one block from the `available` bytes at `stream` into dequantised
// coefficients (natural order). Returns the bytes read, or 0 when the block
// runs past the available bytes (`out` then holds a partial block).
int RTjpegStreamToBlock(int16_t out[64], const uint8_t *stream, size_t available, const int32_t dequant[64]);

// The same decoding with the dequantisers by zigzag position from the last
// down, cut to 16 bits (RTjpegQuantTables' ...DequantDown): the same bytes
// read, the same coefficients, the same 0 for a block that runs past the
// available bytes; quicker where a whole block's bytes are at hand.
int RTjpegStreamToBlockQuick(int16_t out[64], const uint8_t *stream, size_t available,
                             const int16_t dequantDown[64]);

// The length of the coded block at `stream` without decoding it; 0 when it
// runs past the available bytes.
int RTjpegCodedBlockLength(const uint8_t *stream, size_t available);

}  // namespace nw
