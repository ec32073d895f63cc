/*
 * Allocates pixel buffers and copies stretched rectangles between two of them that share a format.
 * stretchBlit checks its arguments, clips the destination, takes both locks and picks a row loop
 * by pixel size. The loops receive the clipped range together with the unclipped rectangles, so
 * clipping hides pixels without changing the scale. Each destination position is mapped back to a
 * source position by integer division, with column results kept in a per-thread buffer. Apart from
 * lock and stretchBlit nothing here waits for a surface, so other callers must hold the lock or
 * own the surface alone.
 */
#include "display/surface.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace nw {
namespace {

constexpr int kPitchAlign = 16;
// At 4 bytes a pixel this limits the pitch to 65536 bytes and a surface to 2^30 bytes, so the int
// arithmetic for the pitch in create cannot overflow.
constexpr int kMaxSide = 16384;

// Only the depth is checked; the channel masks are taken as given.
bool formatSupported(const PixelFormat &f) {
    return f.bitsPerPixel == 16 || f.bitsPerPixel == 24 || f.bitsPerPixel == 32;
}

// Scales an 8-bit channel to the width of its mask and moves it into place. The mask must be one
// unbroken run of bits, since its bit count serves as the width. For red 200 and mask 0xF800 the
// loss is 3 and the shift 11: 200 >> 3 is 25, and 25 << 11 is 0xC800.
uint32_t channelValue(uint8_t c, uint32_t mask) {
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    int loss = 8 - std::popcount(mask);
    // A mask wider than 8 bits gives a negative loss, and the value is then shifted up instead of
    // down.
    uint32_t v = loss >= 0 ? static_cast<uint32_t>(c) >> loss : static_cast<uint32_t>(c) << -loss;
    return (v << shift) & mask;
}

inline uint32_t loadPixel(const uint8_t *p, int bpp) {
    switch (bpp) {
    case 2: return p[0] | (p[1] << 8);
    case 3: return p[0] | (p[1] << 8) | (p[2] << 16);
    default: return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
}

// Copies one stretched row: xmap holds each destination pixel's source byte offset.
template <int Bpp>
void copyRow(uint8_t *dst, const uint8_t *src, const int *xmap, int count, const ColourKey *key,
             uint32_t colourBits) {
    // Without a key the pixels are copied unread, so the unused byte of a 32-bit pixel travels
    // along.
    if (!key) {
        for (int i = 0; i < count; ++i) std::memcpy(dst + i * Bpp, src + xmap[i], Bpp);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t *s = src + xmap[i];
        // Masking removes the unused byte of a 32-bit pixel; otherwise a nonzero value there would
        // push a matching colour out of the key range.
        uint32_t v = loadPixel(s, Bpp) & colourBits;
        // The range applies to the whole packed value, not to each channel. A skipped pixel leaves
        // the destination as it was.
        if (v >= key->low && v <= key->high) continue;
        std::memcpy(dst + i * Bpp, s, Bpp);
    }
}

// Copies the clipped range dx0..dx1, dy0..dy1 for one pixel size. Unkeyed rows of equal width are
// copied in one piece, all others through a column map that is computed once and reused for each
// row.
template <int Bpp>
void blitRows(Surface &dst, const Rect &d, int dx0, int dx1, int dy0, int dy1, const Surface &src,
              const Rect &s, const ColourKey *key, std::vector<int> &xmap) {
    const int dw = d.width(), dh = d.height(), sw = s.width(), sh = s.height();
    const uint32_t colourBits = src.format().redMask | src.format().greenMask | src.format().blueMask;
    const int count = dx1 - dx0;
    const bool sameWidth = sw == dw;
    if (!sameWidth || key) {
        xmap.resize(count);
        for (int x = dx0; x < dx1; ++x) {
            // Rounds down to the nearest source column: 4 source pixels over 8 destination pixels
            // give the offsets 0, 0, 1, 1, 2, 2, 3, 3. As x - d.left stays below dw, the result
            // stays below sw and inside the source rectangle. The product is taken in 64 bits
            // because a destination rectangle may be far larger than the surface.
            int sx = s.left + static_cast<int>(static_cast<int64_t>(x - d.left) * sw / dw);
            xmap[x - dx0] = sx * Bpp;
        }
    }
    for (int y = dy0; y < dy1; ++y) {
        int sy = s.top + static_cast<int>(static_cast<int64_t>(y - d.top) * sh / dh);
        const uint8_t *srow = src.row(sy);
        uint8_t *drow = dst.row(y) + static_cast<size_t>(dx0) * Bpp;
        if (sameWidth && !key)
            std::memcpy(drow, srow + static_cast<size_t>(s.left + dx0 - d.left) * Bpp,
                        static_cast<size_t>(count) * Bpp);
        else
            copyRow<Bpp>(drow, srow, xmap.data(), count, key, colourBits);
    }
}

// A 32-bit pixel read and written in place; rows of 32-bit surfaces start
// on 16-byte boundaries.
typedef uint32_t Pixel32 __attribute__((may_alias));

// The 32-bit stretch without a colour key, the pane's usual case: whole
// pixels through an index map of pixels, and a destination row whose source
// row is the one of the row above copied from that row.
void blitRows32(Surface &dst, const Rect &d, int dx0, int dx1, int dy0, int dy1, const Surface &src,
                const Rect &s, std::vector<int> &xmap) {
    const int dw = d.width(), dh = d.height(), sw = s.width(), sh = s.height();
    const int count = dx1 - dx0;
    const size_t rowBytes = static_cast<size_t>(count) * 4;
    const bool sameWidth = sw == dw;
    if (!sameWidth) {
        xmap.resize(static_cast<size_t>(count));
        for (int x = dx0; x < dx1; ++x)
            xmap[static_cast<size_t>(x - dx0)] =
                s.left + static_cast<int>(static_cast<int64_t>(x - d.left) * sw / dw);
    }
    // No source row equals -1, because stretchBlit rejects a negative source top; the first row is
    // therefore read from the source.
    int previousSy = -1;
    const uint8_t *previousRow = nullptr;
    for (int y = dy0; y < dy1; ++y) {
        const int sy = s.top + static_cast<int>(static_cast<int64_t>(y - d.top) * sh / dh);
        uint8_t *drow = dst.row(y) + static_cast<size_t>(dx0) * 4;
        // The row above was written in this same call with the same columns, so it already holds
        // the stretched result. Doubling the height serves every second row this way.
        if (sy == previousSy) {
            std::memcpy(drow, previousRow, rowBytes);
        } else if (sameWidth) {
            std::memcpy(drow, src.row(sy) + static_cast<size_t>(s.left + dx0 - d.left) * 4, rowBytes);
        } else {
            const Pixel32 *srow = reinterpret_cast<const Pixel32 *>(src.row(sy));
            Pixel32 *out = reinterpret_cast<Pixel32 *>(drow);
            const int *map = xmap.data();
            int i = 0;
            // Takes four pixels a turn and leaves up to three to the loop below: a count of 10
            // makes two turns here and leaves pixels 8 and 9.
            for (; i + 4 <= count; i += 4) {
                const Pixel32 p0 = srow[map[i]], p1 = srow[map[i + 1]], p2 = srow[map[i + 2]],
                              p3 = srow[map[i + 3]];
                out[i] = p0;
                out[i + 1] = p1;
                out[i + 2] = p2;
                out[i + 3] = p3;
            }
            for (; i < count; ++i) out[i] = srow[map[i]];
        }
        previousSy = sy;
        previousRow = drow;
    }
}

}  // namespace

const char *ddErrorText(SurfaceResult result) {
    switch (result) {
    case SurfaceResult::Ok: return "The request completed successfully. ";
    case SurfaceResult::InvalidParams:
        return "One or more of the parameters passed to the method are incorrect. ";
    case SurfaceResult::OutOfMemory:
        return "DirectDraw does not have enough memory to perform the operation. ";
    case SurfaceResult::UnsupportedFormat: return "The pixel format was invalid as specified. ";
    case SurfaceResult::SurfaceLost:
        return "Access to the surface is refused because the surface memory is gone. Call the "
               "IDirectDrawSurface7::Restore method on this surface to restore the memory "
               "associated with it. ";
    case SurfaceResult::StillDrawing:
        return "The previous blit operation that is transferring information to or from this "
               "surface is incomplete. ";
    case SurfaceResult::Generic: return "There is an undefined error condition. ";
    }
    return "Unknown error. ";
}

const char *ddErrorText(int resultCode) {
    // Range check before the cast; it relies on Ok being the first enumerator and Generic the
    // last, with no gaps between them.
    if (resultCode < static_cast<int>(SurfaceResult::Ok) ||
        resultCode > static_cast<int>(SurfaceResult::Generic))
        return "Unknown error. ";
    return ddErrorText(static_cast<SurfaceResult>(resultCode));
}

// The vector zeroes its bytes, which gives the new surface its zero pixels.
Surface::Surface(int width, int height, const PixelFormat &format, int pitch)
    : width_(width),
      height_(height),
      pitch_(pitch),
      format_(format),
      pixels_(static_cast<size_t>(pitch) * height) {}

std::unique_ptr<Surface> Surface::create(int width, int height, const PixelFormat &format,
                                         SurfaceResult *result) {
    SurfaceResult r = SurfaceResult::Ok;
    std::unique_ptr<Surface> s;
    if (!formatSupported(format)) {
        r = SurfaceResult::UnsupportedFormat;
    } else if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        r = SurfaceResult::InvalidParams;
    } else {
        // Rounds the row up to a multiple of 16 bytes, which the 32-bit loop counts on. Five
        // 24-bit pixels take 15 bytes and get a pitch of 16; six take 18 and get 32.
        int pitch = (width * format.bytesPerPixel() + kPitchAlign - 1) / kPitchAlign * kPitchAlign;
        try {
            // The constructor is private, so std::make_unique could not reach it. A failed
            // allocation of the object or its pixels becomes a result code here.
            s.reset(new Surface(width, height, format, pitch));
        } catch (const std::bad_alloc &) {
            r = SurfaceResult::OutOfMemory;
        }
    }
    if (result) *result = r;
    return s;
}

// The mutex is not recursive: a thread that holds this lock must not lock again or pass the
// surface to stretchBlit before unlock.
uint8_t *Surface::lock() {
    lock_.lock();
    return pixels_.data();
}

void Surface::unlock() { lock_.unlock(); }

void Surface::fillBytes(uint8_t value) { std::fill(pixels_.begin(), pixels_.end(), value); }

uint32_t Surface::colourValue(uint8_t red, uint8_t green, uint8_t blue) const {
    return channelValue(red, format_.redMask) | channelValue(green, format_.greenMask) |
           channelValue(blue, format_.blueMask);
}

// Does not check x and y; the caller keeps them inside the surface.
uint32_t Surface::pixelValue(int x, int y) const {
    const int bpp = format_.bytesPerPixel();
    return loadPixel(row(y) + static_cast<size_t>(x) * bpp, bpp) &
           (format_.redMask | format_.greenMask | format_.blueMask);
}

SurfaceResult stretchBlit(Surface &dst, const Rect &dstRect, Surface &src, const Rect &srcRect,
                          const ColourKey *sourceKey) {
    // One surface as both source and destination would have its mutex locked twice below, hence
    // the refusal.
    if (&dst == &src || !(dst.format() == src.format())) return SurfaceResult::InvalidParams;
    // The source rectangle must lie wholly inside its surface, because the loops do not check
    // reads. The destination may hang over the edges and is clipped next.
    if (dstRect.width() <= 0 || dstRect.height() <= 0 || srcRect.width() <= 0 || srcRect.height() <= 0 ||
        srcRect.left < 0 || srcRect.top < 0 || srcRect.right > src.width() || srcRect.bottom > src.height())
        return SurfaceResult::InvalidParams;
    // A destination from -10 to 90 starts at column 0, which is offset 10 of 100, so a tenth of
    // the source falls off the left side.
    const int dx0 = std::max(dstRect.left, 0), dx1 = std::min(dstRect.right, dst.width());
    const int dy0 = std::max(dstRect.top, 0), dy1 = std::min(dstRect.bottom, dst.height());
    if (dx0 >= dx1 || dy0 >= dy1) return SurfaceResult::Ok;  // wholly clipped away

    // Keeps its capacity between calls, so repeated blits on a thread seldom allocate, and threads
    // never share it.
    static thread_local std::vector<int> xmap;
    // Takes the two mutexes with deadlock avoidance, so threads blitting between the same surfaces
    // in opposite directions cannot block each other for good.
    std::scoped_lock both(dst.lock_, src.lock_);
    switch (dst.format().bytesPerPixel()) {
    case 2: blitRows<2>(dst, dstRect, dx0, dx1, dy0, dy1, src, srcRect, sourceKey, xmap); break;
    case 3: blitRows<3>(dst, dstRect, dx0, dx1, dy0, dy1, src, srcRect, sourceKey, xmap); break;
    default:
        if (sourceKey)
            blitRows<4>(dst, dstRect, dx0, dx1, dy0, dy1, src, srcRect, sourceKey, xmap);
        else
            blitRows32(dst, dstRect, dx0, dx1, dy0, dy1, src, srcRect, xmap);
        break;
    }
    return SurfaceResult::Ok;
}

}  // namespace nw
