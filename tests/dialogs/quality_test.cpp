// The picture-format window: the resolution table, the decimation of the
// sample, the coded size against libjpeg-turbo's own coding, the sample's
// depths and row orders, and the window opened from the default skin.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QImage>
#include <cstring>
#include <fstream>

#include "dialog_fixtures.h"
#include "dialogs/quality_dialog.h"
#include "dialogs/quality_preview.h"
#include "dialogs/quality_sample.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_text.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;

// A sample whose pixel (x, y) is blue x % 256, green y % 256, red (x + y) % 256.
std::vector<uint8_t> PatternSample() {
    // Rows are packed without padding, three bytes a pixel and top row first, which is the layout
    // DecimateSample and RenderQualityPreview are given in the tests below.
    std::vector<uint8_t> s(kSampleBytes);
    for (int y = 0; y < kSampleHeight; ++y)
        for (int x = 0; x < kSampleWidth; ++x) {
            uint8_t *p = &s[(static_cast<size_t>(y) * kSampleWidth + x) * 3];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            // Each channel depends on the position in its own way, so a wrong column, a wrong row
            // or swapped channels show up as a wrong byte. The casts wrap at 256: pixel (154, 132)
            // holds blue 154, green 132 and red 286 - 256 = 30.
            p[2] = static_cast<uint8_t>(x + y);
        }
    return s;
}

TEST(QualityPreview, ResolutionLines) {
    // Text, divisor across and divisor down, in the order of the table. 640 / 2 = 320 and 480 / 4
    // = 120 give "320X120" for the pair 2, 4. The position in this array is also the line number
    // that ResolutionLineFor must return.
    const std::tuple<const char *, int, int> expected[] = {
        {"640X480", 1, 1}, {"640X240", 1, 2}, {"320X240", 2, 2}, {"320X120", 2, 4}, {"160X120", 4, 4}};
    for (int i = 0; i < kResolutionLines; ++i) {
        EXPECT_STREQ(kResolutions[i].text, std::get<0>(expected[i]));
        EXPECT_EQ(ResolutionLineFor(std::get<1>(expected[i]), std::get<2>(expected[i])), i);
    }
    // A pair that no line has gives -1 and not the nearest line; the window test below relies on
    // this for its 4 by 1 case.
    EXPECT_EQ(ResolutionLineFor(4, 1), -1);
    // The divisor down goes into the high four bits and the divisor across into the low four, so 2
    // across and 4 down make 0x42 and not 0x24.
    EXPECT_EQ(VqualByte(2, 4), 0x42);
    // A KB is 1000 bytes here: 12345 / 1000 rounds to 12.3, where dividing by 1024 would give
    // 12.1. The newline is part of the text.
    EXPECT_EQ(QualitySizeText(12345), "12.3 KB\n");
    EXPECT_EQ(QualitySizeText(0), "0.0 KB\n");
    EXPECT_EQ(QualitySizeText(999), "1.0 KB\n");
}

TEST(QualityPreview, DecimationTakesEveryHthColumnAndVthRowRedFirst) {
    const std::vector<uint8_t> sample = PatternSample();
    const RgbPicture p = DecimateSample(sample, 2, 4);  // "320X120"
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 120);
    // The points take in the first pixel, a single step in each direction, the last pixel and one
    // from the middle, so a wrong stride or a swapped divisor can't pass by chance.
    for (auto [c, r] :
         {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{319, 119}, std::pair{77, 33}}) {
        const uint8_t *px = &p.pixels[(static_cast<size_t>(r) * 320 + c) * 3];
        // Output pixel (c, r) must be the sample's pixel (2c, 4r), taken as it is without
        // averaging. For (77, 33) that is (154, 132), so red 30, green 132 and blue 154; for (319,
        // 119) it is (638, 476), so red 90, green 220 and blue 126.
        const int x = c * 2, y = r * 4;
        EXPECT_EQ(px[0], static_cast<uint8_t>(x + y)) << c << "," << r;  // red
        EXPECT_EQ(px[1], static_cast<uint8_t>(y));
        EXPECT_EQ(px[2], static_cast<uint8_t>(x));  // blue
    }
    // A sample of the wrong length and a divisor of zero both give an empty picture, so callers
    // can test for empty pixels instead of catching an error.
    EXPECT_TRUE(DecimateSample(std::vector<uint8_t>(100), 1, 1).pixels.empty());
    EXPECT_TRUE(DecimateSample(sample, 0, 1).pixels.empty());
}

TEST(QualityPreview, TheSizeIsLibjpegTurbosCodingOfTheDecimatedSample) {
    const std::vector<uint8_t> sample = PatternSample();
    for (auto [h, v, q] :
         {std::tuple{1, 1, 75}, std::tuple{2, 4, 30}, std::tuple{4, 4, 100}, std::tuple{1, 2, 1}}) {
        const QualityPreview preview = RenderQualityPreview(sample, h, v, q);
        // The oracle: the decimated picture coded straight through turbojpeg
        // the way the program writes its JPEG files (chroma halved across).
        const RgbPicture d = DecimateSample(sample, h, v);
        tjhandle t = tjInitCompress();
        // A null buffer with size 0 makes turbojpeg allocate the output itself, which is why it is
        // released with tjFree and not with free or delete.
        unsigned char *jpeg = nullptr;
        unsigned long size = 0;
        // The 0 after the width is the pitch and means tightly packed rows, as DecimateSample
        // makes them. TJPF_RGB matches its red-first order.
        ASSERT_EQ(
            tjCompress2(t, d.pixels.data(), d.width, 0, d.height, TJPF_RGB, &jpeg, &size, TJSAMP_422, q, 0),
            0);
        // The comparison is byte for byte, so a change of subsampling, flags or pixel order in the
        // preview fails here even when the pictures look alike.
        EXPECT_EQ(preview.jpeg, Bytes(jpeg, jpeg + size)) << h << " " << v << " " << q;
        tjFree(jpeg);
        tjDestroy(t);
    }
    // Quality 0 is coded as 1.
    EXPECT_EQ(RenderQualityPreview(sample, 4, 4, 0).jpeg, RenderQualityPreview(sample, 4, 4, 1).jpeg);
}

// A BMP file written by hand: bottom-up rows (or top-down with a negative
// height), 1, 4, 8, 24 or 32 bits per pixel, with a palette below 16 bits.
void WriteBmp(const std::string &path, int width, int height, int bits, bool topDown,
              const std::function<uint32_t(int x, int y)> &rgbAt) {
    std::vector<uint32_t> palette;
    // Returns the palette position of a colour and adds it when it is new, so positions follow the
    // order of first appearance. The caller must keep to 2^bits colours: at 1 bit a third colour
    // would get index 2, and its bit would land in the neighbouring pixel.
    auto index = [&](uint32_t rgb) {
        for (size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == rgb) return static_cast<int>(i);
        palette.push_back(rgb);
        return static_cast<int>(palette.size() - 1);
    };
    if (bits <= 8)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) index(rgbAt(x, y));
    // The table is always written at its full length for the depth, 2, 16 or 256 entries, however
    // few colours the picture uses. At 24 and 32 bits there is none.
    const size_t colours = bits <= 8 ? (size_t{1} << bits) : 0;
    // BMP rows are padded to a multiple of four bytes. Five pixels at 24 bits are 120 bits, (120 +
    // 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    std::vector<uint8_t> rows(stride * height);
    for (int y = 0; y < height; ++y) {
        // Only the place of the row in the buffer depends on the order: bottom-up, picture row 0
        // goes last, at height - 1.
        uint8_t *row = &rows[stride * (topDown ? y : height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgbAt(x, y);
            if (bits == 24 || bits == 32) {
                uint8_t *p = row + static_cast<size_t>(x) * bits / 8;
                p[0] = c & 0xFF;
                p[1] = (c >> 8) & 0xFF;
                p[2] = (c >> 16) & 0xFF;
                if (bits == 32) p[3] = 0;
            } else {
                const int i = index(c);
                const int bitPos = x * bits;
                // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 1 has
                // bitPos 4, so byte 0 with a shift of 8 - 4 - 4 = 0, the low half. The OR works
                // because the rows start out zeroed.
                row[bitPos / 8] |= static_cast<uint8_t>(i << (8 - bits - bitPos % 8));
            }
        }
    }
    // Appends the low n bytes of v, lowest first, so the file comes out the same whatever the byte
    // order of the machine.
    auto le = [](std::vector<uint8_t> &b, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    std::vector<uint8_t> f;
    // The pixels start after the 14-byte file header, the 40-byte info header and four bytes for
    // each palette entry: 54 at 24 bits, 54 + 1024 = 1078 at 8 bits.
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(colours * 4);
    f.push_back('B');
    f.push_back('M');
    le(f, offset + static_cast<uint32_t>(rows.size()), 4);
    le(f, 0, 4);
    le(f, offset, 4);
    le(f, 40, 4);
    le(f, static_cast<uint32_t>(width), 4);
    // A negative height marks the rows as top-down. The cast keeps its two's complement bits,
    // which is how the field is stored.
    le(f, static_cast<uint32_t>(topDown ? -height : height), 4);
    le(f, 1, 2);
    le(f, static_cast<uint32_t>(bits), 2);
    le(f, 0, 4);
    le(f, static_cast<uint32_t>(rows.size()), 4);
    le(f, 2835, 4);
    le(f, 2835, 4);
    le(f, static_cast<uint32_t>(colours), 4);
    le(f, 0, 4);
    // A colour 0xRRGGBB written lowest byte first becomes blue, green, red, zero, the order of a
    // BMP palette entry. Entries beyond the colours in use are black.
    for (size_t i = 0; i < colours; ++i) le(f, i < palette.size() ? palette[i] : 0, 4);
    f.insert(f.end(), rows.begin(), rows.end());
    // The stream is a temporary and closes at the end of this statement, so the whole file is on
    // disk before a test loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(f.data()), f.size());
}

// Top row white, left column red (0xRRGGBB), the rest blue.
uint32_t Marked(int x, int y) { return y == 0 ? 0xFFFFFF : x == 0 ? 0xFF0000 : 0x0000FF; }

TEST(QualitySample, EveryDepthAndRowOrderIsReadTopRowFirst) {
    nwtest::ScratchDir dir;
    for (int bits : {1, 4, 8, 24, 32}) {
        for (bool topDown : {false, true}) {
            if (bits == 1 && topDown) continue;
            // Marked has three colours and one bit can index only two, so the 1-bit picture is
            // white on top and black below.
            const auto colours = bits == 1 ? [](int, int y) -> uint32_t { return y == 0 ? 0xFFFFFF : 0; }
                                           : Marked;
            WriteBmp("sample.bmp", 640, 480, bits, topDown, colours);
            const QualitySample s = LoadQualitySample("sample.bmp");
            ASSERT_FALSE(s.problem) << bits << " " << s.problem->text;
            ASSERT_EQ(s.bgr.size(), kSampleBytes);
            auto at = [&](int x, int y) {
                const uint8_t *p = &s.bgr[(static_cast<size_t>(y) * 640 + x) * 3];
                // Puts the blue, green, red bytes back together as 0xRRGGBB, to compare with what
                // the picture function returned.
                return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
            };
            // Three points tell the mistakes apart: a picture read upside down isn't white at (5,
            // 0), swapped red and blue turn (0, 1) blue, and (7, 479) reaches the last row.
            EXPECT_EQ(at(5, 0), 0xFFFFFFu) << bits << " " << topDown;
            EXPECT_EQ(at(0, 1), bits == 1 ? 0u : 0xFF0000u) << bits << " " << topDown;
            EXPECT_EQ(at(7, 479), bits == 1 ? 0u : 0x0000FFu) << bits << " " << topDown;
        }
    }
}

TEST(QualitySample, MissingAndMisSizedSamplesSayWhy) {
    nwtest::ScratchDir dir;
    QualitySample s = LoadQualitySample("sample.bmp");
    ASSERT_TRUE(s.problem);
    EXPECT_EQ(s.problem->text, "sample.bmp not found");
    EXPECT_TRUE(s.bgr.empty());
    // A picture that can be read but has the wrong size gets a message of its own, with the size
    // it needs.
    WriteBmp("sample.bmp", 320, 240, 24, false, Marked);
    s = LoadQualitySample("sample.bmp");
    ASSERT_TRUE(s.problem);
    EXPECT_EQ(s.problem->text, "sample.bmp must be 640X480");
    // The first two letters are those of a BMP but no header follows. Such a file is reported with
    // the same text as a missing one.
    nwtest::WriteFileBytes("sample.bmp", "BM not a picture");
    s = LoadQualitySample("sample.bmp");
    ASSERT_TRUE(s.problem);
    EXPECT_EQ(s.problem->text, "sample.bmp not found");
}

class QualityWindow : public nwtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        d.hDivisor = 2;
        d.vDivisor = 2;
        d.jpegQual = 40;
        d.serverVersion = 4005012;
        host.panes[1] = &d;
    }
    nwtest::DvrDisplay dvr;
    // Refers to the display inside dvr and so must stay declared after it, because members are
    // initialised in the order of declaration.
    CameraDisplay &d = *dvr.display;
};

TEST_F(QualityWindow, OpensFromItsSkinWithAPreviewAndSendsOnOk) {
    CImageResolutionDlg window(nullptr, host, &prompts);
    window.ShowQuality(1);
    ASSERT_TRUE(window.isVisible());
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(window.hasSample());
    CSkinDialogCombo *list = window.FindList("LIST_RESOLUTION");
    CSkinDialogProgress *bar = window.FindProgress("PROGRESS_QUAL");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(list->GetCount(), 5);
    EXPECT_EQ(list->GetCurSel(), 2);  // 320X240
    EXPECT_EQ(bar->value(), 40);
    EXPECT_EQ(window.preview().size(), QSize(320, 240));
    // The expected sizes are worked out from the sample the window itself uses, so a new picture
    // in the skin doesn't break the test.
    const QualitySample sample = LoadQualitySample();
    EXPECT_EQ(window.previewBytes(), RenderQualityPreview(sample.bgr, 2, 2, 40).jpeg.size());
    EXPECT_EQ(window.FindText("LABEL_SIZE")->text().toStdString(), QualitySizeText(window.previewBytes()));
    EXPECT_FALSE(std::filesystem::exists("__tmp.jpg"));

    // The selection and the bar are set from code and the handlers called directly, in place of
    // the user's own actions.
    list->SetCurSel(3);  // 320X120
    window.OnListSelChange("LIST_RESOLUTION");
    EXPECT_EQ(window.preview().size(), QSize(320, 120));
    bar->SetValue(50);
    window.OnProgressChanged("PROGRESS_QUAL");
    EXPECT_EQ(window.previewBytes(), RenderQualityPreview(sample.bgr, 2, 4, 50).jpeg.size());
    nwtest::ClickControl(*window.FindButton("BUTTON_OK"));
    EXPECT_FALSE(window.isVisible());
    // The two bytes are the divisors, 4 down and 2 across as 0x42, and the quality 50 as set on
    // the bar.
    EXPECT_EQ(dvr.Sent(), nwtest::PacketBytes('C', 9.0, {0x42, 50}));
}

TEST_F(QualityWindow, CloseAsksOnlyAfterAChange) {
    CImageResolutionDlg window(nullptr, host, &prompts);
    window.ShowQuality(1);
    CSkinDialogProgress *bar = window.FindProgress("PROGRESS_QUAL");
    bar->SetValue(70);
    bar->SetValue(40);  // changed and changed back
    window.OnButtonClicked("BUTTON_CLOSE");
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_FALSE(window.isVisible());
    // Divisors no line has: the line stays, and closing sees a change.
    d.hDivisor = 4;
    d.vDivisor = 1;
    window.ShowQuality(1);
    EXPECT_EQ(window.FindList("LIST_RESOLUTION")->GetCurSel(), 2);
    // The answers serve the two closings in turn: Cancel keeps the window open, and No closes it
    // without sending.
    prompts.answers = {DialogPrompts::Answer::Cancel, DialogPrompts::Answer::No};
    window.OnButtonClicked("BUTTON_CLOSE");
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].caption, "Save Changes?");
    EXPECT_TRUE(window.isVisible());
    window.OnButtonClicked("BUTTON_CLOSE");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(dvr.Sent().empty());
    // A pane without a display opens nothing.
    window.ShowQuality(6);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QualityWindow, AMissingSampleIsReportedAndTheWindowOpensWithoutAPreview) {
    // remove takes away a link itself and not what it points to, and it throws on a folder that
    // still has files in it.
    std::filesystem::remove(scratch.path() / "skin");
    std::filesystem::create_directories(scratch.path() / "skin" / "resolution");
    // Copies the skin of this window without its sample, so a missing picture is the only thing
    // that differs from the test above.
    for (const auto &e : std::filesystem::directory_iterator(nwtest::RunFolder() / "skin" / "resolution"))
        if (e.path().filename() != "sample.bmp")
            std::filesystem::copy(e.path(), scratch.path() / "skin" / "resolution" / e.path().filename(),
                                  std::filesystem::copy_options::recursive);
    CImageResolutionDlg window(nullptr, host, &prompts);
    window.ShowQuality(1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "sample.bmp not found");
    EXPECT_TRUE(boxes.endStatuses().empty());  // the program goes on
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.hasSample());
    EXPECT_TRUE(window.preview().isNull());
    EXPECT_EQ(window.FindText("LABEL_SIZE")->text().toStdString(), "0.0 KB\n");
    nwtest::ClickControl(*window.FindButton("BUTTON_OK"));
    // OK still sends the settings without a preview: 2 down and 2 across as 0x22, then quality 40.
    EXPECT_EQ(dvr.Sent(), nwtest::PacketBytes('C', 9.0, {0x22, 40}));
}

}  // namespace
}  // namespace nw
