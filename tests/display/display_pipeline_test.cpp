/*
 * Encoded frames are pushed into a display's ring, shown with showNextFrame, and checked by what
 * reaches the in-memory presenter, the ring indices and the tiles. Where hand-offs matter, HookLog
 * is plugged in for the pipeline's hooks and writes each as a string into one shared list, so a
 * comparison covers order as well as arguments. The log is declared before its display because the
 * display holds pointers to it until it is destroyed. Present counts start at 1, since creating
 * the output already presents a cleared surface. The last test adds a second thread that repaints
 * under the image lock.
 */
#include "display/display_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "display/rtjpeg_delta.h"
#include "display_fakes.h"

namespace nw {
namespace {

using nwtest::jpegOf;
using nwtest::pushFrame;
using nwtest::solid;

// Every hand-off of the pipeline, written down in call order.
struct HookLog : RtjpegFrameDecoder,
                 PictureDewarper,
                 LocalRecordingSink,
                 AviFrameSink,
                 MotionEditorSink,
                 MagnifyBoxUpdater,
                 OverlayRenderer,
                 RecordingSelection {
    std::vector<std::string> calls;
    bool editorOpen = false;
    // Differs from {0, 0}, which is what arrives when the caption is off.
    Timeval aviTime{-1, -1};
    // Recording list of the main window: seconds [10, 20] and [30, 40].
    int selected = -1;

    bool decodeFrame(CameraDisplay &, const uint8_t *data, int size, std::vector<uint8_t> &out, int *w,
                     int *h, int *bpp) override {
        calls.push_back("rtjpeg");
        // Only data starting with 'R' counts as a picture; otherwise the size and pixels are left
        // as they were.
        if (size < 1 || data[0] != 'R') return false;
        *w = 4;
        *h = 2;
        *bpp = 4;
        // The bytes are blue 10, green 20, red 200 and an unused fourth, so a correct display
        // shows red 200, green 20, blue 10.
        out.assign(4 * 2 * 4, 0);
        for (size_t i = 0; i < out.size(); i += 4) {
            out[i] = 10;
            out[i + 1] = 20;
            out[i + 2] = 200;
        }
        return true;
    }
    bool applyDewarp(CameraDisplay &, const uint8_t *px, int *w, int *h, int bpp,
                     std::vector<uint8_t> &out) override {
        calls.push_back("dewarp");
        // Keeps the left half of every row.
        int half = *w / 2;
        out.clear();
        // *w is still the full width here because it is the row stride; halving it before the loop
        // would read the wrong rows. For 8 x 4 at 3 bytes, row 1 runs from byte 24 to byte 36.
        for (int y = 0; y < *h; ++y) out.insert(out.end(), px + y * *w * bpp, px + (y * *w + half) * bpp);
        *w = half;
        return true;
    }
    void startRecording(CameraDisplay &, const Timeval &) override { calls.push_back("start"); }
    void recordCompleteFrame(CameraDisplay &, const Timeval &, const MotionBlob *, int) override {
        calls.push_back("complete");
    }
    void recordFrame(CameraDisplay &, const uint8_t *, int size, const Timeval &, const MotionBlob *,
                     int n) override {
        // The size is that of the received, still encoded frame, which shows that the recorder
        // gets those bytes and not the decoded picture.
        calls.push_back("frame " + std::to_string(size) + " blobs " + std::to_string(n));
    }
    void stopRecording(CameraDisplay &, const Timeval &) override { calls.push_back("stop"); }
    void reloadLocalFileList() override { calls.push_back("reload"); }
    void addAviFrame(AviWriter &, const uint8_t *, int w, int h, int bpp, bool rgb,
                     const Timeval &t) override {
        calls.push_back("avi " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(bpp) +
                        (rgb ? " rgb" : " bgr"));
        aviTime = t;
    }
    // Questions such as this one are answered without being logged, so the lists hold hand-offs
    // only.
    bool isOpenFor(const CameraDisplay &) const override { return editorOpen; }
    void setBackgroundFrame(const uint8_t *, int w, int h, int, bool, const MotionBlob *, int) override {
        calls.push_back("editor " + std::to_string(w) + "x" + std::to_string(h));
    }
    void updateMagnBox(CameraDisplay &, bool repaint) override {
        // The two strings differ so that a count of "magnify" leaves out calls that ask for a
        // repaint.
        calls.push_back(repaint ? "magnify repaint" : "magnify");
    }
    void renderOverlays(CameraDisplay &) override { calls.push_back("overlays"); }
    bool isCurrentDisplay(const CameraDisplay &) const override { return true; }
    int recordingCount() const override { return 2; }
    Timeval recordingStart(int i) const override { return {i == 0 ? 10 : 30, 0}; }
    Timeval recordingEnd(int i) const override { return {i == 0 ? 20 : 40, 0}; }
    int selectedIndex() const override { return selected; }
    // The choice is kept, so the next frame finds it through selectedIndex and a selection already
    // in step causes no further call.
    void select(int i) override {
        selected = i;
        calls.push_back("select " + std::to_string(i));
    }

    // Each pointer leads to this one object, which is what puts all calls into a single ordered
    // list. A test can null single entries to run without that hook.
    PipelineHooks hooks() {
        PipelineHooks h;
        h.rtjpeg = this;
        h.dewarp = this;
        h.recorder = this;
        h.avi = this;
        h.motionEditor = this;
        h.magnify = this;
        h.overlays = this;
        h.selection = this;
        return h;
    }
    // Empties the log as it returns it, so the next comparison covers only what happened since.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// The tolerance of 8 leaves room for JPEG loss and for 16-bit surfaces, where red and blue have 5
// bits and so move in steps of 8.
void expectColour(const MemoryPresenter &p, int x, int y, int r, int g, int b, const char *what) {
    const uint8_t *px = p.pixel(x, y);
    EXPECT_NEAR(px[0], r, 8) << what;
    EXPECT_NEAR(px[1], g, 8) << what;
    EXPECT_NEAR(px[2], b, 8) << what;
}

// The received frames end up in the presented back surface, stretched over
// the pane; each frame's bytes move into the display, and the ring, the
// display and the next frame never free them twice (sanitizers watch).
TEST(DisplayPipeline, FramesReachThePresentedBackSurfaceAndEachBufferHasOneOwner) {
    for (PixelFormat format : {PixelFormat::xrgb32(), PixelFormat::rgb24(), PixelFormat::rgb565()}) {
        nwtest::TestDisplay td(64, 48, format);
        struct {
            uint8_t r, g, b;
        } colours[] = {{250, 10, 10}, {10, 240, 20}, {20, 30, 230}};
        std::vector<uint8_t *> raw;
        // All three frames are queued before the first is shown, so the loop below also checks
        // that each call takes one frame, oldest first.
        for (auto c : colours) raw.push_back(pushFrame(*td.d, jpegOf(solid(32, 24, c.r, c.g, c.b), 32, 24)));
        int tolerance = format.bitsPerPixel == 16 ? 8 : 0;
        for (int i = 0; i < 3; ++i) {
            showNextFrame(*td.d);
            EXPECT_EQ(td.presenter.presentCount(), 2 + i);  // the first is the clear at creation
            ASSERT_EQ(td.presenter.width(), 64);
            // Two opposite corners and an inner point: a 32 x 24 picture that was not stretched
            // over the whole 64 x 48 pane would miss (63, 47).
            for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {31, 20}}) {
                const uint8_t *px = td.presenter.pixel(x, y);
                EXPECT_NEAR(px[0], colours[i].r, 4 + tolerance) << format.bitsPerPixel;
                EXPECT_NEAR(px[1], colours[i].g, 4 + tolerance) << format.bitsPerPixel;
                EXPECT_NEAR(px[2], colours[i].b, 4 + tolerance) << format.bitsPerPixel;
            }
            // Comparing addresses proves that the buffer was moved and not copied; the slot must
            // then be empty, or both would free it.
            EXPECT_EQ(td.d->currentImage.get(), raw[i]);
            EXPECT_EQ(td.d->frameSlots[i].data, nullptr);
            EXPECT_EQ(td.d->readIndex, i + 1);
        }
        EXPECT_EQ(td.vo().pipeline.stats.frameCount, 3);
        EXPECT_EQ(td.vo().pipeline.pictureWidth, 32);
        // The tile and its surface keep the picture's 32 pixels although the pane is 64 wide:
        // enlarging happens when drawing.
        EXPECT_EQ(td.vo().tiles[0].x1, 32);
        EXPECT_EQ(td.vo().tiles[0].surface->width(), 32);
        // More frames around the ring: slots are reused while the display holds the last one.
        for (int i = 0; i < 150; ++i) {
            pushFrame(*td.d, jpegOf(solid(8, 8, 1, 2, 3), 8, 8));
            if (i % 3 == 0) pushFrame(*td.d, jpegOf(solid(8, 8, 1, 2, 3), 8, 8));
            showNextFrame(*td.d);
        }
        DropBufferedFrames(*td.d);
    }
}

TEST(DisplayPipeline, JpegColourOrderFollowsServerVersionAndFlag) {
    struct Case {
        uint32_t version;
        int flag;
        bool blueShown;
    };
    // The versions lie on both sides of the boundary. At 2005999 the flag decides: 0 swaps red and
    // blue, 1 does not. From 2006000 on, flag 0 already gives red-first.
    const Case cases[] = {{2005999, 0, true}, {2005999, 1, false}, {2006000, 0, false}, {4000000, 0, false}};
    for (const Case &c : cases)
        for (PixelFormat f : {PixelFormat::xrgb32(), PixelFormat::rgb24(), PixelFormat::rgb565()}) {
            nwtest::TestDisplay td(16, 16, f);
            // Set before the frame is shown, since the order is applied while that frame is
            // processed.
            td.d->serverVersion = c.version;
            td.d->colourOrderFlag = c.flag;
            pushFrame(*td.d, jpegOf(solid(16, 16, 240, 0, 0), 16, 16));
            showNextFrame(*td.d);
            if (c.blueShown)
                expectColour(td.presenter, 8, 8, 0, 0, 240, "blue-first");
            else
                expectColour(td.presenter, 8, 8, 240, 0, 0, "red-first");
        }
}

TEST(DisplayPipeline, FrameThatDoesNotDecodeKeepsThePreviousPicture) {
    HookLog log;
    nwtest::TestDisplay td(16, 16, PixelFormat::xrgb32(), log.hooks());
    uint8_t *first = pushFrame(*td.d, jpegOf(solid(16, 16, 0, 200, 0), 16, 16));
    showNextFrame(*td.d);
    // Discards the hand-offs of the good frame, so the later comparison sees the broken one alone.
    log.take();
    std::string good = jpegOf(solid(16, 16, 200, 0, 0), 16, 16);
    // Half of a valid JPEG still begins like one, so the failure comes from the decoder and not
    // from missing data.
    pushFrame(*td.d, good.substr(0, good.size() / 2));
    // State 2 asks for a recording to start. It has to survive the broken frame, so that the start
    // waits for a frame that can be shown.
    td.d->localRecordState = 2;
    testing::internal::CaptureStderr();
    showNextFrame(*td.d);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("error decoding jpeg\n"), std::string::npos);
    EXPECT_EQ(td.d->currentImage.get(), first);
    // The broken frame is consumed all the same; otherwise the next call would meet it again and
    // the display would hang on it.
    EXPECT_EQ(td.d->readIndex, 2);
    EXPECT_EQ(td.d->localRecordState, 2);  // unchanged by a failed frame
    EXPECT_EQ(td.presenter.presentCount(), 2);
    // The tile records the slot's size (none), so the next picture counts as a size change.
    EXPECT_EQ(td.vo().tiles[0].surfaceWidth, 0);
    // Going from 16 x 16 to no size triggers the magnify update, but nothing is recorded and no
    // overlays are drawn.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"magnify"}));
    // Withdraws the request, so the good frame below is only shown and does not start a recording.
    td.d->localRecordState = 0;
    pushFrame(*td.d, good);
    showNextFrame(*td.d);
    EXPECT_EQ(td.presenter.presentCount(), 3);
    EXPECT_EQ(td.d->readIndex, 3);
    expectColour(td.presenter, 3, 3, 200, 0, 0, "next good frame");
}

TEST(DisplayPipeline, FrameWithoutBytesIsReported) {
    nwtest::TestDisplay td(16, 16);
    BeginFrameWrite(*td.d);
    // The slot is committed without data or size, yet it still counts as a queued frame and moves
    // the read index on.
    CommitFrameWrite(*td.d, 0, Timeval{});
    testing::internal::CaptureStderr();
    showNextFrame(*td.d);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: currentOut buffer is NULL\n");
    EXPECT_EQ(td.presenter.presentCount(), 1);
    EXPECT_EQ(td.d->readIndex, 1);
    showNextFrame(*td.d);  // empty ring: nothing
    EXPECT_EQ(td.d->readIndex, 1);
}

// Dropping means more than not drawing: the read index catches up with the write index, nothing is
// presented after the initial clear, and no hook is called.
TEST(DisplayPipeline, PaneShowingStatisticsDropsQueuedFrames) {
    HookLog log;
    nwtest::TestDisplay td(16, 16, PixelFormat::xrgb32(), log.hooks());
    for (int i = 0; i < 3; ++i) pushFrame(*td.d, jpegOf(solid(8, 8, 1, 2, 3), 8, 8));
    td.pane.statistics = true;
    showNextFrame(*td.d);
    EXPECT_EQ(td.d->frameCount, 0);
    EXPECT_EQ(td.d->readIndex, td.d->writeIndex);
    EXPECT_EQ(td.presenter.presentCount(), 1);
    EXPECT_TRUE(log.calls.empty());
}

// Walks the states in order: 0 is idle, 2 asks for a start and becomes 1, 1 records, 3 asks for a
// stop and becomes 0. The frame that starts a recording is stored in it; the frame that stops it
// is not.
TEST(DisplayPipeline, LocalRecordingOfJpegFrames) {
    HookLog log;
    nwtest::TestDisplay td(16, 16, PixelFormat::xrgb32(), log.hooks());
    std::string jpeg = jpegOf(solid(8, 8, 9, 9, 9), 8, 8);
    const std::string frame = "frame " + std::to_string(jpeg.size()) + " blobs 2";
    auto show = [&] {
        pushFrame(*td.d, jpeg);
        // The commit has already advanced writeIndex, so adding 99 modulo 100 steps back to the
        // slot just filled: 1 gives 0, and 0 gives 99.
        td.d->frameSlots[(td.d->writeIndex + 99) % 100].blobCount = 2;
        showNextFrame(*td.d);
        auto calls = log.take();
        // These two belong to drawing, and "magnify" comes only with a size change; removing them
        // leaves the recorder's calls.
        std::erase_if(calls, [](const std::string &s) { return s == "overlays" || s == "magnify"; });
        return calls;
    };
    EXPECT_EQ(show(), std::vector<std::string>{});
    td.d->localRecordState = 2;
    EXPECT_EQ(show(), (std::vector<std::string>{"start", "reload", frame}));
    EXPECT_EQ(td.d->localRecordState, 1);
    EXPECT_EQ(show(), (std::vector<std::string>{frame}));
    td.d->localRecordState = 3;
    EXPECT_EQ(show(), (std::vector<std::string>{"stop", "reload"}));
    EXPECT_EQ(td.d->localRecordState, 0);
    EXPECT_EQ(show(), std::vector<std::string>{});
    // The pane gets the blob count although recording is off again by now.
    EXPECT_EQ(td.pane.blobCount, 2);
}

// RTjpeg frames come from the decoder seam as 4-byte blue-first pixels; the
// start of a recording stores a complete frame before the received one.
TEST(DisplayPipeline, RtjpegFramesThroughTheDecoderSeam) {
    HookLog log;
    nwtest::TestDisplay td(4, 2, PixelFormat::rgb24(), log.hooks());
    // Codec 1 sends the frame to the RTjpeg decoder instead of the JPEG one.
    td.d->codec = 1;
    td.d->localRecordState = 2;
    pushFrame(*td.d, "R-delta");
    showNextFrame(*td.d);
    // Unlike the JPEG start, "complete" comes between "start" and "reload". The 7 is the length of
    // "R-delta", so the received bytes are stored as well.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"rtjpeg", "start", "complete", "reload",
                                                    "frame 7 blobs 0", "magnify", "overlays"}));
    expectColour(td.presenter, 3, 1, 200, 20, 10, "rtjpeg picture");
    // The first letter is not 'R', so decodeFrame returns false; the message speaks of jpeg for
    // this codec too.
    pushFrame(*td.d, "bad");
    testing::internal::CaptureStderr();
    showNextFrame(*td.d);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("error decoding jpeg\n"), std::string::npos);
    // No decoder plugged in: every RTjpeg frame is no picture.
    td.vo().hooks.rtjpeg = nullptr;
    pushFrame(*td.d, "R-delta");
    testing::internal::CaptureStderr();
    showNextFrame(*td.d);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("error decoding jpeg\n"), std::string::npos);
}

// A complete RTjpeg frame of mid grey goes through the display's own decoder.
TEST(DisplayPipeline, RtjpegFrameThroughTheDisplayDecoder) {
    auto enc = RTjpegInit();
    int quality = 128, keyRate = 50, lumaThr = 0, chromaThr = 0;
    RTjpegSetQuality(*enc, quality);
    RTjpegSetFormat(*enc, 0);
    ASSERT_EQ(RTjpegSetSize(*enc, 32, 16), 0);
    RTjpegSetIntra(*enc, keyRate, lumaThr, chromaThr);
    RTjpegReset(*enc);
    // In 4:2:0 the 32 x 16 luma plane takes 512 bytes and each chroma plane 128, together 768. The
    // chroma planes therefore start at 512 and 512 + 128 = 640.
    std::vector<uint8_t> yuv(32 * 16 * 3 / 2, 128);
    RTjpegBlockStore store;
    ASSERT_EQ(RTjpegCompressYUV420(*enc, yuv.data(), yuv.data() + 512, yuv.data() + 640, store), 0);
    std::vector<uint8_t> frame;
    int length = RTjpegMakeDeltaFrame(*enc, frame, store);
    ASSERT_GT(length, 0);
    // The encoder can go before the display is made, because the finished bytes are in frame.
    RTjpegClose(enc);

    nwtest::TestDisplay td(32, 16, PixelFormat::xrgb32());
    td.d->codec = 1;
    // Only the first length bytes belong to the frame; the vector is not assumed to end there.
    pushFrame(*td.d, std::string(frame.begin(), frame.begin() + length));
    showNextFrame(*td.d);
    EXPECT_EQ(td.presenter.presentCount(), 2);
    EXPECT_EQ(td.vo().pipeline.pictureWidth, 32);
    // Video-range luma 128 expands to (128 - 16) * 255 / 219, about 130, and neutral chroma keeps
    // the three channels equal.
    expectColour(td.presenter, 31, 15, 130, 130, 130, "rtjpeg grey");
    EXPECT_EQ(td.d->yuvWidth, 32);
}

TEST(DisplayPipeline, PreDecodedSlotSkipsDecodingButIsShown) {
    HookLog log;
    nwtest::TestDisplay td(4, 4, PixelFormat::xrgb32(), log.hooks());
    // A recording is running, yet the expected calls contain no "frame": a pre-decoded slot is not
    // passed to the recorder.
    td.d->localRecordState = 1;
    std::vector<uint8_t> picture = solid(4, 4, 30, 60, 90);
    // These bytes could not be decoded, so the right colours on the pane prove that the slot's own
    // picture was used.
    uint8_t *raw = pushFrame(*td.d, "not a jpeg");
    FrameSlot &slot = td.d->frameSlots[0];
    // The slot only borrows the pixels; the vector has to live until the frame has been shown. The
    // first frame pushed lands in slot 0.
    slot.decoded = picture.data();
    slot.width = 4;
    slot.height = 4;
    showNextFrame(*td.d);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"magnify", "overlays"}));
    expectColour(td.presenter, 2, 2, 30, 60, 90, "pre-decoded");
    // The encoded bytes still move into the display, as for a frame that was decoded.
    EXPECT_EQ(td.d->currentImage.get(), raw);
    EXPECT_EQ(picture[0], 30);  // the slot's picture is not the pipeline's to free
}

TEST(DisplayPipeline, MagnifyBoxIsRecomputedOnlyWhenThePictureSizeChanges) {
    HookLog log;
    nwtest::TestDisplay td(16, 16, PixelFormat::xrgb32(), log.hooks());
    auto magnifyCalls = [&] {
        auto c = log.take();
        return std::count(c.begin(), c.end(), "magnify");
    };
    // The first picture counts as a change from no size, a repeat does not, and a new width with
    // the same height is enough for another update.
    for (auto [w, h, want] : {std::tuple{8, 8, 1}, {8, 8, 0}, {16, 8, 1}, {16, 8, 0}}) {
        pushFrame(*td.d, jpegOf(solid(w, h, 5, 5, 5), w, h));
        showNextFrame(*td.d);
        EXPECT_EQ(magnifyCalls(), want) << w << "x" << h;
    }
}

TEST(DisplayPipeline, AviExportMotionEditorAndDewarpHandOffs) {
    HookLog log;
    nwtest::TestDisplay td(16, 16, PixelFormat::xrgb32(), log.hooks());
    int writerStandIn = 0;
    // Only the address counts: it must not be null for the export to run, and HookLog never reads
    // through it.
    td.d->aviWriter = reinterpret_cast<AviWriter *>(&writerStandIn);
    // Second 35 lies in the recording [30, 40], which has index 1. With the caption on, the same
    // time must reach the export unchanged.
    td.d->captureTime = {35, 7};
    td.vo().pipeline.aviCaption = 1;
    log.editorOpen = true;
    pushFrame(*td.d, jpegOf(solid(8, 4, 5, 5, 5), 8, 4));
    showNextFrame(*td.d);
    // Moving to another recording first clears the selection, so "select -1" appears although
    // nothing was selected before.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"avi 8x4 3 rgb", "editor 8x4", "magnify", "overlays",
                                                    "select -1", "select 1"}));
    EXPECT_EQ(log.aviTime, (Timeval{35, 7}));

    // In step already; no caption; export state 2 takes no frames.
    td.vo().pipeline.aviCaption = 0;
    log.editorOpen = false;
    pushFrame(*td.d, jpegOf(solid(8, 4, 5, 5, 5), 8, 4));
    showNextFrame(*td.d);
    // The picture size is unchanged, so "magnify" is missing, and recording 1 is still selected
    // for second 35, so no select call follows.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"avi 8x4 3 rgb", "overlays"}));
    EXPECT_EQ(log.aviTime, (Timeval{0, 0}));
    td.vo().pipeline.aviExportState = 2;
    td.d->captureTime = {25, 0};  // between the two recordings: none selected
    pushFrame(*td.d, jpegOf(solid(8, 4, 5, 5, 5), 8, 4));
    showNextFrame(*td.d);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"overlays", "select -1"}));
    td.d->aviWriter = nullptr;

    // A display with panorama settings shows the dewarped picture.
    int panoStandIn = 0;
    // As with the writer, only a non-null address is needed; applyDewarp in HookLog does not look
    // at the settings.
    td.d->panoSettings = reinterpret_cast<PanoSettings *>(&panoStandIn);
    pushFrame(*td.d, jpegOf(solid(8, 4, 5, 5, 5), 8, 4));
    showNextFrame(*td.d);
    // Dewarping comes before the size check: 8 x 4 becomes 4 x 4, which counts as a new size and
    // brings "magnify" although the received frame has not changed.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"dewarp", "magnify", "overlays"}));
    EXPECT_EQ(td.vo().pipeline.pictureWidth, 4);
    EXPECT_EQ(td.vo().tiles[0].surface->width(), 4);
    td.d->panoSettings = nullptr;
}

// A smooth scene: the reduced decode and nearest-pixel stretching of the
// whole decode then agree closely.
std::vector<uint8_t> gradient(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &px[(static_cast<size_t>(y) * w + x) * 3];
            // Dividing by the width keeps the ramp below 255: the last of 128 columns gives 127 *
            // 255 / 128 = 253.
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = static_cast<uint8_t>((x + y) * 255 / (w + h));
        }
    return px;
}

// The whole decode as red, green, blue.
std::vector<uint8_t> wholeDecode(const std::string &jpeg, int w, int h) {
    // Decoded at full size by TurboJPEG directly, independent of the pipeline, so it can serve as
    // the reference for what the pane shows.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    tjhandle t = tjInitDecompress();
    EXPECT_EQ(tjDecompress2(t, reinterpret_cast<const uint8_t *>(jpeg.data()), jpeg.size(), rgb.data(), w, 0,
                            h, TJPF_RGB, 0),
              0);
    tjDestroy(t);
    return rgb;
}

// A pane smaller than the picture gets it decoded reduced as far as it still
// covers the pane; the tile and everything else keep the picture's own size,
// and what the pane shows is the whole decode stretched down within 12 per
// channel (the reduction averages where the stretch picks one pixel; on this
// gradient that differs by a few steps of the ramp).
TEST(DisplayPipeline, APaneSmallerThanThePictureGetsThePictureDecodedReduced) {
    const int w = 128, h = 96;
    const std::string jpeg = jpegOf(gradient(w, h), w, h);
    const std::vector<uint8_t> whole = wholeDecode(jpeg, w, h);
    struct Case {
        int paneW, paneH, surfaceW, surfaceH;
    };
    // The picture is halved while both sides still cover the pane. For 40 x 30, 64 x 48 covers but
    // 32 x 24 does not. For 17 x 12, 16 x 12 is one column short, so 32 x 24 stays. 5 x 3 stops at
    // an eighth, and 65 x 48 is one column too wide for the half.
    const Case cases[] = {{64, 48, 64, 48}, {40, 30, 64, 48}, {32, 24, 32, 24}, {17, 12, 32, 24},
                          {16, 12, 16, 12}, {5, 3, 16, 12},   {65, 48, 128, 96}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.paneW) + "x" + std::to_string(c.paneH));
        nwtest::TestDisplay td(c.paneW, c.paneH);
        pushFrame(*td.d, jpeg);
        showNextFrame(*td.d);
        const Tile &tile = td.vo().tiles[0];
        ASSERT_NE(tile.surface, nullptr);
        EXPECT_EQ(tile.surface->width(), c.surfaceW);
        EXPECT_EQ(tile.surface->height(), c.surfaceH);
        // Tile coordinates remain in picture pixels, whatever the size of the surface behind them;
        // mixing the two would shift view regions and overlays.
        EXPECT_EQ(tile.x1, w);
        EXPECT_EQ(tile.y1, h);
        EXPECT_EQ(tile.surfaceWidth, w);
        EXPECT_EQ(td.vo().pipeline.pictureWidth, w);
        EXPECT_EQ(td.vo().pipeline.overlayHeight, h);
        ASSERT_EQ(td.presenter.width(), c.paneW);
        int worst = 0;
        for (int y = 0; y < c.paneH; ++y)
            for (int x = 0; x < c.paneW; ++x) {
                // The same nearest-pixel mapping in whole numbers: in a pane 40 wide, column 39
                // takes source column 39 * 128 / 40 = 124.
                const int sx = x * w / c.paneW, sy = y * h / c.paneH;
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(td.presenter.pixel(x, y)[k] -
                                                     whole[(static_cast<size_t>(sy) * w + sx) * 3 + k]));
            }
        EXPECT_LE(worst, 12);
    }
}

// Wherever more than the pane needs the picture it is decoded whole: the
// export, the motion editor, a magnified part, several view regions.
TEST(DisplayPipeline, ThePictureStaysWholeWhereMoreThanThePaneNeedsIt) {
    const int w = 64, h = 48;
    const std::string jpeg = jpegOf(gradient(w, h), w, h);
    int writerStandIn = 0;
    for (const char *need : {"export", "editor", "magnify", "regions"}) {
        SCOPED_TRACE(need);
        HookLog log;
        PipelineHooks hooks = log.hooks();
        hooks.rtjpeg = nullptr;
        hooks.dewarp = nullptr;
        // By size alone this pane would take the 64 x 48 picture at a quarter, exactly 16 x 12, so
        // a whole surface below comes from the need under test.
        nwtest::TestDisplay td(16, 12, PixelFormat::xrgb32(), hooks);
        if (std::string(need) == "export") td.d->aviWriter = reinterpret_cast<AviWriter *>(&writerStandIn);
        if (std::string(need) == "editor") log.editorOpen = true;
        if (std::string(need) == "magnify") {
            // Selects a part of 32 x 24 pixels in picture coordinates; a reduced decode would
            // leave too little detail to enlarge it.
            td.d->magnifyLeft = 10;
            td.d->magnifyTop = 8;
            td.d->magnifyRight = 42;
            td.d->magnifyBottom = 32;
        }
        if (std::string(need) == "regions") td.vo().tiles.resize(2);
        pushFrame(*td.d, jpeg);
        showNextFrame(*td.d);
        ASSERT_NE(td.vo().tiles[0].surface, nullptr);
        EXPECT_EQ(td.vo().tiles[0].surface->width(), w);
        EXPECT_EQ(td.vo().tiles[0].surface->height(), h);
        td.d->aviWriter = nullptr;
    }
    // The picture as large as the pane: nothing to reduce.
    nwtest::TestDisplay same(w, h);
    pushFrame(*same.d, jpeg);
    showNextFrame(*same.d);
    // The divisor is checked instead of the tile surface, because a picture that fills the pane
    // one to one does not create that surface.
    EXPECT_EQ(same.vo().pipeline.tileDivisor, 1);
}

// A picture that fills the pane one to one is decoded straight into the
// surface that is presented: the pane shows exactly the whole decode. A
// repaint, also after the drawing layer is re-created, still shows it, and
// a frame that does not decode keeps it.
TEST(DisplayPipeline, APictureTheSizeOfThePaneIsDecodedIntoThePresentedSurface) {
    const int w = 48, h = 32;
    const std::string first = jpegOf(gradient(w, h), w, h);
    const std::string second = jpegOf(solid(w, h, 30, 200, 90), w, h);
    nwtest::TestDisplay td(w, h);
    auto expectShown = [&](const std::string &jpeg, const char *what) {
        const std::vector<uint8_t> whole = wholeDecode(jpeg, w, h);
        ASSERT_EQ(td.presenter.rgb().size(), whole.size()) << what;
        // Exact equality is possible because nothing is stretched or converted with loss.
        // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of bytes.
        EXPECT_TRUE(td.presenter.rgb() == whole) << what;
    };
    pushFrame(*td.d, first);
    showNextFrame(*td.d);
    expectShown(first, "first frame");
    EXPECT_EQ(td.vo().tiles[0].surface, nullptr);  // never needed
    pushFrame(*td.d, second);
    showNextFrame(*td.d);
    expectShown(second, "second frame");
    // The first repaint re-creates the drawing layer and must bring the picture over without a
    // tile surface to redraw from; the second is a plain repaint.
    td.vo().reinitRequested = true;
    redrawDisplay(*td.d);
    expectShown(second, "repaint that re-creates the drawing layer");
    redrawDisplay(*td.d);
    expectShown(second, "repaint");
    // The 16 bytes begin with the JPEG start marker FF D8 but hold no picture. Since frames of
    // this size decode straight into the presented surface, the failure must not damage what is
    // there.
    pushFrame(*td.d, std::string("\xFF\xD8 not a picture", 16));
    showNextFrame(*td.d);
    redrawDisplay(*td.d);
    expectShown(second, "after a frame that does not decode");
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// The pane repaints from the user-interface thread under the image lock,
// asking for a full re-creation now and then, while frames arrive.
TEST(DisplayPipeline, RepaintsFromAnotherThreadWhileFramesArrive) {
    nwtest::TestDisplay td(64, 48);
    const std::string a = jpegOf(solid(64, 48, 200, 0, 0), 64, 48);
    const std::string b = jpegOf(solid(32, 24, 0, 0, 200), 32, 24);
    std::atomic<bool> done{false};
    std::thread ui([&] {
        // Runs until the frame loop ends, so the number of repaints varies; each third one asks
        // for a re-creation first.
        for (int i = 0; !done; ++i) {
            if (i % 3 == 0) td.vo().reinitRequested = true;
            // The lock covers the whole repaint and is released with the same number, 99. On a
            // timeout ASSERT leaves only this lambda, and the join below still returns.
            ASSERT_TRUE(td.imageMutex.Lock(kLockWaitMs, 99));
            redrawDisplay(*td.d);
            td.imageMutex.Unlock(99);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < 40; ++i) {
        // Alternates a picture that fills the pane with one that has to be stretched, so repaints
        // meet both ways of drawing and a size change at each frame.
        pushFrame(*td.d, i % 2 ? b : a);
        showNextFrame(*td.d);
    }
    done = true;
    // After the join only this thread touches the presenter, so its pixels can be read without the
    // lock.
    ui.join();
    // A re-creation drops the tile surfaces until the next frame arrives.
    pushFrame(*td.d, b);
    showNextFrame(*td.d);
    expectColour(td.presenter, 10, 10, 0, 0, 200, "last frame");
}

}  // namespace
}  // namespace nw
