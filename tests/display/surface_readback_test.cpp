/*
 * Checks that a rectangle of a surface comes out as opaque 32-bit pixels, whatever format the
 * surface has. ExpandChannel is first pinned to literal values; the second test then uses it to
 * work out its expected pixels, so it depends on the first. There each surface is filled through
 * colourValue and raw bytes, read by ReadSurfaceRgb32 and compared with pixelValue.
 */
#include "display/surface_readback.h"

#include <gtest/gtest.h>

#include <vector>

namespace nw {
namespace {

// The mask gives both the place and the width of the channel, so a full 5-bit field and a full
// 6-bit field both reach 0xFF. A mask of zero must give 0.
TEST(SurfaceReadback, ChannelsWidenWithTheirTopBitsRepeated) {
    EXPECT_EQ(ExpandChannel(0xF800, 0xF800), 0xFF);
    EXPECT_EQ(ExpandChannel(0x0800, 0xF800), 0x08);  // 00001 -> 00001000
    EXPECT_EQ(ExpandChannel(0x8000, 0xF800), 0x84);  // 10000 -> 10000100
    EXPECT_EQ(ExpandChannel(0x07E0, 0x07E0), 0xFF);
    EXPECT_EQ(ExpandChannel(0x00AB00, 0x00FF00), 0xAB);
    EXPECT_EQ(ExpandChannel(0x1234, 0), 0);
}

// Every format gives the colours it holds, inside a rectangle that is not the
// whole surface and into rows wider than the rectangle.
TEST(SurfaceReadback, EveryFormatGivesItsColoursForARectangle) {
    struct Colour {
        uint8_t r, g, b;
    };
    // A 5-bit channel cannot hold 200: its neighbours widen to 198 and 206.
    const Colour colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {8, 132, 200}};
    for (const PixelFormat &format :
         {PixelFormat::xrgb32(), PixelFormat::rgb24(), PixelFormat::rgb565(), PixelFormat::rgb555()}) {
        auto s = Surface::create(7, 5, format);
        ASSERT_TRUE(s);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const Colour &c = colours[(x + y) % 5];
                const uint32_t v = s->colourValue(c.r, c.g, c.b);
                uint8_t *p = s->row(y) + x * format.bytesPerPixel();
                // The low byte goes first, the order pixelValue has to undo.
                for (int i = 0; i < format.bytesPerPixel(); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
            }
        const Rect source{2, 1, 6, 4};
        std::vector<uint32_t> out(10 * 3, 0);
        ReadSurfaceRgb32(*s, source, out.data(), 10);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint32_t v = s->pixelValue(source.left + x, source.top + y);
                const uint32_t expected = 0xFF000000u | (uint32_t{ExpandChannel(v, format.redMask)} << 16) |
                                          (uint32_t{ExpandChannel(v, format.greenMask)} << 8) |
                                          ExpandChannel(v, format.blueMask);
                EXPECT_EQ(out[y * 10 + x], expected) << format.bitsPerPixel << " bpp at " << x << "," << y;
            }
        // The first pixel read is (2, 1), colour 3, white. The check against the original colour
        // is kept to 8-bit channels because narrower ones lose low bits.
        if (format.bitsPerPixel >= 24) {
            const Colour &c = colours[(2 + 1) % 5];
            EXPECT_EQ(out[0], 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b);
        }
        EXPECT_EQ(out[4], 0u);  // past the rectangle's row: untouched
        EXPECT_TRUE(RectInsideSurface(*s, source));
        // One column wider than the surface, then a rectangle of zero width: both are refused.
        EXPECT_FALSE(RectInsideSurface(*s, Rect{0, 0, 8, 5}));
        EXPECT_FALSE(RectInsideSurface(*s, Rect{3, 3, 3, 4}));
    }
}

}  // namespace
}  // namespace nw
