// Snapshots of RTjpeg pictures: converted from the display's YUV picture,
// half-height pictures doubled, the time caption in a band below.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "connection/camera_display.h"
#include "connection/snapshot.h"
#include "connection/time_values.h"
#include "display/display_services.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

// A font whose text is a white bar as wide as the text has characters.
class BarFont : public CaptionFont {
public:
    // Also the height of the caption band, so a captioned picture grows by 4 rows.
    int height() const override { return 4; }
    // The buffer is the whole picture with its band, and top is the band's first row. The bar goes
    // one row lower, which leaves row top black for the test to tell band from caption.
    void drawCentred(uint8_t *rgb, int width, int, int top, const std::string &text) override {
        drawn = text;
        bandTop = top;
        // TIME in a picture 64 wide starts at (64 - 4) / 2 = 30 and covers columns 30 to 33.
        const int start = (width - static_cast<int>(text.size())) / 2;
        for (int x = 0; x < static_cast<int>(text.size()); ++x)
            for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(top + 1) * width + start + x) * 3 + c] = 255;
    }
    std::string drawn;
    // Stays -1 until something is drawn.
    int bandTop = -1;
};

// A grey YUV 4:2:0 picture: luma y, no colour.
void giveYuv(CameraDisplay &d, int w, int h, uint8_t luma) {
    d.codec = 1;
    d.yuvWidth = w;
    d.yuvHeight = h;
    // The luma plane comes first, one byte a pixel. The resize then adds the two quarter-size
    // colour planes filled with 128, which means no colour: 64 x 16 gives 1024 + 512 bytes.
    d.yuvPicture.assign(static_cast<size_t>(w) * h, luma);
    d.yuvPicture.resize(static_cast<size_t>(w) * h * 3 / 2, 128);
    // Gives the display a current image, though the snapshot's pixels come from yuvPicture.
    d.currentImage = std::make_unique<uint8_t[]>(4);
    d.currentImageSize = 4;
}

// A 64 x 16 picture comes out as 32 rows with 4 more for the caption, while a 32 x 32 one keeps
// its height.
TEST(RtjpegSnapshot, HalfHeightPictureIsDoubledAndCaptioned) {
    auto d = std::make_unique<CameraDisplay>();
    giveYuv(*d, 64, 16, 180);
    d->captureTime.seconds = 1700000000;
    DisplayServices services(nullptr);
    BarFont font;
    services.setCaptionFont(&font);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(services.rtjpegSnapshotPicture(*d, "TIME", rgb, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32 + 4);
    EXPECT_EQ(font.bandTop, 32);
    EXPECT_EQ(font.drawn, "TIME");
    const uint8_t grey = rgb[(static_cast<size_t>(10) * w + 5) * 3];
    // The margin is wide because turning luma into RGB may stretch its range; a video-range
    // conversion makes about 191 of 180.
    EXPECT_NEAR(grey, 180, 30);
    // Red and green are equal, so the conversion brought in no colour.
    EXPECT_EQ(rgb[(static_cast<size_t>(10) * w + 5) * 3 + 1], grey);
    EXPECT_EQ(rgb[(static_cast<size_t>(34) * w + 5) * 3], 0);     // the band is black
    EXPECT_EQ(rgb[(static_cast<size_t>(33) * w + 31) * 3], 255);  // but for the caption

    auto square = std::make_unique<CameraDisplay>();
    giveYuv(*square, 32, 32, 100);
    services.setCaptionFont(nullptr);
    // rgb, w and h still hold the first picture's result, 36 rows high, so the 32 below shows that
    // they are set anew.
    ASSERT_TRUE(services.rtjpegSnapshotPicture(*square, "", rgb, w, h));
    EXPECT_EQ(h, 32);  // not a half-height picture, and no band without a font
}

TEST(RtjpegSnapshot, SavedAsAJpegOfThePictureWithItsCaption) {
    nwtest::ScratchDir scratch;
    auto d = std::make_unique<CameraDisplay>();
    giveYuv(*d, 64, 16, 200);
    d->serverTime.seconds = 1700000000;  // no capture time: the server time captions it
    DisplayServices services(nullptr);
    BarFont font;
    services.setCaptionFont(&font);
    ASSERT_EQ(saveSnapshot(*d, services, "rt.jpg"), SnapshotResult::Saved);
    // The caption is the calendar text of the chosen time, made by the same function the test
    // calls here.
    EXPECT_EQ(font.drawn, CalendarText(1700000000, false));
    const std::string jpeg = nwtest::ReadFileBytes("rt.jpg");
    tjhandle t = tjInitDecompress();
    int w = 0, h = 0, sub = 0, space = 0;
    // Reading the header is enough, as only the size is compared: twice 16 rows and the band of 4
    // make 36.
    ASSERT_EQ(tjDecompressHeader3(t, reinterpret_cast<const unsigned char *>(jpeg.data()), jpeg.size(), &w,
                                  &h, &sub, &space),
              0);
    tjDestroy(t);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 36);

    d->yuvPicture.clear();  // nothing to convert: nothing saved, and no file
    // A current image is still there, but without the YUV picture the save fails before a file is
    // made.
    EXPECT_EQ(saveSnapshot(*d, services, "none.jpg"), SnapshotResult::Failed);
    EXPECT_FALSE(std::filesystem::exists("none.jpg"));
}

}  // namespace
}  // namespace nw

#include "connection/pano_settings.h"
#include "display/rtjpeg_display_decoder.h"
#include "display/rtjpeg_test_pictures.h"

namespace nw {
namespace {

// Follows one picture through the whole chain: encoded, decoded into the display, saved from
// there, and the decoder's state released at the end.
TEST(RtjpegSnapshot, TheDecodersPictureIsWhatTheSnapshotSaves) {
    nwtest::ScratchDir scratch;
    auto encoder = nwtest::makeEncoder(32, 16, 110, 0, 0);
    nwtest::Yuv picture(32, 16, 170);
    RTjpegBlockStore store;
    std::vector<uint8_t> frame;
    // The block store links the two steps: compressing fills it and the delta frame is made from
    // it.
    ASSERT_EQ(RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store), 0);
    ASSERT_GT(RTjpegMakeDeltaFrame(*encoder, frame, store), 0);

    auto d = std::make_unique<CameraDisplay>();
    d->codec = 1;
    DisplayServices services(nullptr);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0, bpp = 0;
    // Besides the pixels handed back, the decoder leaves its YUV picture and size in the display,
    // and the snapshot below works from those.
    ASSERT_TRUE(displayRtjpegDecoder().decodeFrame(*d, frame.data(), static_cast<int>(frame.size()), pixels,
                                                   &w, &h, &bpp));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(bpp, 4);
    // The green byte of pixel (7, 5), at 4 bytes a pixel. Luma 170 becomes about 179 in a
    // video-range conversion.
    EXPECT_NEAR(pixels[(5 * 32 + 7) * 4 + 1], 180, 30);
    EXPECT_EQ(d->yuvWidth, 32);

    // Only the size matches the frame; the bytes are zeros and are never filled in, so the saved
    // picture has to come from the decoded YUV data.
    d->currentImage = std::make_unique<uint8_t[]>(frame.size());
    d->currentImageSize = static_cast<int>(frame.size());
    EXPECT_EQ(saveSnapshot(*d, services, "decoded.jpg"), SnapshotResult::Saved);
    EXPECT_FALSE(nwtest::ReadFileBytes("decoded.jpg").empty());
    // Three bytes are too few for a frame, and the decoder refuses them instead of reading on.
    EXPECT_FALSE(displayRtjpegDecoder().decodeFrame(*d, frame.data(), 3, pixels, &w, &h, &bpp));
    // Ownership goes to the display. releaseDecoders has to free the settings and clear the
    // pointer, so the test deletes nothing itself.
    d->panoSettings = new PanoSettings;
    services.releaseDecoders(*d);  // what freeing the display does
    EXPECT_EQ(d->rtjpegContext, nullptr);
    EXPECT_EQ(d->panoSettings, nullptr);
}

}  // namespace
}  // namespace nw
