#include "display/bitmap_font.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace nw {
namespace {

// A font of 10 x 2 pixels: blank columns 0-1, i 2-3, W 4-8.
// Coverage of i: row 0 = 255, 0; row 1 = 128, 255.
std::string fontBitmap() {
    std::string b(20, '\0');
    b[2] = '\xFF';
    b[10 + 2] = '\x80';
    b[10 + 3] = '\xFF';
    for (int c = 4; c <= 8; ++c) b[c] = '\x40';
    return b;
}

struct FontFiles {
    nwtest::ScratchDir dir;
    std::string start = dir.path().string();
    void write(const std::string &desc, const std::string &bitmap = fontBitmap()) {
        std::filesystem::create_directories(dir.path() / "font");
        nwtest::WriteFileBytes(dir.file("font/tiny"), desc);
        nwtest::WriteFileBytes(dir.file("font/tiny.raw"), bitmap);
    }
};

const char *kGoodFont = "tiny.raw\n10X2\n iW\n0 1,\n2 3,\n4 8,\n";

TEST(BitmapFont, MeasuresGlyphsAndTreatsMissingCharactersAsTheBlank) {
    FontFiles f;
    f.write(kGoodFont);
    std::string error;
    auto font = tryLoadFont("font/tiny", f.start, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->widestGlyph, 5);
    struct {
        char c;
        int width;
    } cases[] = {{' ', 2}, {'i', 2}, {'W', 5}, {'x', 2}, {'\xFF', 2}};
    for (auto &c : cases) EXPECT_EQ(glyphWidth(*font, c.c), c.width) << c.c;
    EXPECT_EQ(textWidth(*font, "iWx"), 9);
    EXPECT_EQ(textWidth(*font, "iWx", 2), 7);
    EXPECT_EQ(textWidth(*font, ""), 0);
}

TEST(BitmapFont, LoaderFailuresGiveTheirMessages) {
    struct Case {
        const char *desc;
        std::string bitmap;
        const char *message;
    } cases[] = {
        {"", fontBitmap(), "Could not read font header in font/tiny\n"},
        {"tiny.raw\n10x2\n iW\n", fontBitmap(), "Could not read font header in font/tiny\n"},
        {"none.raw\n10X2\n iW\n0 1,\n", fontBitmap(),
         "Could not load font bitmap file font/none.raw in font/tiny\n"},
        {kGoodFont, fontBitmap().substr(0, 19), "Could not read font bitmap font/tiny.raw in font/tiny\n"},
        {"tiny.raw\n10X2\n iW\n0 1,\n2 3,\n", fontBitmap(),
         "could not read the 3th character offset in font/tiny < iW>\n"},
        // A one-column glyph, a column past the bitmap, a negative column.
        {"tiny.raw\n10X2\n iW\n0 1,\n3 3,\n4 8,\n", fontBitmap(),
         "invalid 2th character offset 3 3 in font/tiny < iW>\n"},
        {"tiny.raw\n10X2\n iW\n0 1,\n2 3,\n4 10,\n", fontBitmap(),
         "invalid 3th character offset 4 10 in font/tiny < iW>\n"},
        {"tiny.raw\n10X2\n iW\n-1 1,\n", fontBitmap(),
         "invalid 1th character offset -1 1 in font/tiny < iW>\n"},
        // A size no bitmap may have.
        {"tiny.raw\n100000X100000\n iW\n0 1,\n", fontBitmap(), "Could not read font header in font/tiny\n"},
    };
    for (const Case &c : cases) {
        FontFiles f;
        f.write(c.desc, c.bitmap);
        std::string error;
        EXPECT_FALSE(tryLoadFont("font/tiny", f.start, &error)) << c.desc;
        EXPECT_EQ(error, c.message) << c.desc;
    }
    FontFiles f;
    std::string error;
    EXPECT_FALSE(tryLoadFont("font/none", f.start, &error));
    EXPECT_EQ(error, "Could not load font font/none\n");
}

TEST(BitmapFontDeathTest, AFontThatCannotLoadEndsTheProgramWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FontFiles f;
    EXPECT_EXIT(loadFont("font/none", f.start), testing::ExitedWithCode(1), "Could not load font font/none");
}

// Pixels of a 3-byte surface, every byte 100.
struct Canvas {
    int w, h, bpp;
    std::vector<uint8_t> px;
    Canvas(int w_, int h_, int bpp_ = 3) : w(w_), h(h_), bpp(bpp_), px(w_ * h_ * bpp_, 100) {}
    const uint8_t *at(int x, int y) const { return &px[(y * w + x) * bpp]; }
};

TEST(BitmapFont, BlendsCoverageAndPlacesGlyphsByWidthMode) {
    FontFiles f;
    f.write(kGoodFont);
    auto font = tryLoadFont("font/tiny", f.start, nullptr);
    ASSERT_TRUE(font);
    // Colour (red 200, green 0, blue 255); 128 coverage over 100:
    // red (200*128 + 100*127 + 127) / 255 = 150, green 50, blue 178.
    struct Px {
        int x, y, b, g, r;
    };
    struct Case {
        const char *text;
        int mode;
        bool flip;
        std::vector<Px> expect;
    } cases[] = {
        // Proportional: the glyph at x = 0.
        {"i",
         0,
         false,
         {{0, 0, 255, 0, 200},
          {1, 0, 100, 100, 100},
          {0, 1, 178, 50, 150},
          {1, 1, 255, 0, 200},
          {2, 0, 100, 100, 100}}},
        // Widest cell (5): the 2-wide i centred at x = 1.
        {"i", 1, false, {{0, 0, 100, 100, 100}, {1, 0, 255, 0, 200}, {2, 1, 255, 0, 200}}},
        // Flipped: bottom row first.
        {"i",
         0,
         true,
         {{0, 0, 178, 50, 150}, {1, 0, 255, 0, 200}, {0, 1, 255, 0, 200}, {1, 1, 100, 100, 100}}},
        // Fixed cells of 4: the second i at 4 + (4 - 2) / 2 = 5.
        {"ii", 4, false, {{1, 0, 255, 0, 200}, {5, 0, 255, 0, 200}, {6, 0, 100, 100, 100}}},
        // A missing character advances as the (empty) blank.
        {"?i", 0, false, {{0, 0, 100, 100, 100}, {2, 0, 255, 0, 200}}},
    };
    for (const Case &c : cases) {
        Canvas cv(12, 4);
        drawFontText(*font, cv.px.data(), c.text, 0, 0, cv.w, cv.h, 3, c.mode, 200, 0, 255, c.flip);
        for (const Px &p : c.expect) {
            const uint8_t *q = cv.at(p.x, p.y);
            EXPECT_EQ((std::vector<int>{q[0], q[1], q[2]}), (std::vector<int>{p.b, p.g, p.r}))
                << c.text << " mode " << c.mode << " at " << p.x << "," << p.y;
        }
    }
}

TEST(BitmapFont, ClipsAtTheLastRowAndTheLastTwoColumns) {
    FontFiles f;
    f.write(kGoodFont);
    auto font = tryLoadFont("font/tiny", f.start, nullptr);
    ASSERT_TRUE(font);
    Canvas cv(4, 2, 4);
    // The i one row up: its second row (128, 255) lands on row 0 at columns
    // 2 and 3; column 3 is the last and stays. At row 1 (the last) nothing
    // is drawn; a text far off the surface touches nothing.
    drawFontText(*font, cv.px.data(), "i", 2, -1, 4, 2, 4, 0, 0, 0, 0, false);
    drawFontText(*font, cv.px.data(), "i", 0, 1, 4, 2, 4, 0, 0, 0, 0, false);
    drawFontText(*font, cv.px.data(), "i", -50, -50, 4, 2, 4, 0, 0, 0, 0, false);
    EXPECT_EQ(cv.at(2, 0)[0], 50);  // (100 * 127 + 127) / 255
    EXPECT_EQ(cv.at(3, 0)[0], 100);
    EXPECT_EQ(cv.at(0, 1)[0], 100);
    EXPECT_EQ(cv.at(2, 0)[3], 100);  // the fourth byte is never written
}

TEST(BitmapFont, BlendsFiveSixFivePixelsPerChannel) {
    FontFiles f;
    f.write(kGoodFont);
    auto font = tryLoadFont("font/tiny", f.start, nullptr);
    ASSERT_TRUE(font);
    std::vector<uint8_t> px(3 * 3 * 2, 0);
    // Full coverage of white at (0, 0): 0xFFFF; 128 over 0 at (0, 1):
    // red 31*128/255 -> 16, green 63*128/255 -> 32, blue 16: 0x8410.
    drawFontText(*font, px.data(), "i", 0, 0, 3, 3, 2, 0, 255, 255, 255, false);
    EXPECT_EQ(px[0] | px[1] << 8, 0xFFFF);
    EXPECT_EQ(px[6] | px[7] << 8, 0x8410);
}

}  // namespace
}  // namespace nw
