/*
 * Checks the copy of packed 3-byte or 4-byte pixels into a tile surface of the display's own pixel
 * format. One test goes through the byte layouts with a surface that already fits, the other
 * through creation and replacement when it is absent or has another size. In both the caller hands
 * the surface over and goes on with the one returned.
 */
#include "display/tile_upload.h"

#include <gtest/gtest.h>

#include <vector>

#include "display_fakes.h"

namespace nw {
namespace {

struct UploadCase {
    const char *name;
    PixelFormat format;
    // Bytes from one source pixel to the next, 3 or 4.
    int step;
    // True when the first source byte is red, false when it is blue.
    bool rgbOrder;
    // In memory order, so a 16-bit value has its low byte first: 0x11AA is listed as AA, 11.
    std::vector<uint8_t> want;  // bytes of the pixel in the surface
};

// Every source pixel is 12 34 56 (then 78 for 4-byte pixels); the third
// column of the three-pixel rows puts the pitch to the test.
TEST(TileUpload, PixelBytesForEveryFormatAndOrder) {
    const UploadCase cases[] = {
        // red 0x12 green 0x34 blue 0x56: (2 << 11) | (13 << 5) | 10
        {"565 rgb", PixelFormat::rgb565(), 3, true, {0xAA, 0x11}},
        // red 0x56 blue 0x12: (10 << 11) | (13 << 5) | 2
        {"565 bgr", PixelFormat::rgb565(), 4, false, {0xA2, 0x51}},
        // (2 << 10) | (6 << 5) | 10
        {"555 rgb", PixelFormat::rgb555(), 3, true, {0xCA, 0x08}},
        {"555 bgr", PixelFormat::rgb555(), 3, false, {0xC2, 0x28}},
        {"24 rgb", PixelFormat::rgb24(), 3, true, {0x56, 0x34, 0x12}},
        {"24 bgr whole rows", PixelFormat::rgb24(), 3, false, {0x12, 0x34, 0x56}},
        {"24 from 4-byte", PixelFormat::rgb24(), 4, false, {0x12, 0x34, 0x56}},
        {"24 rgb from 4-byte", PixelFormat::rgb24(), 4, true, {0x56, 0x34, 0x12}},
        {"32 whole rows", PixelFormat::xrgb32(), 4, false, {0x12, 0x34, 0x56, 0x78}},
        {"32 from 3-byte keeps fourth byte", PixelFormat::xrgb32(), 3, false, {0x12, 0x34, 0x56, 0xEE}},
        {"32 rgb", PixelFormat::xrgb32(), 3, true, {0x56, 0x34, 0x12, 0xEE}},
        {"32 rgb from 4-byte", PixelFormat::xrgb32(), 4, true, {0x56, 0x34, 0x12, 0xEE}},
    };
    const int w = 3, h = 2;
    for (const UploadCase &c : cases) {
        nwtest::TestDisplay td(8, 8, c.format);
        std::vector<uint8_t> src;
        for (int i = 0; i < w * h; ++i) {
            src.insert(src.end(), {0x12, 0x34, 0x56});
            if (c.step == 4) src.push_back(0x78);
        }
        auto surface = createImageSurface(*td.d, w, h);
        // A marker that no source byte has: where it survives, the copy wrote nothing. This is how
        // the cases tell a kept fourth byte (EE) from a copied one (78).
        surface->fillBytes(0xEE);
        // Taken before the move, which leaves the old pointer empty.
        Surface *before = surface.get();
        surface = copyToTileSurface(*td.d, src.data(), w, h, std::move(surface), c.step, c.rgbOrder);
        ASSERT_EQ(surface.get(), before) << c.name;  // same size: reused
        const int bpp = c.format.bytesPerPixel();
        // The padding check below needs at least one spare byte after the row; without it, that
        // index would fall on the next row's first pixel.
        ASSERT_GT(surface->pitch(), w * bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::vector<uint8_t> got(surface->row(y) + x * bpp, surface->row(y) + (x + 1) * bpp);
                EXPECT_EQ(got, c.want) << c.name << " at " << x << "," << y;
            }
        // The padding after each row stays untouched.
        EXPECT_EQ(surface->row(0)[w * bpp], 0xEE) << c.name;
    }
}

// The last pixel is checked each time, as it is right only if every dimension and the source
// stride are.
TEST(TileUpload, SurfaceIsCreatedAndReplacedBySize) {
    nwtest::TestDisplay td(8, 8, PixelFormat::rgb565());
    std::vector<uint8_t> px = nwtest::solid(4, 2, 0xFF, 0xFF, 0xFF);
    auto s = copyToTileSurface(*td.d, px.data(), 4, 2, nullptr, 3, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 4);
    EXPECT_EQ(s->height(), 2);
    EXPECT_EQ(s->format(), PixelFormat::rgb565());
    EXPECT_EQ(s->pixelValue(3, 1), 0xFFFFu);
    px = nwtest::solid(2, 3, 0, 0, 0xFF);
    // The new picture has fewer pixels than the old one, 6 against 8, so room enough is no reason
    // to keep the surface: its width and height must match.
    s = copyToTileSurface(*td.d, px.data(), 2, 3, std::move(s), 3, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 2);
    EXPECT_EQ(s->height(), 3);
    EXPECT_EQ(s->pixelValue(1, 2), 0x001Fu);
}

}  // namespace
}  // namespace nw
