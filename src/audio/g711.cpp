#include "audio/g711.h"

#include <bit>

namespace nw {
namespace {

// Index of the highest set bit of a positive value.
inline int HighestBit(unsigned v) { return 31 - std::countl_zero(v); }

constexpr int kUlawBias = 0x84;
constexpr uint8_t kAlawToggle = 0x55;  // even bits are inverted on the line

}  // namespace

uint8_t LinearToUlaw(int sample) {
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

int16_t UlawToLinear(uint8_t code) {
    int u = static_cast<uint8_t>(~code);
    int t = (((u & 0x0F) << 3) + kUlawBias) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? (kUlawBias - t) : (t - kUlawBias));
}

uint8_t LinearToAlaw(int sample) {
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

int16_t AlawToLinear(uint8_t code) {
    int a = code ^ kAlawToggle;
    int value = (a & 0x0F) << 4;
    int segment = (a & 0x70) >> 4;
    if (segment)
        value = (value + 0x108) << (segment - 1);
    else
        value += 8;
    return static_cast<int16_t>((a & 0x80) ? value : -value);
}

}  // namespace nw
