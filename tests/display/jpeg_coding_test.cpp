#include "display/jpeg_coding.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/thread_priority.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

// A picture with distinct colours in each quarter, smooth enough to survive
// JPEG coding within a small tolerance.
std::vector<uint8_t> quarters(int w, int h) {
    static const uint8_t colours[4][3] = {{200, 30, 40}, {20, 180, 60}, {30, 50, 210}, {240, 240, 20}};
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *c = colours[(y >= h / 2) * 2 + (x >= w / 2)];
            for (int k = 0; k < 3; ++k) px[(static_cast<size_t>(y) * w + x) * 3 + k] = c[k];
        }
    return px;
}

std::string compress(const uint8_t *px, int w, int h, int pixelFormat, int subsamp) {
    tjhandle t = tjInitCompress();
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(t, px, w, 0, h, pixelFormat, &buf, &size, subsamp, 90, 0), 0);
    std::string out(reinterpret_cast<char *>(buf), size);
    tjFree(buf);
    tjDestroy(t);
    return out;
}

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
    size_t sof = f.find("\xFF\xC0", 0, 2);
    ASSERT_NE(sof, std::string::npos);
    ASSERT_GT(f.size(), sof + 19);
    EXPECT_EQ(uint8_t(f[sof + 9]), 3);      // components
    EXPECT_EQ(uint8_t(f[sof + 11]), 0x21);  // Y
    EXPECT_EQ(uint8_t(f[sof + 14]), 0x11);  // Cb
    EXPECT_EQ(uint8_t(f[sof + 17]), 0x11);  // Cr
}

TEST(JpegCoding, GreyPictureDecodesToEqualBytes) {
    const int w = 16, h = 16;
    std::vector<uint8_t> grey(w * h);
    for (int i = 0; i < w * h; ++i) grey[i] = static_cast<uint8_t>(i % w * 16);
    std::string jpeg = compress(grey.data(), w, h, TJPF_GRAY, TJSAMP_GRAY);
    int dw = 0, dh = 0, bpp = -7;
    PictureBuffer px = decodeJpegFrame(nullptr, bytes(jpeg), jpeg.size(), &dw, &dh, &bpp, nullptr, 0, false);
    ASSERT_TRUE(px);
    EXPECT_EQ(bpp, -7);  // left untouched
    for (int i = 0; i < w * h; ++i) {
        ASSERT_EQ(px[i * 3], px[i * 3 + 1]);
        ASSERT_EQ(px[i * 3], px[i * 3 + 2]);
        EXPECT_NEAR(px[i * 3], grey[i], 8);
    }
}

TEST(JpegCoding, DamagedOrOversizedPicturesGiveNoPicture) {
    auto src = quarters(64, 64);
    std::string good = compress(src.data(), 64, 64, TJPF_RGB, TJSAMP_420);
    std::vector<uint8_t> wide(static_cast<size_t>(kMaxJpegSide + 1) * 8 * 3, 128);
    std::string oversized = compress(wide.data(), kMaxJpegSide + 1, 8, TJPF_RGB, TJSAMP_420);
    std::vector<uint8_t> edge(static_cast<size_t>(kMaxJpegSide) * 8 * 3, 128);
    std::string largest = compress(edge.data(), kMaxJpegSide, 8, TJPF_RGB, TJSAMP_420);

    struct Case {
        const char *name;
        std::string data;
        bool decodes;
    };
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
    testing::internal::CaptureStdout();
    int result = writeJpegFile(src.data(), 8, 8, "no/such/folder/x.jpg", 95);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, "ijlInit() failed - No such file or directory\n");
    EXPECT_EQ(writeJpegFile(nullptr, 8, 8, "x.jpg", 95), 1);
}

}  // namespace
}  // namespace nw
