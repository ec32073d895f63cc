/*
 * Builds the quantiser and dequantiser tables for a quality value. Each pair is first derived from
 * a base table, then the transform's scale factors are folded in, and last the dequantisers are
 * laid out in descending zigzag order for the wide block decoder. The order matters, because the
 * limit8 values are taken from the unscaled dequantisers.
 */
#include "display/rtjpeg_tables.h"

namespace nw {

const std::array<uint8_t, 64> kRTjpegLumaBase = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

const std::array<uint8_t, 64> kRTjpegChromaBase = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The published codec's table, natural order, row by row. The values are
// close to 2^32 times the product of the row and column factors (1 for
// frequency 0, cos(k pi / 16) * sqrt(2) for k = 1..7) but are not exactly
// those products, so they are kept as they stand.
const std::array<uint64_t, 64> kRTjpegAanScale = {
    4294967296u, 5957222912u, 5611718144u, 5050464768u, 4294967296u, 3374581504u, 2324432128u, 1184891264u,
    5957222912u, 8263040512u, 7783580160u, 7005009920u, 5957222912u, 4680582144u, 3224107520u, 1643641088u,
    5611718144u, 7783580160u, 7331904512u, 6598688768u, 5611718144u, 4408998912u, 3036936960u, 1548224000u,
    5050464768u, 7005009920u, 6598688768u, 5938608128u, 5050464768u, 3968072960u, 2733115392u, 1393296000u,
    4294967296u, 5957222912u, 5611718144u, 5050464768u, 4294967296u, 3374581504u, 2324432128u, 1184891264u,
    3374581504u, 4680582144u, 4408998912u, 3968072960u, 3374581504u, 2651326208u, 1826357504u, 931136000u,
    2324432128u, 3224107520u, 3036936960u, 2733115392u, 2324432128u, 1826357504u, 1258030336u, 641204288u,
    1184891264u, 1643641088u, 1548224000u, 1393296000u, 1184891264u, 931136000u,  641204288u,  326894240u};

namespace {

void buildOne(uint64_t q, const std::array<uint8_t, 64> &base, std::array<int32_t, 64> &quant,
              std::array<int32_t, 64> &dequant) {
    for (int i = 0; i < 64; ++i) {
        uint64_t qv = (q / (static_cast<uint64_t>(base[i]) << 16)) >> 3;
        // Without this floor a low quality would divide by zero in the next line; quality 0 ends
        // with qv 1 and dq 8192.
        if (qv < 1) qv = 1;
        const uint64_t dq = 65536 / (qv * 8);
        // Derived again from the rounded dq so that the two stay reciprocal: quality 255 with base
        // 10 gives qv 1632, dq 5, then qv 1638.
        qv = (65536 / dq) >> 3;
        quant[i] = static_cast<int32_t>(qv);
        dequant[i] = static_cast<int32_t>(dq);
    }
}

// Returns the last zigzag position up to which the dequantisers from position 1 on are at most 8.
// Position 0 isn't tested, so 0 also means that position 1 already exceeds 8.
int32_t limit8(const std::array<int32_t, 64> &dequant) {
    int32_t k = 0;
    while (k < 63 && dequant[kRTjpegZigzag[k + 1]] <= 8) ++k;
    return k;
}

void foldScale(std::array<int32_t, 64> &quant, std::array<int32_t, 64> &dequant) {
    for (int i = 0; i < 64; ++i) {
        // The quantiser is divided by the factor that multiplies the dequantiser. At index 1 the
        // factor is about 1.387, so 744 becomes 536 and 11 becomes 15.
        quant[i] = static_cast<int32_t>((static_cast<uint64_t>(quant[i]) << 32) / kRTjpegAanScale[i]);
        dequant[i] = static_cast<int32_t>(
            (static_cast<int64_t>(dequant[i]) * static_cast<int64_t>(kRTjpegAanScale[i])) >> 32);
    }
}

std::array<int16_t, kRTjpegDownSlots> downTheZigzag(const std::array<int32_t, 64> &natural) {
    // The slots past 63 stay zero; the block decoder's vector loads can start as late as entry 63
    // and read into them.
    std::array<int16_t, kRTjpegDownSlots> down{};
    for (int k = 0; k < 64; ++k) down[63 - k] = static_cast<int16_t>(natural[kRTjpegZigzag[k]]);
    return down;
}

}  // namespace

RTjpegQuantTables RTjpegBuildTables(int quality) {
    RTjpegQuantTables t;
    // At quality 128 this is 2^32, and a base of 16 gives qv 512 and dq 16.
    const uint64_t q = static_cast<uint64_t>(quality) << 25;
    buildOne(q, kRTjpegLumaBase, t.lumaQuant, t.lumaDequant);
    buildOne(q, kRTjpegChromaBase, t.chromaQuant, t.chromaDequant);
    t.lumaLimit8 = limit8(t.lumaDequant);
    t.chromaLimit8 = limit8(t.chromaDequant);
    foldScale(t.lumaQuant, t.lumaDequant);
    foldScale(t.chromaQuant, t.chromaDequant);
    // Taken after the folding, so block decoding multiplies by the transform's factors in the same
    // step.
    t.lumaDequantDown = downTheZigzag(t.lumaDequant);
    t.chromaDequantDown = downTheZigzag(t.chromaDequant);
    return t;
}

}  // namespace nw
