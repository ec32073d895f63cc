// Codes of 3, 4 or 5 bits packed into bytes least significant bits first: each
// code goes above the bits already held, and a byte leaves the accumulator as
// soon as it holds eight bits.
#pragma once

#include <cstdint>

namespace nw {

struct BitAccumulator {
    uint32_t bits = 0;
    int count = 0;
};

// Appends the low n bits of the code; writes a byte at frame[position] (and
// advances position) once eight bits are held.
inline void PackBits(BitAccumulator &acc, uint8_t *frame, int &position, int code, int n) {
    acc.bits |= (static_cast<uint32_t>(code) & ((1u << n) - 1)) << acc.count;
    acc.count += n;
    if (acc.count >= 8) {
        frame[position++] = static_cast<uint8_t>(acc.bits & 0xFF);
        acc.bits >>= 8;
        acc.count -= 8;
    }
}

// Takes the next n-bit code; reads frame[position] when fewer than n bits are
// held. False when the frame has no more bytes to give.
inline bool UnpackBits(BitAccumulator &acc, const uint8_t *frame, int &position, int length, int &code,
                       int n) {
    if (acc.count < n) {
        if (position >= length) return false;
        acc.bits |= static_cast<uint32_t>(frame[position++]) << acc.count;
        acc.count += 8;
    }
    code = static_cast<int>(acc.bits & ((1u << n) - 1));
    acc.bits >>= n;
    acc.count -= n;
    return true;
}

}  // namespace nw
