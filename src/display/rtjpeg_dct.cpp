/*
 * Transforms 8x8 blocks in plain integer arithmetic, in both directions. The forward routine runs
 * rows, then columns, and quantises each coefficient as it leaves the column pass. The inverse
 * runs columns, then rows, through one shared butterfly and clamps to bytes at the end, with short
 * cuts for flat blocks and flat columns that give the same result as the full path. Real factors
 * are held as multiples of 1/256, and no state is kept between calls.
 */
#include "display/rtjpeg_dct.h"

namespace nw {

namespace {

// (x * k + 128) >> 8 in 32-bit two's complement arithmetic. Coefficients from
// a stream are not trusted, so the product is allowed to wrap instead of
// overflowing.
inline int32_t mulDescale(int32_t x, int32_t k) {
    // The cast back to signed comes before the shift, so negative values round the same way: x =
    // 100 with k = 362 gives 36328 >> 8 = 141, and x = -100 gives -141.
    return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(k) + 128u) >> 8;
}

inline uint8_t clampPixel(int32_t x) {
    // The transform's output is eight times the pixel value: 803 gives 807 >> 3 = 100, and 2044
    // gives 256, which is clamped to 255.
    const int32_t v = (x + 4) >> 3;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

void RTjpegForwardDctQuantPlain(const uint8_t *samples, size_t pitch, const int32_t quant[64],
                                int16_t out[64]) {
    int32_t ws[64];
    // Rows: results scaled by 256.
    for (int r = 0; r < 8; ++r) {
        const uint8_t *p = samples + r * pitch;
        const int32_t a0 = p[0] + p[7], a7 = p[0] - p[7];
        const int32_t a1 = p[1] + p[6], a6 = p[1] - p[6];
        const int32_t a2 = p[2] + p[5], a5 = p[2] - p[5];
        const int32_t a3 = p[3] + p[4], a4 = p[3] - p[4];
        const int32_t b10 = a0 + a3, b13 = a0 - a3, b11 = a1 + a2, b12 = a1 - a2;
        int32_t *w = ws + r * 8;
        w[0] = (b10 + b11) * 256;
        w[4] = (b10 - b11) * 256;
        // The factors are 256 times 0.707 (181), 0.383 (98), 0.543 (139) and 1.305 (334). Terms
        // without a factor are multiplied by 256 to match them.
        const int32_t z1 = (b12 + b13) * 181;
        w[2] = b13 * 256 + z1;
        w[6] = b13 * 256 - z1;
        const int32_t c10 = a4 + a5, c11 = a5 + a6, c12 = a6 + a7;
        const int32_t z5 = (c10 - c12) * 98;
        const int32_t z2 = c10 * 139 + z5;
        const int32_t z4 = c12 * 334 + z5;
        const int32_t z3 = c11 * 181;
        const int32_t z11 = a7 * 256 + z3, z13 = a7 * 256 - z3;
        w[5] = z13 + z2;
        w[3] = z13 - z2;
        w[1] = z11 + z4;
        w[7] = z11 - z4;
    }
    // Columns, descaled, then quantised.
    for (int c = 0; c < 8; ++c) {
        const int32_t *w = ws + c;
        const int32_t a0 = w[0] + w[56], a7 = w[0] - w[56];
        const int32_t a1 = w[8] + w[48], a6 = w[8] - w[48];
        const int32_t a2 = w[16] + w[40], a5 = w[16] - w[40];
        const int32_t a3 = w[24] + w[32], a4 = w[24] - w[32];
        const int32_t b10 = a0 + a3, b13 = a0 - a3, b11 = a1 + a2, b12 = a1 - a2;
        int32_t o[8];
        // These two sums carry only the row pass's factor of 256; the other six were multiplied by
        // 256 once more and need a shift of 16. For 64 samples of 100, each w[0] is 204800 and the
        // DC becomes 1638400 >> 8 = 6400, the sum of the samples.
        o[0] = (b10 + b11 + 128) >> 8;
        o[4] = (b10 - b11 + 128) >> 8;
        const int32_t z1 = (b12 + b13) * 181;
        o[2] = (b13 * 256 + z1 + 32768) >> 16;
        o[6] = (b13 * 256 - z1 + 32768) >> 16;
        const int32_t c10 = a4 + a5, c11 = a5 + a6, c12 = a6 + a7;
        const int32_t z5 = (c10 - c12) * 98;
        const int32_t z2 = c10 * 139 + z5;
        const int32_t z4 = c12 * 334 + z5;
        const int32_t z3 = c11 * 181;
        const int32_t z11 = a7 * 256 + z3, z13 = a7 * 256 - z3;
        o[5] = (z13 + z2 + 32768) >> 16;
        o[3] = (z13 - z2 + 32768) >> 16;
        o[1] = (z11 + z4 + 32768) >> 16;
        o[7] = (z11 - z4 + 32768) >> 16;
        for (int k = 0; k < 8; ++k) {
            const int i = k * 8 + c;
            const int32_t coefficient = static_cast<int16_t>(o[k]);
            // The quantiser is a multiplier in units of 1/65536: 6400 with an entry of 1024 gives
            // 100. Adding 32767 rather than 32768 sends exact halves down.
            out[i] = static_cast<int16_t>((coefficient * quant[i] + 32767) >> 16);
        }
    }
}

namespace {

// One 8-point inverse butterfly over in[0], in[step], ..., in[7 * step].
template <typename T>
inline void inverse8(const T *in, int step, int32_t out[8]) {
    const int32_t d0 = in[0], d1 = in[step], d2 = in[2 * step], d3 = in[3 * step];
    const int32_t d4 = in[4 * step], d5 = in[5 * step], d6 = in[6 * step], d7 = in[7 * step];
    const int32_t t10 = d0 + d4, t11 = d0 - d4, t13 = d2 + d6;
    const int32_t t12 = mulDescale(d2 - d6, 362) - t13;
    const int32_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    const int32_t z13 = d5 + d3, z10 = d5 - d3, z11 = d1 + d7, z12 = d1 - d7;
    const int32_t o7 = z11 + z13;
    const int32_t o11 = mulDescale(z11 - z13, 362);
    const int32_t z5 = mulDescale(z10 + z12, 473);
    const int32_t o10 = mulDescale(z12, 277) - z5;
    const int32_t o12 = mulDescale(z10, -669) + z5;
    // Each odd term needs the one before it, so o6, o5 and o4 must be formed in this order.
    const int32_t o6 = o12 - o7, o5 = o11 - o6, o4 = o10 + o5;
    out[0] = e0 + o7;
    out[7] = e0 - o7;
    out[1] = e1 + o6;
    out[6] = e1 - o6;
    out[2] = e2 + o5;
    out[5] = e2 - o5;
    out[4] = e3 + o4;
    out[3] = e3 - o4;
}

}  // namespace

void RTjpegInverseDctPlain(const int16_t coefficients[64], uint8_t *plane, size_t pitch) {
    // A block with only its DC coefficient is flat.
    bool onlyDc = true;
    // Stops at the first coefficient that is not zero.
    for (int i = 1; i < 64 && onlyDc; ++i) onlyDc = coefficients[i] == 0;
    if (onlyDc) {
        const uint8_t v = clampPixel(coefficients[0]);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) plane[r * pitch + c] = v;
        return;
    }
    int32_t ws[64];
    for (int c = 0; c < 8; ++c) {
        const int16_t *col = coefficients + c;
        // The OR is zero only when all seven are zero. The butterfly would then return col[0]
        // eight times, since a descaled product of 0 is 0.
        if ((col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56]) == 0) {
            for (int r = 0; r < 8; ++r) ws[r * 8 + c] = col[0];
            continue;
        }
        int32_t o[8];
        inverse8(col, 8, o);
        for (int r = 0; r < 8; ++r) ws[r * 8 + c] = o[r];
    }
    for (int r = 0; r < 8; ++r) {
        int32_t o[8];
        // The row pass reads the unrounded 32-bit column results; the division by 8 happens once,
        // in clampPixel.
        inverse8(ws + r * 8, 1, o);
        uint8_t *row = plane + r * pitch;
        for (int c = 0; c < 8; ++c) row[c] = clampPixel(o[c]);
    }
}

#ifndef __SSE2__

// Without SSE2 the general names simply lead to the plain forms.
void RTjpegInverseDct(const int16_t coefficients[64], uint8_t *plane, size_t pitch) {
    RTjpegInverseDctPlain(coefficients, plane, pitch);
}

void RTjpegForwardDctQuant(const uint8_t *samples, size_t pitch, const int32_t quant[64], int16_t out[64]) {
    RTjpegForwardDctQuantPlain(samples, pitch, quant, out);
}

#endif

}  // namespace nw
