/*
 * Round trips of synthetic pictures check the JPEG writer and decoders. Each picture is built in
 * memory, coded either by the writer under test or directly by TurboJPEG through compress(), then
 * decoded and compared within a tolerance, because the coding is lossy. Going around the writer
 * lets the decoder tests use grey, damaged or oversized input. Tests that write files create a
 * ScratchDir before they use bare file names.
 */
#include "display/jpeg_coding.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "display/thread_priority.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

// A picture with distinct colours in each quarter, smooth enough to survive
// JPEG coding within a small tolerance.
std::vector<uint8_t> quarters(int w, int h) {
    // Red first, in the order top left, top right, bottom left, bottom right, which is the order
    // the index in the loop counts in.
    static const uint8_t colours[4][3] = {{200, 30, 40}, {20, 180, 60}, {30, 50, 210}, {240, 240, 20}};
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The row half counts 2 and the column half 1. In a 64 x 48 picture, pixel (40, 10)
            // gives 0 * 2 + 1 = 1, the green of the top right.
            const uint8_t *c = colours[(y >= h / 2) * 2 + (x >= w / 2)];
            for (int k = 0; k < 3; ++k) px[(static_cast<size_t>(y) * w + x) * 3 + k] = c[k];
        }
    return px;
}

// Codes tightly packed pixels with TurboJPEG at quality 90 and returns the JPEG bytes. The
// caller's pixel format decides how many bytes a row takes: w for grey, w * 3 for RGB.
std::string compress(const uint8_t *px, int w, int h, int pixelFormat, int subsamp) {
    tjhandle t = tjInitCompress();
    // A null buffer lets TurboJPEG allocate the output itself, so it has to go back through
    // tjFree, and only after the string has copied it.
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    // The check is EXPECT because gtest's ASSERT macros return without a value and so don't
    // compile in a function that returns a string.
    EXPECT_EQ(tjCompress2(t, px, w, 0, h, pixelFormat, &buf, &size, subsamp, 90, 0), 0);
    std::string out(reinterpret_cast<char *>(buf), size);
    tjFree(buf);
    tjDestroy(t);
    return out;
}

// The pointer borrows the string's storage, so the string must outlive each use of it and stay
// unchanged meanwhile.
const uint8_t *bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

// Largest difference of one pixel of a decoded picture from an expected colour.
int pixelError(const uint8_t *px, int w, int x, int y, const uint8_t *want) {
    int worst = 0;
    for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(int(px[(static_cast<size_t>(y) * w + x) * 3 + k]) - want[k]));
    return worst;
}

TEST(JpegCoding, WrittenFileDecodesBackInBothByteOrders) {
    nwtest::ScratchDir dir;
    const int w = 64, h = 48;
    auto src = quarters(w, h);
    ASSERT_EQ(writeJpegFile(src.data(), w, h, "pic.jpg", 95), 0);
    std::string file = nwtest::ReadFileBytes("pic.jpg");
    ASSERT_FALSE(file.empty());

    // Both passes decode the same file bytes, so a difference between them can come only from the
    // requested byte order.
    for (bool blueFirst : {false, true}) {
        int dw = 0, dh = 0, channels = 0;
        PictureBuffer px = decodeJpegImage(bytes(file), file.size(), &dw, &dh, &channels, blueFirst);
        ASSERT_TRUE(px);
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        EXPECT_EQ(channels, 3);
        // Sample the middle of each quarter, away from the colour edges.
        for (int qy : {h / 4, 3 * h / 4})
            for (int qx : {w / 4, 3 * w / 4}) {
                const uint8_t *c = &src[(static_cast<size_t>(qy) * w + qx) * 3];
                uint8_t want[3] = {c[0], c[1], c[2]};
                // The source is red first, so the expected colour is turned round for a blue-first
                // decode: {200, 30, 40} becomes {40, 30, 200}.
                if (blueFirst) std::swap(want[0], want[2]);
                EXPECT_LE(pixelError(px.get(), w, qx, qy, want), 6) << qx << "," << qy << " " << blueFirst;
            }
    }
}

// The written file carries YCbCr with chroma halved horizontally only: the
// frame header gives luma sampling 2x1 and chroma 1x1.
TEST(JpegCoding, WrittenFileSamplesChromaTwoToOneHorizontally) {
    nwtest::ScratchDir dir;
    auto src = quarters(32, 16);
    ASSERT_EQ(writeJpegFile(src.data(), 32, 16, "s.jpg", 50), 0);
    std::string f = nwtest::ReadFileBytes("s.jpg");
    // The explicit length of 2 makes this a search for two raw bytes, the marker of a baseline
    // frame header.
    size_t sof = f.find("\xFF\xC0", 0, 2);
    ASSERT_NE(sof, std::string::npos);
    // Guards the fixed offsets below. After the marker come length, precision, height and width,
    // so the component count is at +9, followed by three bytes per component with the sampling in
    // the middle: +11, +14, +17.
    ASSERT_GT(f.size(), sof + 19);
    EXPECT_EQ(uint8_t(f[sof + 9]), 3);      // components
    // The high four bits are the horizontal factor and the low four the vertical one, so 0x21
    // means 2 across and 1 down.
    EXPECT_EQ(uint8_t(f[sof + 11]), 0x21);  // Y
    EXPECT_EQ(uint8_t(f[sof + 14]), 0x11);  // Cb
    EXPECT_EQ(uint8_t(f[sof + 17]), 0x11);  // Cr
}

TEST(JpegCoding, GreyPictureDecodesToEqualBytes) {
    const int w = 16, h = 16;
    std::vector<uint8_t> grey(w * h);
    // A ramp across each row in steps of 16: column 0 is 0 and column 15 is 240, so the values fit
    // a byte without wrapping.
    for (int i = 0; i < w * h; ++i) grey[i] = static_cast<uint8_t>(i % w * 16);
    std::string jpeg = compress(grey.data(), w, h, TJPF_GRAY, TJSAMP_GRAY);
    // The odd start value of bpp shows whether the decoder wrote to it.
    int dw = 0, dh = 0, bpp = -7;
    PictureBuffer px = decodeJpegFrame(nullptr, bytes(jpeg), jpeg.size(), &dw, &dh, &bpp, nullptr, 0, false);
    ASSERT_TRUE(px);
    EXPECT_EQ(bpp, -7);  // left untouched
    for (int i = 0; i < w * h; ++i) {
        // Equality is exact here because a grey JPEG has no chroma that could pull the channels
        // apart. Only the level itself may drift, by up to 8.
        ASSERT_EQ(px[i * 3], px[i * 3 + 1]);
        ASSERT_EQ(px[i * 3], px[i * 3 + 2]);
        EXPECT_NEAR(px[i * 3], grey[i], 8);
    }
}

// Runs each input through three decoding functions, which must agree on whether it is a picture.
// Each case also checks that the thread's nice value is back where it started, on success and on
// failure alike.
TEST(JpegCoding, DamagedOrOversizedPicturesGiveNoPicture) {
    auto src = quarters(64, 64);
    std::string good = compress(src.data(), 64, 64, TJPF_RGB, TJSAMP_420);
    // Only the width passes the limit. Eight rows keep the picture small, and the next one,
    // exactly at the limit, must still decode.
    std::vector<uint8_t> wide(static_cast<size_t>(kMaxJpegSide + 1) * 8 * 3, 128);
    std::string oversized = compress(wide.data(), kMaxJpegSide + 1, 8, TJPF_RGB, TJSAMP_420);
    std::vector<uint8_t> edge(static_cast<size_t>(kMaxJpegSide) * 8 * 3, 128);
    std::string largest = compress(edge.data(), kMaxJpegSide, 8, TJPF_RGB, TJSAMP_420);

    struct Case {
        const char *name;
        std::string data;
        bool decodes;
    };
    // The order matters: good pictures follow bad ones, so anything a failed decode leaves behind
    // would show in the next case. The picture cut to two thirds has to be refused as a whole, not
    // returned partly filled.
    const Case cases[] = {
        {"whole", good, true},
        {"truncated", good.substr(0, good.size() * 2 / 3), false},
        {"header only", good.substr(0, 200), false},
        {"not a jpeg", std::string(100, 'x'), false},
        {"empty", std::string(), false},
        {"4001 wide", oversized, false},
        {"4000 wide", largest, true},
        {"truncated again", good.substr(0, good.size() / 2), false},
        {"whole after a failure", good, true},
    };
    // Read once before the loop, so a priority left changed by one case also fails the cases after
    // it.
    const int before = currentThreadNice();
    for (const Case &c : cases) {
        int w = -1, h = -1, bpp = 0, ch = 0;
        PictureBuffer frame =
            decodeJpegFrame(nullptr, bytes(c.data), c.data.size(), &w, &h, &bpp, nullptr, 0, false);
        PictureBuffer image = decodeJpegImage(bytes(c.data), c.data.size(), &w, &h, &ch, true);
        std::vector<uint8_t> reused;
        bool into = decodeJpegInto(bytes(c.data), c.data.size(), reused, &w, &h, false);
        EXPECT_EQ(bool(frame), c.decodes) << c.name;
        EXPECT_EQ(bool(image), c.decodes) << c.name;
        EXPECT_EQ(into, c.decodes) << c.name;
        EXPECT_EQ(currentThreadNice(), before) << c.name;
    }
}

TEST(JpegCoding, WriteIntoMissingFolderFailsWithTheErrorText) {
    nwtest::ScratchDir dir;
    auto src = quarters(8, 8);
    // The capture has to start before the call and end before the checks, so that only the
    // writer's own output is compared.
    testing::internal::CaptureStdout();
    int result = writeJpegFile(src.data(), 8, 8, "no/such/folder/x.jpg", 95);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "ijlInit() failed - No such file or directory\n");
    // A null picture gives the same result code. The capture has ended, so only the code is
    // checked.
    EXPECT_EQ(writeJpegFile(nullptr, 8, 8, "x.jpg", 95), 1);
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// A camera-like scene: smooth gradients, a soft ring and a little texture.
std::vector<uint8_t> scene(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    // A fixed seed gives the same texture on every run, which keeps the measured tolerances
    // repeatable.
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition. The noise is taken from bit 16
            // upwards because the low bits of such a generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 7);
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            const int ring = static_cast<int>(60.0 * (1.0 + std::sin(std::sqrt(dx * dx + dy * dy) / 6.0)));
            uint8_t *p = &px[(static_cast<size_t>(y) * w + x) * 3];
            // The ring term runs from 0 to 120, so red reaches at most 199 + 7 + 40 = 246 and the
            // cap is not reached.
            p[0] = static_cast<uint8_t>(std::min(255, x * 200 / w + noise + ring / 3));
            p[1] = static_cast<uint8_t>(std::min(255, y * 200 / h + noise));
            p[2] = static_cast<uint8_t>(std::min(255, 40 + ring + noise));
        }
    return px;
}

// The full decode scaled down by averaging each divisor x divisor block (the
// blocks of the last row and column as far as the picture goes).
std::vector<uint8_t> boxReduced(const std::vector<uint8_t> &bgrx, int w, int h, int divisor) {
    // Sizes round up so that a partial block still gives a pixel: 101 x 75 by 8 is 13 x 10.
    const int rw = (w + divisor - 1) / divisor, rh = (h + divisor - 1) / divisor;
    std::vector<uint8_t> out(static_cast<size_t>(rw) * rh * 4);
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x)
            for (int k = 0; k < 3; ++k) {
                int sum = 0, n = 0;
                for (int sy = y * divisor; sy < std::min(h, (y + 1) * divisor); ++sy)
                    for (int sx = x * divisor; sx < std::min(w, (x + 1) * divisor); ++sx, ++n)
                        sum += bgrx[(static_cast<size_t>(sy) * w + sx) * 4 + k];
                // Adding n / 2 rounds to nearest, and n counts just the pixels inside the picture.
                // For width 101 and divisor 8 the last block covers columns 96 to 100, five pixels
                // a row. The fourth byte stays 0 and is not compared.
                out[(static_cast<size_t>(y) * rw + x) * 4 + k] = static_cast<uint8_t>((sum + n / 2) / n);
            }
    return out;
}

// Decoding reduced in the DCT domain gives nearly what decoding whole and
// averaging down gives. Tolerance: no channel off by more than 16 anywhere,
// and a mean difference below 1 (measured: at most 5 inside the picture; up
// to 13 in the last, partial blocks of an odd size, which the codec pads by
// repeating the edge where the box average has fewer pixels; means near 0.5).
TEST(JpegCoding, ReducedDecodeMatchesTheWholeDecodeScaledDown) {
    for (auto [w, h, subsamp] :
         {std::tuple{176, 120, TJSAMP_420}, {101, 75, TJSAMP_420}, {96, 64, TJSAMP_444}}) {
        const std::vector<uint8_t> rgb = scene(w, h);
        const std::string jpeg = compress(rgb.data(), w, h, TJPF_RGB, subsamp);
        std::vector<uint8_t> whole(static_cast<size_t>(w) * h * 4);
        tjhandle t = tjInitDecompress();
        // The reference comes straight from TurboJPEG in the blue-first, four-byte layout that the
        // reduced decode is asked for below.
        ASSERT_EQ(tjDecompress2(t, bytes(jpeg), jpeg.size(), whole.data(), w, 0, h, TJPF_BGRX, 0), 0);
        tjDestroy(t);
        for (int divisor : {1, 2, 4, 8}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " / " + std::to_string(divisor));
            std::vector<uint8_t> reduced;
            int pitch = 0;
            // The decoder calls this once the reduced size is known and writes its rows at the
            // returned address, *p bytes apart. The eight spare bytes would expose code that
            // assumes packed rows: 88 pixels give a pitch of 360, not 352.
            auto target = [&](int rw, int rh, int *p) {
                pitch = rw * 4 + 8;  // rows farther apart than the pixels need
                reduced.assign(static_cast<size_t>(pitch) * rh, 0);
                *p = pitch;
                return reduced.data();
            };
            int rw = 0, rh = 0, fw = 0, fh = 0;
            ASSERT_TRUE(decodeJpegReducedToRows(
                bytes(jpeg), jpeg.size(), 4, true, [&](int, int) { return divisor; }, target, &rw, &rh, &fw,
                &fh));
            EXPECT_EQ(fw, w);
            EXPECT_EQ(fh, h);
            ASSERT_EQ(rw, (w + divisor - 1) / divisor);
            ASSERT_EQ(rh, (h + divisor - 1) / divisor);
            const std::vector<uint8_t> expected = boxReduced(whole, w, h, divisor);
            int worst = 0;
            double sum = 0;
            for (int y = 0; y < rh; ++y)
                for (int x = 0; x < rw; ++x)
                    for (int k = 0; k < 3; ++k) {
                        // The two buffers have different row steps: pitch bytes in the decoded
                        // one, rw * 4 in the packed reference.
                        const int diff = std::abs(reduced[static_cast<size_t>(y) * pitch + x * 4 + k] -
                                                  expected[(static_cast<size_t>(y) * rw + x) * 4 + k]);
                        worst = std::max(worst, diff);
                        sum += diff;
                    }
            if (divisor == 1) {
                EXPECT_EQ(worst, 0);  // undivided: the plain decode
            }
            EXPECT_LE(worst, 16);
            EXPECT_LT(sum / (rw * rh * 3), 1.0);
        }
    }
}

// The reduced size, rounded up, must reach the wanted size in both directions. 704 x 480 halves to
// 352 x 240, which covers 352 x 240 but not 353 x 240, so the latter gets 1. For 101 x 75 over 51
// x 38, rounding up makes 2 just enough.
TEST(JpegCoding, TheDivisorIsTheLargestWhoseReducedPictureStillCovers) {
    struct Case {
        int w, h, coverW, coverH, divisor;
    };
    // Two cases fall back to 1: a wanted size of 0 x 0, and one larger than the picture itself.
    const Case cases[] = {
        {704, 480, 704, 480, 1}, {704, 480, 352, 240, 2}, {704, 480, 353, 240, 1}, {704, 480, 254, 190, 2},
        {704, 480, 176, 120, 4}, {704, 480, 88, 60, 8},   {704, 480, 1, 1, 8},     {704, 480, 0, 0, 1},
        {101, 75, 51, 38, 2},    {101, 75, 26, 19, 4},    {101, 75, 13, 10, 8},    {1920, 1080, 960, 540, 2},
        {704, 480, 960, 720, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JpegDivisorToCover(c.w, c.h, c.coverW, c.coverH), c.divisor)
            << c.w << "x" << c.h << " over " << c.coverW << "x" << c.coverH;
}

}  // namespace
}  // namespace nw
