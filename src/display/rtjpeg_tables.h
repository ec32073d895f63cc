// Fixed tables of the RTjpeg block codec and the quantiser tables derived
// from a quality value.
#pragma once

#include <array>
#include <cstdint>

namespace nw {

// Zigzag order of the coefficients (vertical frequencies first): the natural
// index (8 * vertical frequency + horizontal frequency) of zigzag position k.
inline constexpr std::array<uint8_t, 64> kRTjpegZigzag = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 26, 19, 12, 5,  6,
    13, 20, 27, 34, 41, 48, 56, 49, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58,
    51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};

// A block's coefficients by zigzag position from the last down: entry 63 - k
// is position k's, and the entries after the 64th are room that a decoder
// may write and read past a block's last position (zero in the tables).
inline constexpr int kRTjpegDownSlots = 96;

// The example luminance and chrominance quantisation tables of baseline JPEG,
// row by row.
extern const std::array<uint8_t, 64> kRTjpegLumaBase;
extern const std::array<uint8_t, 64> kRTjpegChromaBase;

// Scale factors of the fast DCT in units of 2^-32, natural order.
extern const std::array<uint64_t, 64> kRTjpegAanScale;

struct RTjpegQuantTables {
    std::array<int32_t, 64> lumaQuant{};  // encoder side, scale folded in
    std::array<int32_t, 64> chromaQuant{};
    std::array<int32_t, 64> lumaDequant{};  // decoder side, scale folded in
    std::array<int32_t, 64> chromaDequant{};
    // The decoder's tables by zigzag position from the last one down, cut to
    // 16 bits (a decoded coefficient keeps only the low 16 bits of its
    // product), in the layout of kRTjpegDownSlots.
    std::array<int16_t, kRTjpegDownSlots> lumaDequantDown{};
    std::array<int16_t, kRTjpegDownSlots> chromaDequantDown{};
    int32_t lumaLimit8 = 0;  // last zigzag position whose dequantiser is at most 8
    int32_t chromaLimit8 = 0;
};

// Builds the tables for a quality 1..255 (the caller clamps).
RTjpegQuantTables RTjpegBuildTables(int quality);

}  // namespace nw
