#include "audio/g711.h"

#include <array>
#include <cstddef>

namespace nw {
namespace {

using g711_detail::AlawFormula;
using g711_detail::kAlawToggle;
using g711_detail::kUlawBias;
using g711_detail::UlawFormula;

constexpr int16_t UlawLinear(uint8_t code) {
    int u = static_cast<uint8_t>(~code);
    int t = (((u & 0x0F) << 3) + kUlawBias) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? (kUlawBias - t) : (t - kUlawBias));
}

constexpr int16_t AlawLinear(uint8_t code) {
    int a = code ^ kAlawToggle;
    int value = (a & 0x0F) << 4;
    int segment = (a & 0x70) >> 4;
    if (segment)
        value = (value + 0x108) << (segment - 1);
    else
        value += 8;
    return static_cast<int16_t>((a & 0x80) ? value : -value);
}

template <int16_t (*Formula)(uint8_t)>
constexpr std::array<int16_t, 256> Table() {
    std::array<int16_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = Formula(static_cast<uint8_t>(c));
    return t;
}

// The codes by shortened magnitude, before the mask of the sign: the low
// bits left out never reach a code, so any magnitude of the index stands for
// all of them.
constexpr std::array<uint8_t, (32768 + kUlawBias) / 8 + 1> UlawCodes() {
    std::array<uint8_t, (32768 + kUlawBias) / 8 + 1> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const int magnitude = static_cast<int>(i) * 8;
        const int segment = g711_detail::HighestBit(static_cast<unsigned>(magnitude) | 0xFF) - 7;
        t[i] = segment >= 8 ? 0x7F
                            : static_cast<uint8_t>((segment << 4) | ((magnitude >> (segment + 3)) & 0x0F));
    }
    return t;
}

constexpr std::array<uint8_t, 32768 / 16> AlawCodes() {
    std::array<uint8_t, 32768 / 16> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = AlawFormula(static_cast<int>(i) * 16) ^ (kAlawToggle | 0x80);
    return t;
}

}  // namespace

namespace g711_detail {
// Filled when the program is loaded: the initialisers are constant.
constinit const std::array<int16_t, 256> kUlawLinear = Table<UlawLinear>();
constinit const std::array<int16_t, 256> kAlawLinear = Table<AlawLinear>();
constinit const std::array<uint8_t, (32768 + kUlawBias) / 8 + 1> kUlawCodes = UlawCodes();
constinit const std::array<uint8_t, 32768 / 16> kAlawCodes = AlawCodes();
}  // namespace g711_detail

}  // namespace nw
