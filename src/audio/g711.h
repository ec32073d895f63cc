// G.711 companding: 16-bit linear samples to and from 8-bit A-law and mu-law.
// Inline, as they run once per sample, and by table: the 256 linear values of
// the codes, and the codes by magnitude (a sample outside 16 bits is coded by
// the formula the tables are made with).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace nw {

namespace g711_detail {
constexpr int kUlawBias = 0x84;
constexpr uint8_t kAlawToggle = 0x55;  // even bits are inverted on the line
extern const std::array<int16_t, 256> kUlawLinear;
extern const std::array<int16_t, 256> kAlawLinear;
// Index of the highest set bit of a positive value.
constexpr int HighestBit(unsigned v) { return 31 - std::countl_zero(v); }

constexpr uint8_t UlawFormula(int sample) {
    int magnitude;
    uint8_t mask;
    if (sample < 0) {
        magnitude = kUlawBias - sample;
        mask = 0x7F;
    } else {
        magnitude = kUlawBias + sample;
        mask = 0xFF;
    }
    int segment = HighestBit(static_cast<unsigned>(magnitude) | 0xFF) - 7;
    if (segment >= 8) return static_cast<uint8_t>(0x7F ^ mask);
    int code = (segment << 4) | ((magnitude >> (segment + 3)) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

constexpr uint8_t AlawFormula(int sample) {
    uint8_t mask;
    if (sample >= 0) {
        mask = kAlawToggle | 0x80;
    } else {
        mask = kAlawToggle;
        sample = -sample - 1;
    }
    int segment = HighestBit(static_cast<unsigned>(sample) | 0xFF) - 7;
    if (segment >= 8) return static_cast<uint8_t>(0x7F ^ mask);
    int shift = segment ? segment + 3 : 4;
    int code = (segment << 4) | ((sample >> shift) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

// The codes before the sign's mask: mu-law by the biased magnitude >> 3,
// A-law by the magnitude >> 4, over every 16-bit sample.
extern const std::array<uint8_t, (32768 + kUlawBias) / 8 + 1> kUlawCodes;
extern const std::array<uint8_t, 32768 / 16> kAlawCodes;
}  // namespace g711_detail

// A code depends on the sign and on the magnitude without its low bits
// (mu-law: 3 of the biased magnitude, A-law: 4), so the tables hold the
// unsigned codes by that shortened magnitude.
inline uint8_t LinearToUlaw(int sample) {
    using namespace g711_detail;
    if (sample < -32768 || sample > 32767) return UlawFormula(sample);
    const int sign = sample < 0 ? -1 : 0;
    const int magnitude = ((sample ^ sign) - sign) + kUlawBias;
    return static_cast<uint8_t>(kUlawCodes[static_cast<unsigned>(magnitude) >> 3] ^ (0xFF ^ (sign & 0x80)));
}

inline int16_t UlawToLinear(uint8_t code) { return g711_detail::kUlawLinear[code]; }

inline uint8_t LinearToAlaw(int sample) {
    using namespace g711_detail;
    if (sample < -32768 || sample > 32767) return AlawFormula(sample);
    const int sign = sample < 0 ? -1 : 0;
    const int magnitude = sample ^ sign;  // -sample - 1 below zero
    return static_cast<uint8_t>(kAlawCodes[static_cast<unsigned>(magnitude) >> 4] ^
                                (kAlawToggle | (0x80 & ~sign)));
}

inline int16_t AlawToLinear(uint8_t code) { return g711_detail::kAlawLinear[code]; }

}  // namespace nw
