#include "display/yuv_convert.h"

#include "display/cpu_features.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace nw {

namespace {

std::atomic<YuvConverter> currentConverter{nullptr};

inline uint8_t clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline void plainPixel(uint8_t *d, int32_t yv, int32_t rv, int32_t gv, int32_t bv) {
    const int32_t y = (yv > 16 ? yv - 16 : 0) * 1192;
    d[0] = clamp255((y + bv) >> 10);
    d[1] = clamp255((y + gv) >> 10);
    d[2] = clamp255((y + rv) >> 10);
    d[3] = 255;
}

} // namespace

void yuv420ToBgrx32Plain(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                         int width, int height, int dstPitch, int yPitch, int chromaPitch) {
    for (int row = 0; row < height; ++row) {
        const uint8_t *yr = y + static_cast<ptrdiff_t>(row) * yPitch;
        const uint8_t *ur = u + static_cast<ptrdiff_t>(row / 2) * chromaPitch;
        const uint8_t *vr = v + static_cast<ptrdiff_t>(row / 2) * chromaPitch;
        uint8_t *d = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        for (int col = 0; col < width; col += 2) {
            const int32_t cu = ur[col / 2] - 128;
            const int32_t cv = vr[col / 2] - 128;
            const int32_t rv = 1836 * cv + 512;
            const int32_t gv = -218 * cu - 545 * cv + 512;
            const int32_t bv = 2163 * cu + 512;
            plainPixel(d + col * 4, yr[col], rv, gv, bv);
            if (col + 1 < width) plainPixel(d + col * 4 + 4, yr[col + 1], rv, gv, bv);
        }
    }
}

#ifdef __SSE2__

namespace {

// Eight pixels: 8 luma bytes and 4 chroma bytes of each plane.
inline void mmxGroup(uint8_t *d, const uint8_t *y, const uint8_t *u, const uint8_t *v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i yb = _mm_subs_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(y)),
                                     _mm_set1_epi8(16));
    const __m128i y16 = _mm_slli_epi16(_mm_unpacklo_epi8(yb, zero), 3);
    int32_t u4, v4;
    std::memcpy(&u4, u, 4);
    std::memcpy(&v4, v, 4);
    __m128i ub = _mm_cvtsi32_si128(u4);
    __m128i vb = _mm_cvtsi32_si128(v4);
    ub = _mm_unpacklo_epi8(ub, ub);
    vb = _mm_unpacklo_epi8(vb, vb);
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i u16 = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(ub, zero), bias), 3);
    const __m128i v16 = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(vb, zero), bias), 3);

    const __m128i yy = _mm_mulhi_epi16(y16, _mm_set1_epi16(9535));
    const __m128i b = _mm_adds_epi16(yy, _mm_mulhi_epi16(u16, _mm_set1_epi16(16531)));
    const __m128i r = _mm_adds_epi16(yy, _mm_mulhi_epi16(v16, _mm_set1_epi16(13074)));
    const __m128i g = _mm_adds_epi16(_mm_adds_epi16(yy, _mm_mulhi_epi16(u16, _mm_set1_epi16(-3203))),
                                     _mm_mulhi_epi16(v16, _mm_set1_epi16(-6660)));
    const __m128i b8 = _mm_packus_epi16(b, b);
    const __m128i g8 = _mm_packus_epi16(g, g);
    const __m128i r8 = _mm_packus_epi16(r, r);
    const __m128i bg = _mm_unpacklo_epi8(b8, g8);
    const __m128i rx = _mm_unpacklo_epi8(r8, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi16(bg, rx));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 16), _mm_unpackhi_epi16(bg, rx));
}

} // namespace

#else

namespace {

inline int16_t sat16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }
inline int16_t hi16(int16_t a, int16_t b) { return static_cast<int16_t>((int32_t{a} * b) >> 16); }

inline void mmxGroup(uint8_t *d, const uint8_t *y, const uint8_t *u, const uint8_t *v) {
    for (int i = 0; i < 8; ++i) {
        const int16_t yl = static_cast<int16_t>((y[i] > 16 ? y[i] - 16 : 0) * 8);
        const int16_t ul = static_cast<int16_t>((u[i / 2] - 128) * 8);
        const int16_t vl = static_cast<int16_t>((v[i / 2] - 128) * 8);
        const int16_t yy = hi16(yl, 9535);
        const int16_t b = sat16(yy + hi16(ul, 16531));
        const int16_t r = sat16(yy + hi16(vl, 13074));
        const int16_t g = sat16(sat16(yy + hi16(ul, -3203)) + hi16(vl, -6660));
        d[4 * i] = clamp255(b);
        d[4 * i + 1] = clamp255(g);
        d[4 * i + 2] = clamp255(r);
        d[4 * i + 3] = 0;
    }
}

} // namespace

#endif

void yuv420ToBgrx32Mmx(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                       int width, int height, int dstPitch, int yPitch, int chromaPitch) {
    std::fputs("yuv420_argb32\n", stderr);
    const int groups = width / 8;
    for (int row = 0; row < height; ++row) {
        const uint8_t *yr = y + static_cast<ptrdiff_t>(row) * yPitch;
        const uint8_t *ur = u + static_cast<ptrdiff_t>(row / 2) * chromaPitch;
        const uint8_t *vr = v + static_cast<ptrdiff_t>(row / 2) * chromaPitch;
        uint8_t *d = dst + static_cast<ptrdiff_t>(row) * dstPitch;
        for (int g = 0; g < groups; ++g) mmxGroup(d + g * 32, yr + g * 8, ur + g * 4, vr + g * 4);
    }
}

YuvConverter SelectYuvConverter(int bitsPerPixel, int mode, bool mmx) {
    if (bitsPerPixel != 32 || mode != 2) return nullptr;
    return mmx ? yuv420ToBgrx32Mmx : yuv420ToBgrx32Plain;
}

YuvConverter InitYuvConverter(int bitsPerPixel, int mode) {
    const YuvConverter chosen = SelectYuvConverter(bitsPerPixel, mode, HasMmx() != 0);
    currentConverter.store(chosen, std::memory_order_release);
    return chosen;
}

YuvConverter CurrentYuvConverter() { return currentConverter.load(std::memory_order_acquire); }

} // namespace nw
