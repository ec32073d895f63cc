/*
 * Turns planar 4:2:0 YUV pictures into 32-bit pixels in two ways: a table-driven routine that
 * handles each pixel, and a lane routine that works on groups of eight. In the lane routine,
 * convertLanes walks the picture in pairs of rows that share one chroma row, gives runs of
 * thirty-two pixels to AVX2 code when that is enabled, and hands the remaining groups to
 * convertRows, built either on SSE2 or on scalar code with the same arithmetic. SelectYuvConverter
 * picks between the two ways, and InitYuvConverter publishes its pick in an atomic pointer that
 * CurrentYuvConverter reads.
 */
#include "display/yuv_convert.h"

#include "display/cpu_features.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#endif

namespace nw {

namespace {

// Null until InitYuvConverter has run, and null again after a call that finds no conversion for
// its arguments.
std::atomic<YuvConverter> currentConverter{nullptr};

inline uint8_t clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The plain routine's terms by sample value, and its clamp by (sum >> 10).
struct PlainTables {
    // Terms scaled by 1024. Luma goes with exactly one of rv, bu or the pair gu + gv, so each
    // colour sum is shifted down once.
    int32_t y[256], rv[256], gu[256], gv[256], bu[256];
    // The sums stay well inside the table: the largest is blue, (239 * 1192 + 2163 * 127 + 512) >>
    // 10 = 546, and the smallest is blue at -270. Larger coefficients would need this range
    // checked again, since plainPixel indexes without a bounds test.
    uint8_t clamp[1536];  // index (sum >> 10) + 512
};

constexpr PlainTables buildPlainTables() {
    PlainTables t{};
    for (int i = 0; i < 256; ++i) {
        // Luma below 16 counts as black instead of going negative. For example 126 gives 110 *
        // 1192 = 131120, and with neutral chroma (131120 + 512) >> 10 = 128.
        t.y[i] = (i > 16 ? i - 16 : 0) * 1192;
        t.rv[i] = 1836 * (i - 128) + 512;
        // Carries no rounding term because gv, which is added to it, already has the 512 (one half
        // at this scale); a second one would brighten green by half a step.
        t.gu[i] = -218 * (i - 128);
        t.gv[i] = -545 * (i - 128) + 512;
        t.bu[i] = 2163 * (i - 128) + 512;
    }
    for (int i = 0; i < 1536; ++i)
        t.clamp[i] = static_cast<uint8_t>(i < 512 ? 0 : (i > 512 + 255 ? 255 : i - 512));
    return t;
}

// Built at compile time, so the tables are ready even for code that runs during static
// initialisation.
constexpr PlainTables kPlain = buildPlainTables();

inline void plainPixel(uint8_t *d, int32_t y, int32_t r, int32_t g, int32_t b) {
    // One four-byte store per pixel: B, G, R, 255 in memory order.
    const uint32_t px = uint32_t{kPlain.clamp[((y + b) >> 10) + 512]} |
                        (uint32_t{kPlain.clamp[((y + g) >> 10) + 512]} << 8) |
                        (uint32_t{kPlain.clamp[((y + r) >> 10) + 512]} << 16) | 0xFF000000u;
    // Splitting by shifts fixes the byte order in memory whatever the processor's own byte order
    // is.
    const uint8_t bytes[4] = {static_cast<uint8_t>(px), static_cast<uint8_t>(px >> 8),
                              static_cast<uint8_t>(px >> 16), static_cast<uint8_t>(px >> 24)};
    std::memcpy(d, bytes, 4);
}

}  // namespace

void yuv420ToBgrx32Plain(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v, int width,
                         int height, int dstPitch, int yPitch, int chromaPitch) {
    for (int row = 0; row < height; ++row) {
        const uint8_t *yr = y + static_cast<ptrdiff_t>(row) * yPitch;
        const uint8_t *ur = u + static_cast<ptrdiff_t>(row / 2) * chromaPitch;
        const uint8_t *vr = v + static_cast<ptrdiff_t>(row / 2) * chromaPitch;
        uint8_t *d = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        // One chroma sample serves two columns, so its three terms are worked out once per pair.
        // An odd width still reads a chroma sample for its last column, so chroma rows need (width
        // + 1) / 2 samples.
        for (int col = 0; col < width; col += 2) {
            const int32_t r = kPlain.rv[vr[col / 2]];
            const int32_t g = kPlain.gu[ur[col / 2]] + kPlain.gv[vr[col / 2]];
            const int32_t b = kPlain.bu[ur[col / 2]];
            plainPixel(d + col * 4, kPlain.y[yr[col]], r, g, b);
            // With an odd width the last pair has one pixel only; without this test the loop would
            // read and write one pixel past the row.
            if (col + 1 < width) plainPixel(d + col * 4 + 4, kPlain.y[yr[col + 1]], r, g, b);
        }
    }
}

#ifdef __SSE2__

namespace {

// The chroma terms of eight chroma samples (sixteen pixels), each lane
// doubled so that lane i serves pixel i. In these ranges no 16-bit sum can
// saturate, so plain adds give the saturating adds' results.
struct ChromaTerms {
    // Index 0 serves pixels 0..7 and index 1 pixels 8..15.
    __m128i b[2], g[2], r[2];
};

inline ChromaTerms chromaTerms(__m128i u8, __m128i v8) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    // The high multiply drops 16 bits, so the samples are scaled by 8 first and the factors are
    // scaled by 8192: 16531 / 8192 is about 2.018. Without the shift that factor would need
    // 132248, which does not fit a signed 16-bit lane.
    const __m128i u = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(u8, zero), bias), 3);
    const __m128i v = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(v8, zero), bias), 3);
    const __m128i b = _mm_mulhi_epi16(u, _mm_set1_epi16(16531));
    const __m128i r = _mm_mulhi_epi16(v, _mm_set1_epi16(13074));
    const __m128i gu = _mm_mulhi_epi16(u, _mm_set1_epi16(-3203));
    const __m128i gv = _mm_mulhi_epi16(v, _mm_set1_epi16(-6660));
    ChromaTerms t;
    // Unpacking a register with itself repeats each lane, which spreads one chroma sample over its
    // two neighbouring pixels.
    t.b[0] = _mm_unpacklo_epi16(b, b);
    t.b[1] = _mm_unpackhi_epi16(b, b);
    t.r[0] = _mm_unpacklo_epi16(r, r);
    t.r[1] = _mm_unpackhi_epi16(r, r);
    // No sum of these terms saturates, so the order of the adds does not matter.
    t.g[0] = _mm_unpacklo_epi16(gu, gu);
    t.g[1] = _mm_unpackhi_epi16(gu, gu);
    const __m128i gv0 = _mm_unpacklo_epi16(gv, gv), gv1 = _mm_unpackhi_epi16(gv, gv);
    t.g[0] = _mm_adds_epi16(t.g[0], gv0);
    t.g[1] = _mm_adds_epi16(t.g[1], gv1);
    return t;
}

// Eight pixels of one row: luma lanes y (already Y' = saturate(Y - 16) * 8).
inline void storeEight(uint8_t *d, __m128i y16, __m128i cb, __m128i cg, __m128i cr) {
    const __m128i zero = _mm_setzero_si128();
    // Same scaling as the chroma: a luma byte of 126 arrives as 110 * 8 = 880, and 880 * 9535 >>
    // 16 = 128.
    const __m128i yy = _mm_mulhi_epi16(y16, _mm_set1_epi16(9535));
    // The unsigned pack does the final clamp to 0..255; sums here run from about -259 to 534.
    const __m128i b8 = _mm_packus_epi16(_mm_adds_epi16(yy, cb), zero);
    const __m128i g8 = _mm_packus_epi16(_mm_adds_epi16(yy, cg), zero);
    const __m128i r8 = _mm_packus_epi16(_mm_adds_epi16(yy, cr), zero);
    const __m128i bg = _mm_unpacklo_epi8(b8, g8);
    // Pairing red with zero supplies the fourth byte of each pixel, which is why this path writes
    // 0 there.
    const __m128i rx = _mm_unpacklo_epi8(r8, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi16(bg, rx));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 16), _mm_unpackhi_epi16(bg, rx));
}

inline void lumaLanes(const uint8_t *y, int count, __m128i out[2]) {
    const __m128i zero = _mm_setzero_si128();
    __m128i raw;
    if (count == 16) {
        raw = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y));
    } else {
        // Reads eight bytes only, so the last group of a row does not touch memory beyond it. The
        // upper half of the register becomes zero and out[1] carries no pixels.
        raw = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(y));
    }
    // The saturating subtraction holds luma below 16 at 0; a wrapping one would turn 10 into 250,
    // nearly white.
    const __m128i ys = _mm_subs_epu8(raw, _mm_set1_epi8(16));
    out[0] = _mm_slli_epi16(_mm_unpacklo_epi8(ys, zero), 3);
    out[1] = _mm_slli_epi16(_mm_unpackhi_epi8(ys, zero), 3);
}

// One or two rows sharing a chroma row.
void convertRows(uint8_t *d0, uint8_t *d1, const uint8_t *y0, const uint8_t *y1, const uint8_t *u,
                 const uint8_t *v, int groups) {
    // g counts groups of eight pixels: each takes 8 luma bytes and 4 bytes from each chroma row,
    // and fills 32 output bytes. The offsets below all follow from that.
    int g = 0;
    for (; g + 2 <= groups; g += 2) {  // sixteen pixels
        const ChromaTerms t = chromaTerms(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(u + g * 4)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + g * 4)));
        __m128i l[2];
        lumaLanes(y0 + g * 8, 16, l);
        storeEight(d0 + g * 32, l[0], t.b[0], t.g[0], t.r[0]);
        storeEight(d0 + g * 32 + 32, l[1], t.b[1], t.g[1], t.r[1]);
        // A null d1 means there is no second row, and y1 is then not read.
        if (d1) {
            lumaLanes(y1 + g * 8, 16, l);
            storeEight(d1 + g * 32, l[0], t.b[0], t.g[0], t.r[0]);
            storeEight(d1 + g * 32 + 32, l[1], t.b[1], t.g[1], t.r[1]);
        }
    }
    // The loop above takes groups in twos, so at most one is left.
    if (g < groups) {  // eight pixels left
        int32_t u4, v4;
        // Copies exactly the four chroma bytes of this group, with no alignment demand and no read
        // past them.
        std::memcpy(&u4, u + g * 4, 4);
        std::memcpy(&v4, v + g * 4, 4);
        // Only four samples are real here, so just the index 0 terms are used.
        const ChromaTerms t = chromaTerms(_mm_cvtsi32_si128(u4), _mm_cvtsi32_si128(v4));
        __m128i l[2];
        lumaLanes(y0 + g * 8, 8, l);
        storeEight(d0 + g * 32, l[0], t.b[0], t.g[0], t.r[0]);
        if (d1) {
            lumaLanes(y1 + g * 8, 8, l);
            storeEight(d1 + g * 32, l[0], t.b[0], t.g[0], t.r[0]);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Tested again in convertLanes and yuv420ToBgrx32Mmx, so the AVX2 calls exist only where these
// functions are compiled.
#define NW_YUV_AVX2 1

// Lets single functions use AVX2 instructions while the rest of the file is built for the baseline
// processor. Such a function may run only after the processor check, or it stops on an illegal
// instruction.
#define NW_AVX2 __attribute__((target("avx2"))) inline

// The chroma terms of sixteen chroma samples, doubled so that lane i serves
// pixel i, in the order the 256-bit unpacks leave the luma lanes: t[0] for
// pixels 0..7 and 16..23, t[1] for pixels 8..15 and 24..31.
NW_AVX2 void chromaTerms32(const uint8_t *u8, const uint8_t *v8, __m256i b[2], __m256i g[2], __m256i r[2]) {
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i u = _mm256_slli_epi16(
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u8))), bias),
        3);
    const __m256i v = _mm256_slli_epi16(
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v8))), bias),
        3);
    const __m256i bu = _mm256_mulhi_epi16(u, _mm256_set1_epi16(16531));
    const __m256i rv = _mm256_mulhi_epi16(v, _mm256_set1_epi16(13074));
    const __m256i gu = _mm256_mulhi_epi16(u, _mm256_set1_epi16(-3203));
    const __m256i gv = _mm256_mulhi_epi16(v, _mm256_set1_epi16(-6660));
    // cvtepu8 puts samples 0..7 in the low half and 8..15 in the high one:
    // doubling within halves gives pixels 0..7 | 16..23 and 8..15 | 24..31.
    b[0] = _mm256_unpacklo_epi16(bu, bu);
    b[1] = _mm256_unpackhi_epi16(bu, bu);
    r[0] = _mm256_unpacklo_epi16(rv, rv);
    r[1] = _mm256_unpackhi_epi16(rv, rv);
    g[0] = _mm256_adds_epi16(_mm256_unpacklo_epi16(gu, gu), _mm256_unpacklo_epi16(gv, gv));
    g[1] = _mm256_adds_epi16(_mm256_unpackhi_epi16(gu, gu), _mm256_unpackhi_epi16(gv, gv));
}

// Thirty-two pixels of one row, each computed as the 128-bit form does.
NW_AVX2 void storeThirtyTwo(uint8_t *d, const uint8_t *y, const __m256i b[2], const __m256i g[2],
                            const __m256i r[2]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ys =
        _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(y)), _mm256_set1_epi8(16));
    const __m256i k = _mm256_set1_epi16(9535);
    const __m256i yy0 = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(ys, zero), 3), k);
    const __m256i yy1 = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(ys, zero), 3), k);
    // Saturating packs of the two: pixels 0..15 | 16..31 in order.
    const __m256i b8 = _mm256_packus_epi16(_mm256_adds_epi16(yy0, b[0]), _mm256_adds_epi16(yy1, b[1]));
    const __m256i g8 = _mm256_packus_epi16(_mm256_adds_epi16(yy0, g[0]), _mm256_adds_epi16(yy1, g[1]));
    const __m256i r8 = _mm256_packus_epi16(_mm256_adds_epi16(yy0, r[0]), _mm256_adds_epi16(yy1, r[1]));
    const __m256i bgLo = _mm256_unpacklo_epi8(b8, g8), bgHi = _mm256_unpackhi_epi8(b8, g8);
    const __m256i rxLo = _mm256_unpacklo_epi8(r8, zero), rxHi = _mm256_unpackhi_epi8(r8, zero);
    const __m256i p0 = _mm256_unpacklo_epi16(bgLo, rxLo);  // pixels 0..3 | 16..19
    const __m256i p1 = _mm256_unpackhi_epi16(bgLo, rxLo);  // 4..7 | 20..23
    const __m256i p2 = _mm256_unpacklo_epi16(bgHi, rxHi);  // 8..11 | 24..27
    const __m256i p3 = _mm256_unpackhi_epi16(bgHi, rxHi);  // 12..15 | 28..31
    auto *o = reinterpret_cast<__m256i *>(d);
    // The four registers each hold pixels from both halves of the run. Selector 0x20 joins the low
    // halves (pixels 0..7, then 8..15) and 0x31 the high halves (16..23, then 24..31), which
    // restores left-to-right order.
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

// Whole runs of thirty-two pixels; returns the groups of eight it did.
__attribute__((target("avx2"))) int convertRowsAvx2(uint8_t *d0, uint8_t *d1, const uint8_t *y0,
                                                    const uint8_t *y1, const uint8_t *u, const uint8_t *v,
                                                    int groups) {
    int g = 0;
    for (; g + 4 <= groups; g += 4) {
        __m256i b[2], gr[2], r[2];
        chromaTerms32(u + g * 4, v + g * 4, b, gr, r);
        storeThirtyTwo(d0 + g * 32, y0 + g * 8, b, gr, r);
        if (d1) storeThirtyTwo(d1 + g * 32, y1 + g * 8, b, gr, r);
    }
    // Always a multiple of four; the caller converts what remains. With 11 groups this returns 8
    // and leaves 3.
    return g;
}

#undef NW_AVX2

// Found once at start-up. Read before its initialiser has run it is false, which merely selects
// the narrower code with the same output.
const bool kWideRows = DetectAvx2();

#endif

}  // namespace

#else

namespace {

inline int16_t sat16(int32_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}
// Mirrors the vector high multiply, including rounding towards minus infinity: -8 * 16531 =
// -132248 gives -3, not -2. Dividing by 65536 instead would make the scalar bytes differ from the
// vector ones.
inline int16_t hi16(int16_t a, int16_t b) { return static_cast<int16_t>((int32_t{a} * b) >> 16); }

// Scalar counterpart of the SSE2 code, with the same factors and scaling; a change to either has
// to be made in both to keep their output equal.
void convertRow(uint8_t *d, const uint8_t *y, const uint8_t *u, const uint8_t *v, int groups) {
    for (int i = 0; i < groups * 8; ++i) {
        const int16_t yl = static_cast<int16_t>((y[i] > 16 ? y[i] - 16 : 0) * 8);
        const int16_t ul = static_cast<int16_t>((u[i / 2] - 128) * 8);
        const int16_t vl = static_cast<int16_t>((v[i / 2] - 128) * 8);
        const int16_t yy = hi16(yl, 9535);
        d[4 * i] = clamp255(sat16(yy + hi16(ul, 16531)));
        d[4 * i + 1] = clamp255(sat16(sat16(yy + hi16(ul, -3203)) + hi16(vl, -6660)));
        d[4 * i + 2] = clamp255(sat16(yy + hi16(vl, 13074)));
        d[4 * i + 3] = 0;
    }
}

void convertRows(uint8_t *d0, uint8_t *d1, const uint8_t *y0, const uint8_t *y1, const uint8_t *u,
                 const uint8_t *v, int groups) {
    convertRow(d0, y0, u, v, groups);
    if (d1) convertRow(d1, y1, u, v, groups);
}

}  // namespace

#endif

namespace {

void convertLanes(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v, int width, int height,
                  int dstPitch, int yPitch, int chromaPitch, bool wide) {
    // Whole groups only: a width of 100 gives 12 groups, and columns 96 to 99 are not written.
    const int groups = width / 8;
    for (int row = 0; row < height; row += 2) {
        // False only for the last row of an odd height, which is then converted alone with d1
        // null.
        const bool pair = row + 1 < height;
        const uint8_t *y0 = y + static_cast<ptrdiff_t>(row) * yPitch;
        uint8_t *d0 = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        uint8_t *d1 = pair ? d0 + dstPitch : nullptr;
        const uint8_t *ur = u + static_cast<ptrdiff_t>(row / 2) * chromaPitch;
        const uint8_t *vr = v + static_cast<ptrdiff_t>(row / 2) * chromaPitch;
        int done = 0;
#ifdef NW_YUV_AVX2
        if (wide) done = convertRowsAvx2(d0, d1, y0, y0 + yPitch, ur, vr, groups);
#else
        (void)wide;
#endif
        // Continues where the wide code stopped. For a width of 88 there are 11 groups: AVX2 does
        // 8, then convertRows does two together and the last one singly.
        if (done < groups)
            convertRows(d0 + done * 32, d1 ? d1 + done * 32 : nullptr, y0 + done * 8, y0 + yPitch + done * 8,
                        ur + done * 4, vr + done * 4, groups - done);
    }
}

}  // namespace

void yuv420ToBgrx32Mmx(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v, int width,
                       int height, int dstPitch, int yPitch, int chromaPitch) {
    std::fputs("yuv420_argb32\n", stderr);
#ifdef NW_YUV_AVX2
    const bool wide = kWideRows;
#else
    const bool wide = false;
#endif
    convertLanes(dst, y, u, v, width, height, dstPitch, yPitch, chromaPitch, wide);
}

// Goes through the same convertLanes with the wide code switched off, and unlike the routine above
// writes no line to stderr.
void yuv420ToBgrx32MmxNarrow(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v, int width,
                             int height, int dstPitch, int yPitch, int chromaPitch) {
    convertLanes(dst, y, u, v, width, height, dstPitch, yPitch, chromaPitch, false);
}

YuvConverter SelectYuvConverter(int bitsPerPixel, int mode, bool mmx) {
    // Callers must be ready for null, the answer to an unsupported combination.
    if (bitsPerPixel != 32 || mode != 2) return nullptr;
    return mmx ? yuv420ToBgrx32Mmx : yuv420ToBgrx32Plain;
}

YuvConverter InitYuvConverter(int bitsPerPixel, int mode) {
    const YuvConverter chosen = SelectYuvConverter(bitsPerPixel, mode, HasMmx() != 0);
    // The release store pairs with the acquire load in CurrentYuvConverter. A null choice is
    // stored too, replacing any earlier routine.
    currentConverter.store(chosen, std::memory_order_release);
    return chosen;
}

YuvConverter CurrentYuvConverter() { return currentConverter.load(std::memory_order_acquire); }

}  // namespace nw
