// Off-screen surfaces: plain pixel buffers of 16, 24 or 32 bits per pixel with
// colour masks, a row pitch and a lock, and stretched copies between them with
// an optional source colour key. Pixels of 24- and 32-bit surfaces are stored
// blue, green, red (then an unused byte); 16-bit pixels low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace nw {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect &) const = default;
};

struct PixelFormat {
    int bitsPerPixel = 32;
    uint32_t redMask = 0xFF0000, greenMask = 0x00FF00, blueMask = 0x0000FF;

    int bytesPerPixel() const { return bitsPerPixel / 8; }
    bool operator==(const PixelFormat &) const = default;

    static PixelFormat rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
    static PixelFormat rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
    static PixelFormat rgb24() { return {24, 0xFF0000, 0x00FF00, 0x0000FF}; }
    static PixelFormat xrgb32() { return {32, 0xFF0000, 0x00FF00, 0x0000FF}; }
};

// Results of the drawing layer.
enum class SurfaceResult {
    Ok,
    InvalidParams,
    OutOfMemory,
    UnsupportedFormat,
    SurfaceLost,
    StillDrawing,
    Generic,
};

// Text of a drawing-layer result, followed by one blank.
const char *ddErrorText(SurfaceResult result);
const char *ddErrorText(int resultCode);

// Source colour key: source pixels whose colour value lies in low..high are
// not copied.
struct ColourKey {
    uint32_t low = 0, high = 0;
};

class Surface {
public:
    // An off-screen surface of the given size, pixels zero. Null with the
    // reason in *result when the size or format is not possible.
    static std::unique_ptr<Surface> create(int width, int height, const PixelFormat &format,
                                           SurfaceResult *result = nullptr);

    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return pitch_; }
    const PixelFormat &format() const { return format_; }

    // Waits for the surface and gives its pixels; each lock needs its unlock.
    uint8_t *lock();
    void unlock();

    // Pixels for readers that hold the lock or own the surface alone.
    uint8_t *bits() { return pixels_.data(); }
    const uint8_t *bits() const { return pixels_.data(); }
    uint8_t *row(int y) { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
    const uint8_t *row(int y) const { return pixels_.data() + static_cast<size_t>(y) * pitch_; }

    // Fills every byte of every row (pitch padding included).
    void fillBytes(uint8_t value);

    // Colour value of red, green, blue in this surface's format.
    uint32_t colourValue(uint8_t red, uint8_t green, uint8_t blue) const;
    // Pixel value at (x, y) (colour bits only; for checks and colour keys).
    uint32_t pixelValue(int x, int y) const;

private:
    friend SurfaceResult stretchBlit(Surface &, const Rect &, Surface &, const Rect &, const ColourKey *);
    Surface(int width, int height, const PixelFormat &format, int pitch);

    int width_, height_, pitch_;
    PixelFormat format_;
    std::vector<uint8_t> pixels_;
    std::mutex lock_;
};

// Stretched copy (nearest source pixel) of srcRect of src onto dstRect of dst,
// clipped to dst. Both surfaces must share one format and differ. Waits for
// both surfaces' locks.
SurfaceResult stretchBlit(Surface &dst, const Rect &dstRect, Surface &src, const Rect &srcRect,
                          const ColourKey *sourceKey = nullptr);

}  // namespace nw
