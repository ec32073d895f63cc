#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <utility>
#include <vector>

#include <QImage>

#include "gif_bytes.h"
#include "skinning/gif_reader.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Codes;
using nwtest::Gif;

const Bytes kRedBlue = {255, 0, 0, 0, 0, 255};
const Bytes kGreenWhite = {0, 255, 0, 255, 255, 255};

// Pixels 0 1 / 1 0 at code size 2: clear 4, end 5; the fourth code is read
// with 4 bits because the table reached 8 entries after the third.
const Bytes kChecker = Codes({{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}});

std::vector<int> Pixels(const GifFrame &f) {
    std::vector<int> out;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) out.push_back(f.Pixel(x, y));
    return out;
}

std::vector<int> Rgb(const GifFrame &f, int index) {
    uint8_t r, g, b;
    f.Colour(index, r, g, b);
    return {r, g, b};
}

TEST(GifReader, DecodesFramesPalettesAndTimingOfHandMadeFiles) {
    struct Case {
        const char *what;
        Bytes file;
        int frames;
        std::vector<int> pixels;       // of the last frame
        std::vector<int> firstColour;  // palette entry 0 of the last frame
        int delay, transparent;
        bool disposal;
    };
    std::vector<Case> cases;
    cases.push_back({"global palette, code size growth",
                     Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).end(),
                     1,
                     {0, 1, 1, 0},
                     {255, 0, 0},
                     0,
                     -1,
                     false});
    // Code 6 arrives while it is the next free code: the string is 1 1.
    cases.push_back({"code not yet in the table (k-w-k)",
                     Gif(2, 2, kRedBlue)
                         .image(0, 0, 2, 2, 0, {}, 2, Codes({{4, 3}, {1, 3}, {6, 3}, {1, 3}, {5, 4}}))
                         .end(),
                     1,
                     {1, 1, 1, 1},
                     {255, 0, 0},
                     0,
                     -1,
                     false});
    // No colour table at all: a grey ramp, index 7 is (7, 7, 7).
    cases.push_back({"no tables: grey",
                     Gif(1, 1).image(0, 0, 1, 1, 0, {}, 3, Codes({{8, 4}, {7, 4}, {9, 4}})).end(),
                     1,
                     {7},
                     {0, 0, 0},
                     0,
                     -1,
                     false});
    // Decode order 0..9 lands in rows 0 8 4 2 6 1 3 5 7 9.
    cases.push_back({"interlaced",
                     Gif(1, 10)
                         .image(0, 0, 1, 10, 0x40, {}, 4,
                                Codes({{16, 5},
                                       {0, 5},
                                       {1, 5},
                                       {2, 5},
                                       {3, 5},
                                       {4, 5},
                                       {5, 5},
                                       {6, 5},
                                       {7, 5},
                                       {8, 5},
                                       {9, 5},
                                       {17, 5}}))
                         .end(),
                     1,
                     {0, 5, 3, 6, 2, 7, 4, 8, 1, 9},
                     {0, 0, 0},
                     0,
                     -1,
                     false});
    // Packed 0x09: disposal method 2 and a transparent index; delay 5 = 50 ms.
    cases.push_back({"transparency, delay, disposal",
                     Gif(2, 2, kRedBlue).control(0x09, 5, 1).image(0, 0, 2, 2, 0, {}, 2, kChecker).end(),
                     1,
                     {0, 1, 1, 0},
                     {255, 0, 0},
                     50,
                     1,
                     true});
    // The local table is the second frame's only; the control block belongs
    // to the first frame and is used up by it.
    cases.push_back({"local palette",
                     Gif(2, 2, kRedBlue)
                         .control(0, 7, 0)
                         .image(0, 0, 2, 2, 0, {}, 2, kChecker)
                         .image(0, 0, 2, 2, 0x80, kGreenWhite, 2, kChecker)
                         .end(),
                     2,
                     {0, 1, 1, 0},
                     {0, 255, 0},
                     0,
                     -1,
                     false});
    // Comment and repeat-count extensions and stray bytes are stepped over.
    cases.push_back(
        {"extensions skipped",
         Gif(2, 2, kRedBlue)
             .raw({0x21, 0xFE, 3, 'a', 'b', 'c', 0})
             .raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0})
             .raw({0x00, 0x99})
             .image(0, 0, 2, 2, 0, {}, 2, kChecker)
             .end(),
         1,
         {0, 1, 1, 0},
         {255, 0, 0},
         0,
         -1,
         false});
    // A stream that stops early leaves the rest of the frame at index 0.
    cases.push_back({"stream ends early",
                     Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, Codes({{4, 3}, {1, 3}})).end(),
                     1,
                     {1, 0, 0, 0},
                     {255, 0, 0},
                     0,
                     -1,
                     false});
    // Pixels beyond width x height are thrown away.
    cases.push_back({"too many pixels",
                     Gif(1, 1, kRedBlue)
                         .image(0, 0, 1, 1, 0, {}, 2, Codes({{4, 3}, {1, 3}, {0, 3}, {1, 3}, {5, 4}}))
                         .end(),
                     1,
                     {1},
                     {255, 0, 0},
                     0,
                     -1,
                     false});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GifAnimation animation;
        ASSERT_EQ(animation.LoadBytes(c.file), c.frames);
        const GifFrame &f = *animation.frames.back();
        EXPECT_EQ(Pixels(f), c.pixels);
        EXPECT_EQ(Rgb(f, 0), c.firstColour);
        EXPECT_EQ(f.delay, c.delay);
        EXPECT_EQ(f.transparentIndex, c.transparent);
        EXPECT_EQ(f.disposal, c.disposal);
        EXPECT_EQ(animation.repeatCount, 0);
    }
}

TEST(GifReader, LocalPaletteStaysWithItsFrame) {
    GifAnimation a;
    ASSERT_EQ(a.LoadBytes(Gif(4, 3, kRedBlue)
                              .control(0, 7, 0)
                              .image(1, 2, 2, 2, 0, {}, 2, kChecker)
                              .image(0, 0, 2, 2, 0x80, kGreenWhite, 2, kChecker)
                              .end()),
              2);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.height, 3);
    EXPECT_EQ(Rgb(*a.frames[0], 1), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(Rgb(*a.frames[1], 1), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(a.frames[0]->delay, 70);
    EXPECT_EQ(a.frames[1]->delay, 0);
    EXPECT_EQ(a.frames[0]->x, 1);
    EXPECT_EQ(a.frames[0]->y, 2);
    // Rows are padded to four bytes; the header is a top-down 8-bit bitmap.
    const GifFrame &f = *a.frames[0];
    EXPECT_EQ(f.bytesPerRow, 4);
    EXPECT_EQ(f.rows.size(), 8u);
    ASSERT_EQ(f.header.size(), 40u + 1024u);
    EXPECT_EQ(f.header[0], 40);
    EXPECT_EQ(f.header[8], 0xFE);  // height -2
    EXPECT_EQ(f.header[11], 0xFF);
    EXPECT_EQ(f.header[14], 8);
    EXPECT_EQ(f.header[24] | (f.header[25] << 8), 11811);
}

TEST(GifReader, FilesThatLieAreRefusedOrBounded) {
    const Bytes good = Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).end();
    Gif twoFrames =
        Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).image(0, 0, 2, 2, 0, {}, 2, kChecker);
    const size_t firstEnds = Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).size();
    struct Case {
        const char *what;
        Bytes file;
        int frames;
    };
    const Case cases[] = {
        {"not a GIF", {'P', 'N', 'G', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3B}, 0},
        {"empty", {}, 0},
        {"header only", Bytes(good.begin(), good.begin() + 8), 0},
        {"global table cut", Bytes(good.begin(), good.begin() + 15), 0},
        {"second frame cut in its data", twoFrames.cut(firstEnds + 13), 1},
        {"second frame cut in its descriptor", twoFrames.cut(firstEnds + 4), 1},
        {"code size 9",
         Gif(2, 2, kRedBlue)
             .image(0, 0, 2, 2, 0, {}, 9, kChecker)
             .image(0, 0, 2, 2, 0, {}, 2, kChecker)
             .end(),
         1},
        {"code size 0", Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 0, kChecker).end(), 0},
        // After clear and one literal the next free code is 6: code 7 is unknown.
        {"unknown code",
         Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, Codes({{4, 3}, {0, 3}, {7, 3}, {5, 3}})).end(), 0},
        {"first code not a literal",
         Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, Codes({{4, 3}, {6, 3}})).end(), 0},
        // 65535 x 65535 announced over a few bytes: never allocated.
        {"huge frame",
         Gif(65535, 65535, kRedBlue)
             .image(0, 0, 65535, 65535, 0, {}, 2, kChecker)
             .image(0, 0, 2, 2, 0, {}, 2, kChecker)
             .end(),
         1},
        {"empty frame", Gif(2, 2, kRedBlue).image(0, 0, 0, 2, 0, {}, 2, kChecker).end(), 0},
        {"extension cut",
         Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).raw({0x21, 0xFE, 40, 'x'}).end(), 1},
        {"control block cut",
         Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).raw({0x21, 0xF9, 4, 1}).end(), 1},
    };
    for (const Case &c : cases) {
        GifAnimation a;
        EXPECT_EQ(a.LoadBytes(c.file), c.frames) << c.what;
        EXPECT_EQ(a.frameCount(), c.frames) << c.what;
    }

    // More frames than the bound: the first ones are kept.
    Gif many(1, 1, kRedBlue);
    const Bytes one = Codes({{4, 3}, {1, 3}, {5, 3}});
    for (int i = 0; i < GifAnimation::kMaxFrames + 10; ++i) many.image(0, 0, 1, 1, 0, {}, 2, one);
    GifAnimation a;
    EXPECT_EQ(a.LoadBytes(many.end()), GifAnimation::kMaxFrames);
}

// A long stream that fills the code table: widths grow to 12 bits and a full
// table takes no more entries until a clear code, as the format allows. Qt's
// own GIF reader is the oracle for the pixels.
TEST(GifReader, AFullCodeTableKeepsDecodingLikeAnIndependentReader) {
    constexpr int kWidth = 100, kHeight = 60;  // 6000 pixels, one literal each
    std::vector<std::pair<int, int>> codes{{4, 3}};
    int size = 3, next = 6;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        codes.push_back({(i * 7 + i / 13) % 4, size});
        if (i == 0) continue;  // the first code after a clear adds no entry
        if (next < 4096) {
            ++next;
            if (next == (1 << size) && size < 12) ++size;
        }
    }
    codes.push_back({5, size});
    const Bytes data = Codes(codes);
    const Bytes four = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    const Bytes file = Gif(kWidth, kHeight, four, 2).image(0, 0, kWidth, kHeight, 0, {}, 2, data).end();
    GifAnimation a;
    ASSERT_EQ(a.LoadBytes(file), 1);
    QImage oracle = QImage::fromData(file.data(), static_cast<int>(file.size()), "GIF");
    ASSERT_EQ(oracle.size(), QSize(kWidth, kHeight));
    const GifFrame &f = *a.frames[0];
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int i = y * kWidth + x;
            if (f.Pixel(x, y) != (i * 7 + i / 13) % 4) ++differing;
            uint8_t r, g, b;
            f.Colour(f.Pixel(x, y), r, g, b);
            if (oracle.pixel(x, y) != qRgb(r, g, b)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(GifReader, LoadsAFileAndGivesNoFramesForAMissingOne) {
    nwtest::ScratchDir dir;
    const auto path = dir.path() / "anim.gif";
    const Bytes bytes =
        Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).image(0, 0, 2, 2, 0, {}, 2, kChecker).end();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    GifAnimation a;
    EXPECT_EQ(a.Load(path.string()), 2);
    EXPECT_EQ(a.Load((dir.path() / "none.gif").string()), 0);
    EXPECT_EQ(a.frameCount(), 0);
}

}  // namespace
}  // namespace nw
