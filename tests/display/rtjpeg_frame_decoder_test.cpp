#include "display/rtjpeg_frame_decoder.h"

#include "display/rtjpeg_test_pictures.h"
#include "display/yuv_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace nw {
namespace {

using nwtest::Yuv;

struct DisplayState {
    std::unique_ptr<RTjpegContext> context;
    std::vector<uint8_t> yuv;
    int yuvWidth = 0, yuvHeight = 0;

    std::optional<RtjpegPicture> decode(const std::vector<uint8_t> &frame) {
        return decodeRtjpegFrame(context, yuv, yuvWidth, yuvHeight, frame.data(), frame.size());
    }
};

std::vector<uint8_t> bgrx(const Yuv &p) {
    std::vector<uint8_t> out(p.width * p.height * 4);
    const uint8_t *y = p.bytes.data();
    CurrentYuvConverter()(out.data(), y, y + p.width * p.height, y + p.width * p.height * 5 / 4, p.width,
                          p.height, p.width * 4, p.width, p.width / 2);
    return out;
}

std::vector<uint8_t> emptyFrame(int w, int h) {
    std::vector<uint8_t> f(16 + RTjpegBitmapBytes(w, h) + 4, 0xFF);
    for (size_t i = 0; i < 16; ++i) f[i] = 0;
    f[6] = w & 0xFF, f[7] = w >> 8, f[8] = h & 0xFF, f[9] = h >> 8, f[12] = 100;
    return f;
}

TEST(DecodeRtjpegFrame, ShowsTheStreamOfAnEncoderOnAPersistentPicture) {
    DisplayState display;
    // Before any block arrives the picture is black.
    const auto black = display.decode(emptyFrame(64, 32));
    ASSERT_TRUE(black);
    EXPECT_EQ(black->width, 64);
    EXPECT_EQ(black->height, 32);
    EXPECT_EQ(black->bytesPerPixel, 4);
    ASSERT_EQ(black->pixels.size(), 64u * 32u * 4u);
    for (size_t i = 0; i < black->pixels.size(); i += 4)
        ASSERT_EQ(black->pixels[i] | black->pixels[i + 1] | black->pixels[i + 2], 0) << i;

    auto encoder = nwtest::makeEncoder(64, 32, 110, 2, 2);
    RTjpegBlockStore store;
    Yuv picture = nwtest::texturedPicture(64, 32, 8);
    std::vector<uint8_t> frame;
    for (int i = 0; i < 6; ++i) {
        nwtest::paintLumaBlock(picture, 8 * i, 16, static_cast<uint8_t>(50 + 30 * i));
        RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
        RTjpegMakeDeltaFrame(*encoder, frame, store);
        const auto shown = display.decode(frame);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->complete);
        // What the encoder itself reconstructs, converted the same way.
        auto fresh = RTjpegInit();
        std::vector<uint8_t> whole;
        RTjpegMakeDeltaFrame(*fresh, whole, store);
        Yuv reconstruction(64, 32);
        auto scratch = RTjpegInit();
        ASSERT_EQ(RTjpegdecompressYUV420(*scratch, whole.data(), whole.size(), reconstruction.bytes), 1);
        ASSERT_EQ(shown->pixels, bgrx(reconstruction)) << "frame " << i;
    }

    // A frame cut inside its coded blocks still gives the partly updated
    // picture, and says so.
    const size_t blocksAt = 16 + RTjpegBitmapBytes(64, 32);
    ASSERT_GT(frame.size(), blocksAt + 4 + 2);
    frame.resize(blocksAt + (frame.size() - 4 - blocksAt) / 2);
    const auto partial = display.decode(frame);
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->complete);

    // A new size gives a new black picture.
    const auto other = display.decode(emptyFrame(32, 16));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->width, 32);
    EXPECT_EQ(display.yuv.size(), 32u * 16u * 3u / 2u);
    EXPECT_EQ(other->pixels[0] | other->pixels[1] | other->pixels[2], 0);
}

// A reused pixel buffer gets only the macroblocks a delta frame codes
// converted again; it must always equal the whole decoded picture converted
// afresh, also after another writer filled the buffer (and said so) or the
// buffer was swapped for another.
TEST(DecodeRtjpegFrame, AReusedPictureEqualsTheWholePictureConvertedAfresh) {
    DisplayState display;
    RtjpegPicture shown;
    auto encoder = nwtest::makeEncoder(96, 48, 110, 2, 2);
    RTjpegBlockStore store;
    Yuv picture = nwtest::texturedPicture(96, 48, 5);
    std::vector<uint8_t> frame;
    auto decodeAndCheck = [&](const char *what) {
        RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
        RTjpegMakeDeltaFrame(*encoder, frame, store);
        ASSERT_TRUE(decodeRtjpegFrame(display.context, display.yuv, display.yuvWidth, display.yuvHeight,
                                      frame.data(), frame.size(), shown));
        Yuv state(96, 48);
        state.bytes = display.yuv;
        ASSERT_EQ(shown.pixels, bgrx(state)) << what;
    };
    decodeAndCheck("complete frame");
    decodeAndCheck("the same picture");  // past the encoder's full refresh
    decodeAndCheck("the same picture");
    for (int i = 0; i < 8; ++i) {
        // A few blocks change, in different macroblocks and rows.
        nwtest::paintLumaBlock(picture, (16 * i + 8) % 96, (8 * i) % 48, static_cast<uint8_t>(40 + 20 * i));
        picture.u()[(i * 13) % (48 * 48 / 4)] = static_cast<uint8_t>(200 - 9 * i);
        decodeAndCheck("delta frame");
        ASSERT_LT(nwtest::codedBlocks(frame, 96 * 48 * 3 / 128), 96 * 48 * 3 / 128);
    }
    std::fill(shown.pixels.begin(), shown.pixels.end(), uint8_t{7});
    forgetRtjpegPixels(display.context.get());
    nwtest::paintLumaBlock(picture, 40, 24, 222);
    decodeAndCheck("after another writer");
    std::vector<uint8_t> other(shown.pixels.size(), 3);
    shown.pixels.swap(other);
    nwtest::paintLumaBlock(picture, 0, 0, 11);
    decodeAndCheck("in another buffer");
}

TEST(DecodeRtjpegFrame, RefusedFramesGiveNoPicture) {
    DisplayState display;
    EXPECT_FALSE(display.decode({}));
    EXPECT_TRUE(display.context);  // set up on first use, converter chosen
    EXPECT_NE(CurrentYuvConverter(), nullptr);
    EXPECT_FALSE(display.decode(std::vector<uint8_t>(15, 0)));
    for (auto [w, h] : {std::pair{0, 16}, {16, 0}, {4001, 16}, {16, 4016}, {24, 16}, {4000, 17}}) {
        std::vector<uint8_t> f = emptyFrame(16, 16);
        f[6] = w & 0xFF, f[7] = w >> 8, f[8] = h & 0xFF, f[9] = h >> 8;
        EXPECT_FALSE(display.decode(f)) << w << "x" << h;
    }
}

// A header for w x h, a bitmap filled with `bitmap` and `blocks` DC-only
// blocks of two bytes each (DC 100, nothing after it), cut to `cut` bytes
// when given.
std::vector<uint8_t> handFrame(int w, int h, uint8_t bitmap, int blocks, size_t cut = SIZE_MAX) {
    std::vector<uint8_t> f(16, 0);
    f[6] = w & 0xFF, f[7] = w >> 8, f[8] = h & 0xFF, f[9] = h >> 8, f[12] = 100;
    f.insert(f.end(), static_cast<size_t>((w * h * 3 / 128 + 7) / 8), bitmap);
    for (int i = 0; i < blocks; ++i) f.insert(f.end(), {100, 0});
    if (cut < f.size()) f.resize(cut);
    return f;
}

// A new picture is only made for a frame that can hold what it announces:
// its header, its bitmap (one bit per block: 375,000 blocks, 46,875 bytes at
// 4000 x 4000) and two bytes for each block the bitmap codes.
TEST(DecodeRtjpegFrame, FramesThatCannotHoldTheirPictureAreRefusedBeforeAnyAllocation) {
    struct Case {
        const char *name;
        std::vector<uint8_t> frame;
        bool shown;
    };
    const Case cases[] = {
        {"header alone announcing 4000x4000", handFrame(4000, 4000, 0, 0, 16), false},
        {"4000x4000 cut inside the bitmap", handFrame(4000, 4000, 0xFF, 0, 16 + 46874), false},
        {"4000x4000 coding every block with no block data", handFrame(4000, 4000, 0, 0), false},
        {"16x16 coding six blocks with eleven bytes of them", handFrame(16, 16, 0xC0, 6, 16 + 1 + 11), false},
        {"16x16 coding six blocks of two bytes", handFrame(16, 16, 0xC0, 6), true},
        {"16x16 coding no block", handFrame(16, 16, 0xFF, 0), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DisplayState display;
        const auto shown = display.decode(c.frame);
        EXPECT_EQ(shown.has_value(), c.shown);
        if (!c.shown) {
            EXPECT_TRUE(display.yuv.empty());
            EXPECT_EQ(display.yuvWidth, 0);
        }
    }
    // On a picture already there, a frame cut short still updates what it holds.
    DisplayState display;
    ASSERT_TRUE(display.decode(handFrame(16, 16, 0xC0, 6)));
    const uint8_t first = display.yuv[0], last = display.yuv[15 * 16 + 15];
    std::vector<uint8_t> cut = handFrame(16, 16, 0xC0, 6, 16 + 1 + 4);
    cut[17] = 200;  // the first block turns light
    const auto partial = display.decode(cut);
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->complete);
    EXPECT_GT(display.yuv[0], first);            // the first luma block decoded anew
    EXPECT_EQ(display.yuv[15 * 16 + 15], last);  // the fourth kept as it was
    // One cut inside its bitmap has nothing to decode: refused, picture kept.
    const std::vector<uint8_t> kept = display.yuv;
    EXPECT_FALSE(display.decode(handFrame(16, 16, 0xC0, 6, 16)));
    EXPECT_EQ(display.yuv, kept);
}

TEST(DecodeRtjpegFrame, OwningPointerFormKeepsItsStateAcrossFrames) {
    RTjpegContext *context = nullptr;
    std::vector<uint8_t> yuv, pixels(3, 9);
    int yw = 0, yh = 0, width = 0, height = 0, bpp = 0;
    std::vector<uint8_t> frame = emptyFrame(32, 16);
    ASSERT_TRUE(
        decodeRtjpegFrame(context, yuv, yw, yh, frame.data(), frame.size(), pixels, &width, &height, &bpp));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(bpp, 4);
    EXPECT_EQ(pixels.size(), 32u * 16u * 4u);
    RTjpegContext *const first = context;
    frame[6] = 0;  // width 0
    EXPECT_FALSE(
        decodeRtjpegFrame(context, yuv, yw, yh, frame.data(), frame.size(), pixels, &width, &height, &bpp));
    EXPECT_EQ(context, first);
    RTjpegClose(context);
}

// Random and mutated frames: the decoder must stay inside its buffers (the
// sanitizers watch) and always give a picture of the announced size or none.
TEST(DecodeRtjpegFrame, SurvivesRandomInput) {
    std::mt19937 rng(0x5eed);
    auto encoder = nwtest::makeEncoder(48, 32, 80, 0, 0);
    RTjpegBlockStore store;
    Yuv picture = nwtest::texturedPicture(48, 32, 9);
    RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
    std::vector<uint8_t> valid;
    RTjpegMakeDeltaFrame(*encoder, valid, store);

    DisplayState display;
    for (int iteration = 0; iteration < 1500; ++iteration) {
        std::vector<uint8_t> f;
        switch (iteration % 3) {
        case 0: {  // the valid frame with bytes flipped and a random cut
            f = valid;
            const int flips = 1 + static_cast<int>(rng() % 8);
            for (int i = 0; i < flips; ++i)
                f[16 + rng() % (f.size() - 16)] ^= static_cast<uint8_t>(1 + rng() % 255);
            f.resize(rng() % (f.size() + 1));
            break;
        }
        case 1: {  // a plausible header over random bytes
            const int w = 16 * (1 + static_cast<int>(rng() % 4)), h = 16 * (1 + static_cast<int>(rng() % 3));
            f.resize(16 + rng() % 600);
            for (auto &b : f) b = static_cast<uint8_t>(rng());
            f[6] = static_cast<uint8_t>(w), f[7] = 0, f[8] = static_cast<uint8_t>(h), f[9] = 0;
            break;
        }
        default:  // anything at all
            f.resize(rng() % 64);
            for (auto &b : f) b = static_cast<uint8_t>(rng());
            break;
        }
        const auto shown = display.decode(f);
        if (shown) {
            ASSERT_EQ(shown->pixels.size(), static_cast<size_t>(shown->width) * shown->height * 4);
            ASSERT_EQ(display.yuv.size(), static_cast<size_t>(shown->width) * shown->height * 3 / 2);
        }
    }
}

}  // namespace
}  // namespace nw
