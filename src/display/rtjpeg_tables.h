// Fixed tables of the RTjpeg block codec and the quantiser tables derived
// from a quality value.
#pragma once

#include <array>
#include <cstdint>

namespace nw {

// Zigzag order of the coefficients (vertical frequencies first): the natural
// index (8 * vertical frequency + horizontal frequency) of zigzag position k.
extern const std::array<uint8_t, 64> kRTjpegZigzag;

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
    // product): entry 63 - k is position k's.
    std::array<int16_t, 64> lumaDequantDown{};
    std::array<int16_t, 64> chromaDequantDown{};
    int32_t lumaLimit8 = 0;  // last zigzag position whose dequantiser is at most 8
    int32_t chromaLimit8 = 0;
};

// Builds the tables for a quality 1..255 (the caller clamps).
RTjpegQuantTables RTjpegBuildTables(int quality);

}  // namespace nw
