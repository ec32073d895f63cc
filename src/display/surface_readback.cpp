/*
 * Converts a rectangle of a surface into opaque 32-bit pixels, with a direct byte path for the
 * standard 32-bit format and a mask-driven path for the rest. It neither locks nor checks bounds,
 * so a caller first tests the rectangle with RectInsideSurface and holds the surface's lock or
 * owns it alone.
 */
#include "display/surface_readback.h"

#include <bit>
#include <cstring>

namespace nw {

uint8_t ExpandChannel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    const int bits = std::popcount(mask);
    const uint32_t v = (value & mask) >> std::countr_zero(mask);
    // Wider channels keep their top 8 bits.
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    uint32_t out = v << (8 - bits);
    // Fills the freed low bits from the top of the value, so full scale reaches 255. For 5 bits,
    // 0x15 becomes 0xA8 | 0x05 = 0xAD.
    if (2 * bits >= 8) out |= v >> (2 * bits - 8);
    return static_cast<uint8_t>(out);
}

bool RectInsideSurface(const Surface &surface, const Rect &r) {
    return r.left >= 0 && r.top >= 0 && r.right <= surface.width() && r.bottom <= surface.height() &&
           r.width() > 0 && r.height() > 0;
}

void ReadSurfaceRgb32(const Surface &surface, const Rect &source, uint32_t *out, size_t outStride) {
    const PixelFormat &f = surface.format();
    const int width = source.width();
    if (f == PixelFormat::xrgb32()) {
        for (int y = 0; y < source.height(); ++y) {
            const uint8_t *src = surface.row(source.top + y) + static_cast<size_t>(source.left) * 4;
            uint32_t *dst = out + static_cast<size_t>(y) * outStride;
            for (int x = 0; x < width; ++x) {
                const uint8_t *p = src + 4 * x;  // blue, green, red, unused
                // Building the value from single bytes makes it independent of the host's byte
                // order; the unused byte is replaced by 0xFF.
                dst[x] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            }
        }
        return;
    }
    for (int y = 0; y < source.height(); ++y) {
        uint32_t *dst = out + static_cast<size_t>(y) * outStride;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = surface.pixelValue(source.left + x, source.top + y);
            dst[x] = 0xFF000000u | (uint32_t{ExpandChannel(v, f.redMask)} << 16) |
                     (uint32_t{ExpandChannel(v, f.greenMask)} << 8) | ExpandChannel(v, f.blueMask);
        }
    }
}

}  // namespace nw
