/*
 * Copies a tightly packed picture of 3 or 4 bytes per pixel into a surface, converting the channel
 * order and depth on the way. copyToTileSurface makes sure that a surface of the right size
 * exists, and copyPictureRows then holds its lock while a loop chosen by depth writes the rows.
 * Source rows follow one another without padding, while destination rows are found through the
 * surface's pitch.
 */
#include "display/tile_upload.h"

#include <bit>
#include <cstring>

#include "display/video_output.h"

namespace nw {
namespace {

struct ChannelShift {
    int loss, shift;
};

ChannelShift shiftFor(uint32_t mask) {
    // A loss of 8 shifts any byte to zero, so a channel without a mask adds nothing to the pixel.
    if (!mask) return {8, 0};
    return {8 - std::popcount(mask), std::countr_zero(mask)};
}

// Packs each pixel through the masks, which may be at most 8 bits wide since the loss is used as a
// right shift.
void copy16(Surface &s, const uint8_t *src, int width, int height, int step, bool rgbOrder) {
    const ChannelShift r = shiftFor(s.format().redMask), g = shiftFor(s.format().greenMask),
                       b = shiftFor(s.format().blueMask);
    const int ri = rgbOrder ? 0 : 2, bi = rgbOrder ? 2 : 0;
    const size_t srcPitch = static_cast<size_t>(width) * step;
    for (int y = 0; y < height; ++y) {
        const uint8_t *p = src + y * srcPitch;
        uint8_t *d = s.row(y);
        for (int x = 0; x < width; ++x, p += step, d += 2) {
            // In 5-6-5 format red 200, green 100, blue 50 become 25 << 11, 25 << 5 and 6, together
            // 0xCB26, stored as 0x26 and then 0xCB.
            uint32_t v = (static_cast<uint32_t>(p[ri]) >> r.loss << r.shift) |
                         (static_cast<uint32_t>(p[1]) >> g.loss << g.shift) |
                         (static_cast<uint32_t>(p[bi]) >> b.loss << b.shift);
            d[0] = static_cast<uint8_t>(v);
            d[1] = static_cast<uint8_t>(v >> 8);
        }
    }
}

// memcpy allows the unaligned reads that a 3-byte source step brings about.
inline uint32_t load32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

// Three bytes of every pixel, the first and third swapped when asked; a
// fourth destination byte keeps its value.
template <int Step, int Bpp, bool Swap>
void copyDeepPixels(Surface &s, const uint8_t *src, int width, int height) {
    const size_t srcPitch = static_cast<size_t>(width) * Step;
    for (int y = 0; y < height; ++y) {
        const uint8_t *p = src + y * srcPitch;
        uint8_t *d = s.row(y);
        int x = 0;
        if constexpr (Bpp == 4 && std::endian::native == std::endian::little) {
            // Whole 32-bit words: the source word of a pixel reaches one byte
            // past it, so the row's last pixel goes the slow way below.
            for (; x + 1 < width; ++x, p += Step, d += 4) {
                uint32_t v = load32(p);
                v = Swap ? __builtin_bswap32(v) >> 8 : v & 0x00FFFFFFu;
                store32(d, (load32(d) & 0xFF000000u) | v);
            }
        }
        for (; x < width; ++x, p += Step, d += Bpp) {
            const uint8_t b0 = p[0], b1 = p[1], b2 = p[2];
            d[0] = Swap ? b2 : b0;
            d[1] = b1;
            d[2] = Swap ? b0 : b2;
        }
    }
}

// Handles 24- and 32-bit surfaces, whose bytes are taken to be blue, green, red without a look at
// the masks.
template <int Bpp>
void copyDeep(Surface &s, const uint8_t *src, int width, int height, int step, bool rgbOrder) {
    // Equal layouts need no work per pixel. With 4-byte pixels this copies the fourth byte too,
    // unlike the paths below.
    if (!rgbOrder && step == Bpp) {
        const size_t rowBytes = static_cast<size_t>(width) * step;
        for (int y = 0; y < height; ++y) std::memcpy(s.row(y), src + y * rowBytes, rowBytes);
        return;
    }
    // Three bytes of each pixel are copied; a fourth destination byte keeps its value.
    if (step == 3) {
        rgbOrder ? copyDeepPixels<3, Bpp, true>(s, src, width, height)
                 : copyDeepPixels<3, Bpp, false>(s, src, width, height);
    } else if (step == 4) {
        rgbOrder ? copyDeepPixels<4, Bpp, true>(s, src, width, height)
                 : copyDeepPixels<4, Bpp, false>(s, src, width, height);
    }
}

}  // namespace

void copyPictureRows(Surface &s, const uint8_t *pixels, int width, int height, int step, bool rgbOrder) {
    // Refuses a mismatch silently and before locking. The size must match exactly, as the loops
    // run over the picture's width and height without clipping.
    if (!pixels || (step != 3 && step != 4) || width != s.width() || height != s.height()) return;
    s.lock();
    switch (s.format().bitsPerPixel) {
    case 16: copy16(s, pixels, width, height, step, rgbOrder); break;
    case 24: copyDeep<3>(s, pixels, width, height, step, rgbOrder); break;
    case 32: copyDeep<4>(s, pixels, width, height, step, rgbOrder); break;
    default: break;
    }
    s.unlock();
}

// Takes over the surface passed in and returns it or its replacement. A surface of another size is
// destroyed before the new one is made, so after a failed creation the caller has neither. With
// null pixels the surface still comes back, its contents untouched.
std::unique_ptr<Surface> copyToTileSurface(CameraDisplay &display, const uint8_t *pixels, int width,
                                           int height, std::unique_ptr<Surface> surface, int step,
                                           bool rgbOrder) {
    if (surface && (surface->width() != width || surface->height() != height)) surface.reset();
    if (!surface) surface = createImageSurface(display, width, height);
    if (!surface) return nullptr;
    copyPictureRows(*surface, pixels, width, height, step, rgbOrder);
    return surface;
}

}  // namespace nw
