// The vector forms of the block transforms: SSE2 code that gives exactly the
// plain forms' results (every product is formed in 32 bits, as there).
#include "display/rtjpeg_dct.h"

#ifdef __SSE2__

#include <emmintrin.h>

namespace nw {

namespace {

inline uint8_t clampPixel(int32_t x) {
    const int32_t v = (x + 4) >> 3;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

namespace {

// The low 32 bits of each lane's product: the same wrap as the plain form.
inline __m128i mullo32(__m128i a, __m128i k) {
    const __m128i even = _mm_mul_epu32(a, k);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), k);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline __m128i mulDescale4(__m128i x, int32_t k) {
    return _mm_srai_epi32(_mm_add_epi32(mullo32(x, _mm_set1_epi32(k)), _mm_set1_epi32(128)), 8);
}

// The butterfly of inverse8 on four independent lanes.
inline void inverse8x4(const __m128i d[8], __m128i out[8]) {
    const __m128i t10 = _mm_add_epi32(d[0], d[4]), t11 = _mm_sub_epi32(d[0], d[4]);
    const __m128i t13 = _mm_add_epi32(d[2], d[6]);
    const __m128i t12 = _mm_sub_epi32(mulDescale4(_mm_sub_epi32(d[2], d[6]), 362), t13);
    const __m128i e0 = _mm_add_epi32(t10, t13), e3 = _mm_sub_epi32(t10, t13);
    const __m128i e1 = _mm_add_epi32(t11, t12), e2 = _mm_sub_epi32(t11, t12);
    const __m128i z13 = _mm_add_epi32(d[5], d[3]), z10 = _mm_sub_epi32(d[5], d[3]);
    const __m128i z11 = _mm_add_epi32(d[1], d[7]), z12 = _mm_sub_epi32(d[1], d[7]);
    const __m128i o7 = _mm_add_epi32(z11, z13);
    const __m128i o11 = mulDescale4(_mm_sub_epi32(z11, z13), 362);
    const __m128i z5 = mulDescale4(_mm_add_epi32(z10, z12), 473);
    const __m128i o10 = _mm_sub_epi32(mulDescale4(z12, 277), z5);
    const __m128i o12 = _mm_add_epi32(mulDescale4(z10, -669), z5);
    const __m128i o6 = _mm_sub_epi32(o12, o7), o5 = _mm_sub_epi32(o11, o6), o4 = _mm_add_epi32(o10, o5);
    out[0] = _mm_add_epi32(e0, o7);
    out[7] = _mm_sub_epi32(e0, o7);
    out[1] = _mm_add_epi32(e1, o6);
    out[6] = _mm_sub_epi32(e1, o6);
    out[2] = _mm_add_epi32(e2, o5);
    out[5] = _mm_sub_epi32(e2, o5);
    out[4] = _mm_add_epi32(e3, o4);
    out[3] = _mm_sub_epi32(e3, o4);
}

inline void transpose4(__m128i &a, __m128i &b, __m128i &c, __m128i &d) {
    const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
    const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t1);
    b = _mm_unpackhi_epi64(t0, t1);
    c = _mm_unpacklo_epi64(t2, t3);
    d = _mm_unpackhi_epi64(t2, t3);
}

inline void transpose8x16(const __m128i p[8], __m128i r[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(p[0], p[1]), a1 = _mm_unpackhi_epi16(p[0], p[1]);
    const __m128i a2 = _mm_unpacklo_epi16(p[2], p[3]), a3 = _mm_unpackhi_epi16(p[2], p[3]);
    const __m128i a4 = _mm_unpacklo_epi16(p[4], p[5]), a5 = _mm_unpackhi_epi16(p[4], p[5]);
    const __m128i a6 = _mm_unpacklo_epi16(p[6], p[7]), a7 = _mm_unpackhi_epi16(p[6], p[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Multiplier pairs for _mm_madd_epi16 over interleaved inputs (x, y): x * a + y * b.
inline __m128i pair(int16_t a, int16_t b) { return _mm_set_epi16(b, a, b, a, b, a, b, a); }

inline __m128i descale8(__m128i x) { return _mm_srai_epi32(_mm_add_epi32(x, _mm_set1_epi32(128)), 8); }

// The butterfly of inverse8 on sixteen-bit inputs, eight independent lanes,
// computed in 32 bits: every product is a multiply-add of two inputs, exact
// for any 16-bit values. out[0] holds lanes 0..3, out[1] lanes 4..7.
// With `lowOnly`, lanes 4..7 of every input are zero and so are their results.
inline void inverse8x8From16(const __m128i d[8], __m128i out[2][8], bool lowOnly = false) {
    if (lowOnly)
        for (int k = 0; k < 8; ++k) out[1][k] = _mm_setzero_si128();
    for (int h = 0; h < (lowOnly ? 1 : 2); ++h) {
        const __m128i p04 = h ? _mm_unpackhi_epi16(d[0], d[4]) : _mm_unpacklo_epi16(d[0], d[4]);
        const __m128i p26 = h ? _mm_unpackhi_epi16(d[2], d[6]) : _mm_unpacklo_epi16(d[2], d[6]);
        const __m128i p17 = h ? _mm_unpackhi_epi16(d[1], d[7]) : _mm_unpacklo_epi16(d[1], d[7]);
        const __m128i p53 = h ? _mm_unpackhi_epi16(d[5], d[3]) : _mm_unpacklo_epi16(d[5], d[3]);
        const __m128i t10 = _mm_madd_epi16(p04, pair(1, 1)), t11 = _mm_madd_epi16(p04, pair(1, -1));
        const __m128i t13 = _mm_madd_epi16(p26, pair(1, 1));
        const __m128i t12 = _mm_sub_epi32(descale8(_mm_madd_epi16(p26, pair(362, -362))), t13);
        const __m128i e0 = _mm_add_epi32(t10, t13), e3 = _mm_sub_epi32(t10, t13);
        const __m128i e1 = _mm_add_epi32(t11, t12), e2 = _mm_sub_epi32(t11, t12);
        const __m128i z13 = _mm_madd_epi16(p53, pair(1, 1));  // d5 + d3
        const __m128i z11 = _mm_madd_epi16(p17, pair(1, 1));  // d1 + d7
        const __m128i o7 = _mm_add_epi32(z11, z13);
        const __m128i o11 = descale8(
            _mm_add_epi32(_mm_madd_epi16(p17, pair(362, 362)), _mm_madd_epi16(p53, pair(-362, -362))));
        const __m128i z5 = descale8(
            _mm_add_epi32(_mm_madd_epi16(p53, pair(473, -473)), _mm_madd_epi16(p17, pair(473, -473))));
        const __m128i o10 = _mm_sub_epi32(descale8(_mm_madd_epi16(p17, pair(277, -277))), z5);
        const __m128i o12 = _mm_add_epi32(descale8(_mm_madd_epi16(p53, pair(-669, 669))), z5);
        const __m128i o6 = _mm_sub_epi32(o12, o7), o5 = _mm_sub_epi32(o11, o6), o4 = _mm_add_epi32(o10, o5);
        __m128i *o = out[h];
        o[0] = _mm_add_epi32(e0, o7);
        o[7] = _mm_sub_epi32(e0, o7);
        o[1] = _mm_add_epi32(e1, o6);
        o[6] = _mm_sub_epi32(e1, o6);
        o[2] = _mm_add_epi32(e2, o5);
        o[5] = _mm_sub_epi32(e2, o5);
        o[4] = _mm_add_epi32(e3, o4);
        o[3] = _mm_sub_epi32(e3, o4);
    }
}

// Final descale, clamp to 0..255 and store: o[row half][output column].
inline void storeColumns(__m128i o[2][8], uint8_t *plane, size_t pitch) {
    const __m128i four = _mm_set1_epi32(4);
    __m128i p[8];  // output column c for rows 0..7; saturating packs clamp to 0..255
    for (int c = 0; c < 8; ++c)
        p[c] = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(o[0][c], four), 3),
                               _mm_srai_epi32(_mm_add_epi32(o[1][c], four), 3));
    __m128i r[8];
    transpose8x16(p, r);
    for (int k = 0; k < 8; ++k)
        _mm_storel_epi64(reinterpret_cast<__m128i *>(plane + k * pitch), _mm_packus_epi16(r[k], r[k]));
}

}  // namespace

namespace {

// The butterfly of inverse8 on eight lanes of sixteen bits. The products
// are exact: with k = 256 a + b (|b| < 128), (x k + 128) >> 8 is a x plus
// (b x + 128) >> 8, whose floor part is the high half of x times b * 256 and
// whose rounding is bit 7 of the low byte of x b. Sums are taken modulo 2^16,
// so every result equals the 32-bit form's whenever the true results and the
// products' inputs fit in sixteen bits, which fitsSixteenBits makes sure of.
template <int A, int B>
inline __m128i mulDescale16(__m128i x) {
    const __m128i floorPart = _mm_mulhi_epi16(x, _mm_set1_epi16(static_cast<int16_t>(B * 256)));
    const __m128i round = _mm_srli_epi16(_mm_slli_epi16(_mm_mullo_epi16(x, _mm_set1_epi16(B)), 8), 15);
    __m128i ax;
    if constexpr (A == 1)
        ax = x;
    else if constexpr (A == 2)
        ax = _mm_add_epi16(x, x);
    else
        ax = _mm_sub_epi16(_mm_setzero_si128(), _mm_add_epi16(_mm_add_epi16(x, x), x));  // A == -3
    return _mm_add_epi16(_mm_add_epi16(ax, floorPart), round);
}

inline void inverse8x8In16(const __m128i d[8], __m128i out[8]) {
    const __m128i t10 = _mm_add_epi16(d[0], d[4]), t11 = _mm_sub_epi16(d[0], d[4]);
    const __m128i t13 = _mm_add_epi16(d[2], d[6]);
    const __m128i t12 = _mm_sub_epi16(mulDescale16<1, 106>(_mm_sub_epi16(d[2], d[6])), t13);  // 362
    const __m128i e0 = _mm_add_epi16(t10, t13), e3 = _mm_sub_epi16(t10, t13);
    const __m128i e1 = _mm_add_epi16(t11, t12), e2 = _mm_sub_epi16(t11, t12);
    const __m128i z13 = _mm_add_epi16(d[5], d[3]), z10 = _mm_sub_epi16(d[5], d[3]);
    const __m128i z11 = _mm_add_epi16(d[1], d[7]), z12 = _mm_sub_epi16(d[1], d[7]);
    const __m128i o7 = _mm_add_epi16(z11, z13);
    const __m128i o11 = mulDescale16<1, 106>(_mm_sub_epi16(z11, z13));  // 362
    const __m128i z5 = mulDescale16<2, -39>(_mm_add_epi16(z10, z12));   // 473
    const __m128i o10 = _mm_sub_epi16(mulDescale16<1, 21>(z12), z5);    // 277
    const __m128i o12 = _mm_add_epi16(mulDescale16<-3, 99>(z10), z5);   // -669
    const __m128i o6 = _mm_sub_epi16(o12, o7), o5 = _mm_sub_epi16(o11, o6), o4 = _mm_add_epi16(o10, o5);
    out[0] = _mm_add_epi16(e0, o7);
    out[7] = _mm_sub_epi16(e0, o7);
    out[1] = _mm_add_epi16(e1, o6);
    out[6] = _mm_sub_epi16(e1, o6);
    out[2] = _mm_add_epi16(e2, o5);
    out[5] = _mm_sub_epi16(e2, o5);
    out[4] = _mm_add_epi16(e3, o4);
    out[3] = _mm_sub_epi16(e3, o4);
}

// Whether the butterfly stays within sixteen bits on every lane: each
// result and each product's input is a combination of the inputs whose
// factor on input k is at most 1, 1, 1, 1.18, 1, 1.77, 2.42, 5.03 (k = 0..7)
// in size, and the roundings of the products add less than 32 to it; so a
// weighted sum of the inputs' sizes with the factors rounded up bounds them.
inline bool fitsSixteenBits(const __m128i d[8]) {
    auto size = [](__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); };
    // Sizes as unsigned 16-bit values (-32768 gives 32768); the sums saturate.
    const __m128i a3 = size(d[3]), a5 = size(d[5]), a6 = size(d[6]), a7 = size(d[7]);
    __m128i sum =
        _mm_adds_epu16(_mm_adds_epu16(size(d[0]), size(d[1])), _mm_adds_epu16(size(d[2]), size(d[4])));
    sum = _mm_adds_epu16(sum, _mm_adds_epu16(_mm_adds_epu16(a3, a3), _mm_adds_epu16(a5, a5)));
    sum = _mm_adds_epu16(sum, _mm_adds_epu16(_mm_adds_epu16(a6, a6), a6));
    const __m128i a7x2 = _mm_adds_epu16(a7, a7);
    sum = _mm_adds_epu16(sum, _mm_adds_epu16(_mm_adds_epu16(a7x2, a7x2), a7x2));
    // Every lane at most 32700: nothing is left after taking 32700 away.
    const __m128i over = _mm_subs_epu16(sum, _mm_set1_epi16(32700));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) == 0xFFFF;
}

// The transform with products formed in 32 bits: for any coefficients.
void inverseDctWide(const __m128i rows[8], int zeroLanes, uint8_t *plane, size_t pitch) {
    // Columns: lanes are the columns, the butterfly runs down the rows.
    __m128i w[2][8];                                            // [column half][row]
    inverse8x8From16(rows, w, (zeroLanes & 0xFF00) == 0xFF00);  // columns 4..7 all zero

    // When every column result fits in 16 bits (always, but for hostile
    // coefficients) the rows take the same sixteen-bit form.
    __m128i high = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi32(0x8000);
    for (int h = 0; h < 2; ++h)
        for (int r = 0; r < 8; ++r) high = _mm_or_si128(high, _mm_add_epi32(w[h][r], bias));
    __m128i o[2][8];  // [row half][output column]
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi32(high, 16), _mm_setzero_si128())) == 0xFFFF) {
        __m128i packed[8], columns[8];
        for (int r = 0; r < 8; ++r) packed[r] = _mm_packs_epi32(w[0][r], w[1][r]);
        transpose8x16(packed, columns);  // columns[c]: column c, lanes are rows
        inverse8x8From16(columns, o);
        storeColumns(o, plane, pitch);
        return;
    }

    // Wide values: 32-bit lanes throughout.
    __m128i x[2][8];  // [row half][column]
    for (int rh = 0; rh < 2; ++rh)
        for (int ch = 0; ch < 2; ++ch) {
            __m128i a = w[ch][4 * rh], b = w[ch][4 * rh + 1], c = w[ch][4 * rh + 2], d = w[ch][4 * rh + 3];
            transpose4(a, b, c, d);
            x[rh][4 * ch] = a;
            x[rh][4 * ch + 1] = b;
            x[rh][4 * ch + 2] = c;
            x[rh][4 * ch + 3] = d;
        }
    for (int rh = 0; rh < 2; ++rh) inverse8x4(x[rh], o[rh]);
    storeColumns(o, plane, pitch);
}

}  // namespace

void RTjpegInverseDct(const int16_t coefficients[64], uint8_t *plane, size_t pitch) {
    __m128i rows[8];
    // Every coefficient but the DC, or-ed together.
    __m128i ac = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(coefficients)),
                               _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
    for (int k = 0; k < 8; ++k) {
        rows[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(coefficients + 8 * k));
        if (k) ac = _mm_or_si128(ac, rows[k]);
    }
    const int zeroLanes = _mm_movemask_epi8(_mm_cmpeq_epi16(ac, _mm_setzero_si128()));
    if (zeroLanes == 0xFFFF) {
        // Only the DC: a flat block.
        const __m128i v = _mm_set1_epi8(static_cast<char>(clampPixel(coefficients[0])));
        for (int r = 0; r < 8; ++r) _mm_storel_epi64(reinterpret_cast<__m128i *>(plane + r * pitch), v);
        return;
    }
    // Sixteen-bit lanes, eight columns and then eight rows at once, when the
    // values allow it (all that a real picture codes); else 32-bit products.
    if (!fitsSixteenBits(rows)) return inverseDctWide(rows, zeroLanes, plane, pitch);
    __m128i w[8], columns[8];
    inverse8x8In16(rows, w);  // w[r]: row r of the column results
    transpose8x16(w, columns);
    if (!fitsSixteenBits(columns)) return inverseDctWide(rows, zeroLanes, plane, pitch);
    __m128i o[8];
    inverse8x8In16(columns, o);  // o[c]: output column c, lanes are rows
    const __m128i four = _mm_set1_epi16(4);
    __m128i p[8];
    for (int c = 0; c < 8; ++c) p[c] = _mm_srai_epi16(_mm_adds_epi16(o[c], four), 3);  // clamped below
    __m128i r[8];
    transpose8x16(p, r);
    for (int k = 0; k < 8; ++k)
        _mm_storel_epi64(reinterpret_cast<__m128i *>(plane + k * pitch), _mm_packus_epi16(r[k], r[k]));
}

namespace {

// Forward butterfly of the rows, eight rows at once: x[n] holds sample column
// n (lanes are rows, 16-bit). Every output is an exact integer combination of
// the samples, formed with multiply-adds: w[k][h] holds frequency k of rows
// 4h..4h+3, scaled by 256.
inline void forwardRows(const __m128i x[8], __m128i w[8][2]) {
    const __m128i a0 = _mm_add_epi16(x[0], x[7]), a7 = _mm_sub_epi16(x[0], x[7]);
    const __m128i a1 = _mm_add_epi16(x[1], x[6]), a6 = _mm_sub_epi16(x[1], x[6]);
    const __m128i a2 = _mm_add_epi16(x[2], x[5]), a5 = _mm_sub_epi16(x[2], x[5]);
    const __m128i a3 = _mm_add_epi16(x[3], x[4]), a4 = _mm_sub_epi16(x[3], x[4]);
    const __m128i b10 = _mm_add_epi16(a0, a3), b13 = _mm_sub_epi16(a0, a3);
    const __m128i b11 = _mm_add_epi16(a1, a2), b12 = _mm_sub_epi16(a1, a2);
    const __m128i c10 = _mm_add_epi16(a4, a5), c11 = _mm_add_epi16(a5, a6), c12 = _mm_add_epi16(a6, a7);
    for (int h = 0; h < 2; ++h) {
        const __m128i p1011 = h ? _mm_unpackhi_epi16(b10, b11) : _mm_unpacklo_epi16(b10, b11);
        const __m128i p1312 = h ? _mm_unpackhi_epi16(b13, b12) : _mm_unpacklo_epi16(b13, b12);
        const __m128i p7c11 = h ? _mm_unpackhi_epi16(a7, c11) : _mm_unpacklo_epi16(a7, c11);
        const __m128i pc1012 = h ? _mm_unpackhi_epi16(c10, c12) : _mm_unpacklo_epi16(c10, c12);
        w[0][h] = _mm_madd_epi16(p1011, pair(256, 256));
        w[4][h] = _mm_madd_epi16(p1011, pair(256, -256));
        w[2][h] = _mm_madd_epi16(p1312, pair(256 + 181, 181));  // b13 * 256 + (b12 + b13) * 181
        w[6][h] = _mm_madd_epi16(p1312, pair(256 - 181, -181));
        const __m128i z11 = _mm_madd_epi16(p7c11, pair(256, 181));  // a7 * 256 + c11 * 181
        const __m128i z13 = _mm_madd_epi16(p7c11, pair(256, -181));
        const __m128i z2 = _mm_madd_epi16(pc1012, pair(139 + 98, -98));  // c10 * 139 + (c10 - c12) * 98
        const __m128i z4 = _mm_madd_epi16(pc1012, pair(98, 334 - 98));   // c12 * 334 + (c10 - c12) * 98
        w[5][h] = _mm_add_epi32(z13, z2);
        w[3][h] = _mm_sub_epi32(z13, z2);
        w[1][h] = _mm_add_epi32(z11, z4);
        w[7][h] = _mm_sub_epi32(z11, z4);
    }
}

inline __m128i mulConst(__m128i x, int32_t k) { return mullo32(x, _mm_set1_epi32(k)); }

inline __m128i roundShift(__m128i x, int32_t round, int shift) {
    return _mm_srai_epi32(_mm_add_epi32(x, _mm_set1_epi32(round)), shift);
}

// Forward butterfly down the columns in 32-bit lanes: v[r] holds row r of
// four columns; o[k] receives vertical frequency k of those columns.
inline void forwardColumns(const __m128i v[8], __m128i o[8]) {
    const __m128i a0 = _mm_add_epi32(v[0], v[7]), a7 = _mm_sub_epi32(v[0], v[7]);
    const __m128i a1 = _mm_add_epi32(v[1], v[6]), a6 = _mm_sub_epi32(v[1], v[6]);
    const __m128i a2 = _mm_add_epi32(v[2], v[5]), a5 = _mm_sub_epi32(v[2], v[5]);
    const __m128i a3 = _mm_add_epi32(v[3], v[4]), a4 = _mm_sub_epi32(v[3], v[4]);
    const __m128i b10 = _mm_add_epi32(a0, a3), b13 = _mm_sub_epi32(a0, a3);
    const __m128i b11 = _mm_add_epi32(a1, a2), b12 = _mm_sub_epi32(a1, a2);
    o[0] = roundShift(_mm_add_epi32(b10, b11), 128, 8);
    o[4] = roundShift(_mm_sub_epi32(b10, b11), 128, 8);
    const __m128i z1 = mulConst(_mm_add_epi32(b12, b13), 181);
    const __m128i b13s = _mm_slli_epi32(b13, 8);
    o[2] = roundShift(_mm_add_epi32(b13s, z1), 32768, 16);
    o[6] = roundShift(_mm_sub_epi32(b13s, z1), 32768, 16);
    const __m128i c10 = _mm_add_epi32(a4, a5), c11 = _mm_add_epi32(a5, a6), c12 = _mm_add_epi32(a6, a7);
    const __m128i z5 = mulConst(_mm_sub_epi32(c10, c12), 98);
    const __m128i z2 = _mm_add_epi32(mulConst(c10, 139), z5);
    const __m128i z4 = _mm_add_epi32(mulConst(c12, 334), z5);
    const __m128i z3 = mulConst(c11, 181);
    const __m128i a7s = _mm_slli_epi32(a7, 8);
    const __m128i z11 = _mm_add_epi32(a7s, z3), z13 = _mm_sub_epi32(a7s, z3);
    o[5] = roundShift(_mm_add_epi32(z13, z2), 32768, 16);
    o[3] = roundShift(_mm_sub_epi32(z13, z2), 32768, 16);
    o[1] = roundShift(_mm_add_epi32(z11, z4), 32768, 16);
    o[7] = roundShift(_mm_sub_epi32(z11, z4), 32768, 16);
}

}  // namespace

void RTjpegForwardDctQuant(const uint8_t *samples, size_t pitch, const int32_t quant[64], int16_t out[64]) {
    // Every quantiser of the quality tables fits 16 bits (the largest is
    // 2194); any other table takes the plain path.
    __m128i q16[8];
    __m128i high = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi32(0x8000);
    for (int k = 0; k < 8; ++k) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quant + 8 * k));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quant + 8 * k + 4));
        q16[k] = _mm_packs_epi32(lo, hi);
        high = _mm_or_si128(high, _mm_or_si128(_mm_add_epi32(lo, bias), _mm_add_epi32(hi, bias)));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi32(high, 16), _mm_setzero_si128())) != 0xFFFF) {
        RTjpegForwardDctQuantPlain(samples, pitch, quant, out);
        return;
    }

    const __m128i zero = _mm_setzero_si128();
    __m128i rowsIn[8], x[8];
    for (int r = 0; r < 8; ++r)
        rowsIn[r] =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(samples + r * pitch)), zero);
    transpose8x16(rowsIn, x);  // x[n]: sample column n, lanes are rows
    __m128i w[8][2];           // [horizontal frequency][row half]
    forwardRows(x, w);

    // Transpose so that lanes are horizontal frequencies and v[r] is row r.
    __m128i v[2][8];  // [frequency half][row]
    for (int fh = 0; fh < 2; ++fh)
        for (int rh = 0; rh < 2; ++rh) {
            __m128i a = w[4 * fh][rh], b = w[4 * fh + 1][rh], c = w[4 * fh + 2][rh], d = w[4 * fh + 3][rh];
            transpose4(a, b, c, d);
            v[fh][4 * rh] = a;
            v[fh][4 * rh + 1] = b;
            v[fh][4 * rh + 2] = c;
            v[fh][4 * rh + 3] = d;
        }
    __m128i o[2][8];  // [frequency half][vertical frequency]
    forwardColumns(v[0], o[0]);
    forwardColumns(v[1], o[1]);

    const __m128i round = _mm_set1_epi32(32767);
    for (int k = 0; k < 8; ++k) {
        // The coefficient as 16 bits, times the quantiser as an exact 32-bit product.
        const __m128i c = _mm_packs_epi32(o[0][k], o[1][k]);
        const __m128i lo = _mm_mullo_epi16(c, q16[k]), hi = _mm_mulhi_epi16(c, q16[k]);
        const __m128i p0 = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), round), 16);
        const __m128i p1 = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), round), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8 * k), _mm_packs_epi32(p0, p1));
    }
}

}  // namespace nw

#endif
