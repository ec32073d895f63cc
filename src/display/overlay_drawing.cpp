/*
 * Draws outlines and the dimmed text backdrop by writing surface bytes directly, and converts
 * motion boxes to output coordinates. The mapping does not clip to the output, since the outline
 * drawing clips for itself. Outlines go into memory the caller has already locked, while the
 * backdrop takes and releases the lock on its own.
 */
#include "display/overlay_drawing.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace nw {
namespace {

// Uses value565 for 2-byte pixels and the separate channels for wider ones; the fourth byte of a
// 4-byte pixel is left as it was.
void putPixel(uint8_t *p, int bpp, uint32_t value565, uint8_t red, uint8_t green, uint8_t blue) {
    if (bpp == 2) {
        p[0] = static_cast<uint8_t>(value565);
        p[1] = static_cast<uint8_t>(value565 >> 8);
    } else {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    }
}

}  // namespace

void drawOutline(Surface &surface, uint8_t *pixels, int x0, int y0, int x1, int y1, uint8_t red,
                 uint8_t green, uint8_t blue) {
    if (!pixels) return;
    const int w = surface.width(), h = surface.height(), bpp = surface.format().bytesPerPixel();
    if (bpp < 2 || bpp > 4) return;
    // Packs 5-6-5 with red on top: red 255, green 128, blue 0 gives 0xF800 | 0x0400 = 0xFC00.
    const uint32_t v565 = (((green & 0xFCu) | (red & 0xF8u) << 5) << 3) | (blue >> 3);
    auto at = [&](int x, int y) {
        return pixels + static_cast<size_t>(y) * surface.pitch() + static_cast<size_t>(x) * bpp;
    };
    const int xa = std::max(x0, 0), xb = std::min(x1, w);
    const int ya = std::max(y0, 0), yb = std::min(y1, h);
    // Tests the unclipped rows, so a box reaching past the surface stays open there instead of
    // gaining a line along the border. With both ranges half-open, neither loop draws the corner
    // pixel (x1, y1).
    for (int y : {y0, y1}) {
        if (y < 0 || y >= h) continue;
        for (int x = xa; x < xb; ++x) putPixel(at(x, y), bpp, v565, red, green, blue);
    }
    for (int x : {x0, x1}) {
        if (x < 0 || x >= w) continue;
        for (int y = ya; y < yb; ++y) putPixel(at(x, y), bpp, v565, red, green, blue);
    }
}

bool mapMotionBox(const MotionBlob &blob, const VisibleWindow &view, int outputWidth, int outputHeight,
                  Rect *out) {
    // The window's size is taken in whole pixels; a window under one pixel
    // (or a window not yet set) has no place for the boxes.
    const double spanX = std::trunc(static_cast<double>(view.x1) - view.x0);
    const double spanY = std::trunc(static_cast<double>(view.y1) - view.y0);
    // The negated comparisons also reject NaN, which would pass a plain "less than 1" test.
    if (!(spanX >= 1.0) || !(spanY >= 1.0) || !std::isfinite(spanX) || !std::isfinite(spanY)) return false;
    auto map = [](int units, float origin, int size, double span) {
        // Box units become picture pixels, then output pixels: 50 units with origin 100, span 320
        // and size 640 give (200 - 100) * 640 / 320 = 200. The clamp keeps the conversion to int
        // in range for boxes far outside a small window.
        const double v = (4.0 * units - origin) * size / span;
        return static_cast<int>(std::clamp(std::trunc(v), -1.0e6, 1.0e6));
    };
    out->left = map(blob.left, view.x0, outputWidth, spanX);
    out->right = map(blob.right, view.x0, outputWidth, spanX);
    out->top = map(blob.top, view.y0, outputHeight, spanY);
    out->bottom = map(blob.bottom, view.y0, outputHeight, spanY);
    return true;
}

void dimPosBackdrop(Surface &surface) {
    const PixelFormat &f = surface.format();
    const int bpp = f.bytesPerPixel();
    const int w = std::min(kPosBackdropWidth, surface.width());
    const int h = std::min(kPosBackdropHeight, surface.height());
    uint8_t *pixels = surface.lock();
    if (!pixels) return;
    // The weights add up to 255, so a result never exceeds the larger input: blue 255 becomes (255
    // * 67 + 73 * 188) / 256 = 120.
    auto dim = [](unsigned c, unsigned k) { return (c * 67 + k * 188) / 256; };
    for (int y = 0; y < h; ++y) {
        uint8_t *p = pixels + static_cast<size_t>(y) * surface.pitch();
        for (int x = 0; x < w; ++x, p += bpp) {
            if (bpp == 2) {
                uint32_t v = p[0] | p[1] << 8, outv = v;
                const uint32_t masks[3] = {f.blueMask, f.greenMask, f.redMask};
                const unsigned ks[3] = {73, 72, 67};
                for (int i = 0; i < 3; ++i) {
                    const uint32_t m = masks[i];
                    if (m == 0) continue;
                    const int shift = std::countr_zero(m);
                    const int bits = std::popcount(m);
                    const unsigned c = (v & m) >> shift;
                    // The target colour is scaled to the channel's width: for 5-bit blue, 73 >> 3
                    // = 9, so a full 31 becomes (31 * 67 + 9 * 188) / 256 = 14. Bits outside the
                    // three masks keep their value.
                    const unsigned nc = dim(c, ks[i] >> (8 - std::min(bits, 8)));
                    outv = (outv & ~m) | ((nc << shift) & m);
                }
                p[0] = static_cast<uint8_t>(outv);
                p[1] = static_cast<uint8_t>(outv >> 8);
            } else {
                p[0] = static_cast<uint8_t>(dim(p[0], 73));
                p[1] = static_cast<uint8_t>(dim(p[1], 72));
                p[2] = static_cast<uint8_t>(dim(p[2], 67));
            }
        }
    }
    surface.unlock();
}

}  // namespace nw
