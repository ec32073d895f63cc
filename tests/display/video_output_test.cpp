/*
 * Checks the path of a picture from surfaces to the pane: set-up, blits into the back surface, the
 * present and its recovery, resizing, and the overlay bitmaps that displays share. Most tests
 * build a TestDisplay, whose construction already creates the back surface, clears it and presents
 * once. They then call the output functions directly, or redrawDisplay where the order of work
 * within a frame matters, and look at the surface or at what the presenter received. Failures are
 * seen through return values, error texts and the notifier.
 */
#include "display/video_output.h"

#include <gtest/gtest.h>

#include <string>

#include "display/display_pipeline.h"
#include "display_fakes.h"

namespace nw {
namespace {

// Nothing is called after construction, so the single present counted here is the set-up's own.
// The far corner is read to show that the clear reached the whole surface.
TEST(VideoOutput, CreationClearsTheBackSurfaceToBlackAndPresentsIt) {
    nwtest::TestDisplay td(64, 48, PixelFormat::rgb24());
    ASSERT_TRUE(td.vo().back);
    EXPECT_EQ(td.vo().back->width(), 64);
    EXPECT_EQ(td.vo().back->height(), 48);
    EXPECT_EQ(td.presenter.presentCount(), 1);
    EXPECT_EQ(td.presenter.lastDest(), (Rect{0, 0, 64, 48}));
    EXPECT_EQ(td.presenter.pixel(63, 47)[0], 0);
    EXPECT_EQ(td.vo().boxLeft, 200);
    EXPECT_EQ(td.vo().boxHalfWidth, 100);
    EXPECT_EQ(td.vo().viewZ, 1.0f);
}

// Each missing precondition is tried in turn on the same display, so a failed vo_Create must leave
// it fit for another attempt. With no back surface, the present reports failure and the clear does
// nothing; neither may reach the presenter, whose count stays 0.
TEST(VideoOutput, SetUpFailsWithoutPresenterOrOutputSize) {
    auto d = std::make_unique<CameraDisplay>();
    nwtest::FakePane pane;
    MemoryPresenter presenter;
    VideoOutputSetup setup;
    setup.pane = &pane;
    EXPECT_EQ(vo_Create(*d, setup), 0);  // no presenter
    EXPECT_FALSE(d->videoOutput->back);
    setup.presenter = &presenter;
    EXPECT_EQ(vo_Create(*d, setup), 0);  // output size 0 x 0
    EXPECT_EQ(vo_Present(*d), 0);
    vo_ClearAndPresent(*d);
    EXPECT_EQ(presenter.presentCount(), 0);
    vo_Free(*d);
}

// A keyed blit leaves the destination under black source pixels; a colour one
// step from black is copied. The 2 x 1 source is stretched over 4 x 2.
TEST(VideoOutput, StretchBlitWithBlackColourKey) {
    for (PixelFormat f : {PixelFormat::rgb565(), PixelFormat::rgb24(), PixelFormat::xrgb32()}) {
        nwtest::TestDisplay td(4, 2, f);
        Surface &back = *td.vo().back;
        // White, so that a destination pixel left alone by the key differs from one overwritten
        // with black.
        back.fillBytes(0xFF);
        auto src = Surface::create(2, 1, f);
        // Only the second source pixel is written; the first stays black as created. Stretched to
        // double width, the black one covers columns 0 and 1 and the other covers columns 2 and 3.
        const uint32_t nearBlack = src->colourValue(0, 0, 8);  // lowest blue step in every format
        for (int i = 0; i < f.bytesPerPixel(); ++i)
            src->row(0)[f.bytesPerPixel() + i] = uint8_t(nearBlack >> (8 * i));
        ASSERT_EQ(blitToBack(*td.d, src.get(), 2, 1, 0, 0, 4, 2, true, false), 1);
        const uint32_t white = back.colourValue(255, 255, 255);
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(back.pixelValue(0, y), white) << f.bitsPerPixel;
            EXPECT_EQ(back.pixelValue(1, y), white) << f.bitsPerPixel;
            EXPECT_EQ(back.pixelValue(2, y), nearBlack) << f.bitsPerPixel;
            EXPECT_EQ(back.pixelValue(3, y), nearBlack) << f.bitsPerPixel;
        }
        // Without the key black is copied too.
        ASSERT_EQ(blitToBack(*td.d, src.get(), 2, 1, 0, 0, 4, 2, false, false), 1);
        EXPECT_EQ(back.pixelValue(0, 0), 0u);
        // A missing source is reported as 0, not drawn as black.
        EXPECT_EQ(blitToBack(*td.d, nullptr, 2, 1, 0, 0, 4, 2, false, false), 0);
    }
}

// The 32-bit stretch has a path of its own; the 24-bit one and a keyed
// 32-bit blit whose key matches no pixel take the general path. All three
// must pick the same source pixel for every destination pixel: stretched up
// (rows repeat), down, shifted, partly outside the destination.
TEST(VideoOutput, The32BitStretchPicksThePixelsOfTheGeneralOne) {
    // With x up to 22 and y up to 16 the first two bytes do not wrap (at most 244 and 211), so
    // they name the column and row of the source pixel. A blit that picks a wrong neighbour
    // therefore cannot pass by chance.
    const int sw = 23, sh = 17;
    auto make = [&](PixelFormat f) {
        auto s = Surface::create(sw, sh, f);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                uint8_t *p = s->row(y) + x * f.bytesPerPixel();
                p[0] = static_cast<uint8_t>(x * 11 + 2);  // never 1, 1, 1
                p[1] = static_cast<uint8_t>(y * 13 + 3);
                p[2] = static_cast<uint8_t>(x + y + 5);
            }
        return s;
    };
    auto src32 = make(PixelFormat::xrgb32());
    auto src24 = make(PixelFormat::rgb24());
    struct Case {
        Rect dst, src;
    };
    // In order: enlarged, reduced, shifted with part of the source, cut at the left and top, cut
    // at the right and bottom, and the same width with only the rows stretched. The cut at the
    // left must also advance the source: 35 columns show 21, so the 5 hidden ones stand for 3, and
    // column 0 falls on source column 5, not 2.
    const Case cases[] = {{{0, 0, 40, 30}, {0, 0, sw, sh}},  {{0, 0, 9, 7}, {0, 0, sw, sh}},
                          {{3, 2, 31, 20}, {4, 1, 20, 15}},  {{-5, -3, 30, 25}, {2, 2, 23, 17}},
                          {{10, 0, 45, 60}, {0, 0, sw, sh}}, {{0, 0, 23, 40}, {0, 0, sw, sh}}};
    const ColourKey unused{0x010101, 0x010101};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dst.left) + "," + std::to_string(c.dst.top) + " " +
                     std::to_string(c.dst.width()) + "x" + std::to_string(c.dst.height()));
        auto fast = Surface::create(40, 32, PixelFormat::xrgb32());
        auto keyed = Surface::create(40, 32, PixelFormat::xrgb32());
        auto deep = Surface::create(40, 32, PixelFormat::rgb24());
        ASSERT_EQ(stretchBlit(*fast, c.dst, *src32, c.src), SurfaceResult::Ok);
        ASSERT_EQ(stretchBlit(*keyed, c.dst, *src32, c.src, &unused), SurfaceResult::Ok);
        ASSERT_EQ(stretchBlit(*deep, c.dst, *src24, c.src), SurfaceResult::Ok);
        // The whole destination is compared, not just the rectangle, so a path that writes outside
        // its clipped area is found too.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(fast->pixelValue(x, y), keyed->pixelValue(x, y)) << x << "," << y;
                ASSERT_EQ(fast->pixelValue(x, y), deep->pixelValue(x, y)) << x << "," << y;
            }
    }
}

// The source would reach two pixels past the right and bottom edges. Pixel (1, 1) keeps the black
// of the set-up and (3, 3) takes the source. A rectangle wholly outside has nothing to draw but
// still counts as success, unlike a null source.
TEST(VideoOutput, BlitIsClippedToTheBackSurface) {
    nwtest::TestDisplay td(4, 4);
    auto src = Surface::create(4, 4, PixelFormat::xrgb32());
    src->fillBytes(0x80);
    ASSERT_EQ(blitToBack(*td.d, src.get(), 4, 4, 2, 2, 6, 6, false, false), 1);
    EXPECT_EQ(td.vo().back->pixelValue(1, 1), 0u);
    EXPECT_EQ(td.vo().back->pixelValue(3, 3), 0x808080u);
    EXPECT_EQ(blitToBack(*td.d, src.get(), 4, 4, 10, 10, 14, 14, false, false), 1);
}

// Tile corners are in picture pixels and are scaled to the pane with the fraction dropped. A tile
// marked as lying on the right or bottom edge ends at the pane's edge instead, since truncation
// would leave a strip there uncovered.
TEST(VideoOutput, TileRectangles) {
    struct Case {
        Tile tile;
        int paneW, paneH, picW, picH;
        Rect want;
    };
    auto tile = [](int x0, int y0, int x1, int y1, int re, int be) {
        Tile t;
        t.x0 = x0;
        t.y0 = y0;
        t.x1 = x1;
        t.y1 = y1;
        t.rightEdge = re;
        t.bottomEdge = be;
        return t;
    };
    // In the second and third cases 703 * 400 / 704 is 399.4 and 479 * 300 / 480 is 299.4: the
    // edge flags turn 399 and 299 into 400 and 300. In the last, 10 / 3 gives 3 and 20 / 3 gives
    // 6.
    Case cases[] = {
        {tile(0, 0, 704, 480, 0, 0), 352, 240, 704, 480, {0, 0, 352, 240}},
        {tile(352, 240, 703, 479, 1, 1), 400, 300, 704, 480, {200, 150, 400, 300}},
        {tile(352, 240, 703, 479, 0, 0), 400, 300, 704, 480, {200, 150, 399, 299}},  // truncated
        {tile(1, 1, 2, 2, 0, 0), 10, 10, 3, 3, {3, 3, 6, 6}},
    };
    for (const Case &c : cases) EXPECT_EQ(tileRectangle(c.tile, c.paneW, c.paneH, c.picW, c.picH), c.want);
}

TEST(VideoOutput, PresentsIntoTheInsetWhileAviButtonsShow) {
    EXPECT_EQ(presentRectangle(640, 480, 640, 480, true), (Rect{166, 162, 166 + 308, 162 + 231}));
    EXPECT_EQ(presentRectangle(640, 480, 640, 480, false), (Rect{0, 0, 640, 480}));
    nwtest::TestDisplay td(640, 480);
    // Set after the set-up has presented, so vo_Present has to ask the pane at the time of the
    // present.
    td.pane.aviButtons = true;
    ASSERT_EQ(vo_Present(*td.d), 1);
    EXPECT_EQ(td.presenter.lastDest(), (Rect{166, 162, 474, 393}));
    EXPECT_EQ(td.presenter.width(), 640);  // the whole back surface is handed over
}

// The presenter lost its target: the present restores it and does not retry.
class LosingPresenter : public Presenter {
public:
    int presents = 0, restores = 0;
    bool restoreWorks = true;
    // How many presents answer that the target is still busy before the loss is reported.
    int busyFirst = 0;
    PresentResult present(const Surface &, const Rect &, const Rect &) override {
        ++presents;
        if (busyFirst > 0) {
            --busyFirst;
            return PresentResult::StillDrawing;
        }
        return PresentResult::SurfaceLost;
    }
    bool restore() override {
        ++restores;
        return restoreWorks;
    }
};

// A busy answer is repeated, a lost target is not: the frame is given up and the result of
// vo_Present is that of the restore.
TEST(VideoOutput, LostTargetIsRestoredWithoutRetry) {
    nwtest::TestDisplay td(32, 24);
    LosingPresenter lost;
    lost.busyFirst = 2;
    td.vo().presenter = &lost;
    EXPECT_EQ(vo_Present(*td.d), 1);
    EXPECT_EQ(lost.presents, 3);  // two busy answers, then lost once
    EXPECT_EQ(lost.restores, 1);
    // The busy answers are used up by now, so this present meets the loss at once.
    lost.restoreWorks = false;
    EXPECT_EQ(vo_Present(*td.d), 0);
}

TEST(VideoOutput, ResizeRecreatesTheBackSurfaceOnTheNextFrame) {
    nwtest::TestDisplay td(320, 240);
    ASSERT_TRUE(td.vo().back);
    ASSERT_EQ(td.vo().back->width(), 320);
    // Marks the old surface: a surface kept and only relabelled would show it.
    td.vo().back->fillBytes(0x11);
    // Only the picture size changes here; the surface is rebuilt when redrawDisplay finds that it
    // no longer fits.
    td.d->pictureWidth = 400;
    td.d->pictureHeight = 300;
    redrawDisplay(*td.d);
    ASSERT_TRUE(td.vo().back);
    EXPECT_EQ(td.vo().back->width(), 400);
    EXPECT_EQ(td.vo().back->height(), 300);
    EXPECT_EQ(td.presenter.width(), 400);
    EXPECT_EQ(td.presenter.height(), 300);
    // White until the first picture is drawn into it.
    EXPECT_EQ(td.presenter.pixel(399, 299)[1], 255);

    // A re-initialisation request rebuilds everything before drawing.
    td.vo().reinitRequested = true;
    // The request has to be cleared by the redraw that serves it, or each later frame would
    // rebuild again.
    redrawDisplay(*td.d);
    EXPECT_FALSE(td.vo().reinitRequested);
    EXPECT_TRUE(td.vo().back);
}

// The loader's count shows when bitmaps are really read. Displays with the same pixel format use
// one set, which lasts until its last user lets go, so the order of creation and release below is
// what the counts depend on.
TEST(VideoOutput, OverlayBitmapsAreSharedAndLoadedAgainAfterTheLastRelease) {
    nwtest::FakeLoader loader;
    {
        nwtest::TestDisplay a(16, 16, PixelFormat::xrgb32(), {}, &loader);
        nwtest::TestDisplay b(16, 16, PixelFormat::xrgb32(), {}, &loader);
        EXPECT_EQ(loader.loads, kOverlayBitmapCount);
        // Equal pointers, not just equal contents: the second display took the set the first had
        // loaded.
        for (int i = 0; i < kOverlayBitmapCount; ++i) {
            ASSERT_NE(a.vo().overlays[i], nullptr);
            EXPECT_EQ(a.vo().overlays[i], b.vo().overlays[i]);
        }
        Surface *rec = a.vo().overlays[static_cast<int>(OverlayBitmap::Record)];
        EXPECT_EQ(rec->width(), 2);
        EXPECT_EQ(rec->pixelValue(0, 0), 0xFF0000u);
        // The fake loader's second pixel is a grey with the length of the path as its level, here
        // 25. It ties this overlay to the file name it was loaded from.
        const uint8_t g = static_cast<uint8_t>(std::string("com/images/record_new.bmp").size());
        EXPECT_EQ(rec->pixelValue(1, 0), rec->colourValue(g, g, g));
        releaseAll(*a.d);
        EXPECT_EQ(a.vo().overlays[0], nullptr);
        // b still holds them: they stay valid.
        EXPECT_EQ(b.vo().overlays[0]->width(), 2);
        // Another pixel format gets a set of its own.
        nwtest::TestDisplay c(16, 16, PixelFormat::rgb565(), {}, &loader);
        EXPECT_EQ(loader.loads, 2 * kOverlayBitmapCount);
    }
    // The block's end released the remaining users of both sets, so even a format seen before is
    // loaded afresh.
    nwtest::TestDisplay d(16, 16, PixelFormat::xrgb32(), {}, &loader);
    EXPECT_EQ(loader.loads, 3 * kOverlayBitmapCount);
}

// The texts are compared whole, including the trailing space. Codes without a text of their own,
// large or negative, get the fallback and not a null pointer.
TEST(VideoOutput, ResultTexts) {
    EXPECT_STREQ(ddErrorText(SurfaceResult::Ok), "The request completed successfully. ");
    EXPECT_STREQ(ddErrorText(9999), "Unknown error. ");
    EXPECT_STREQ(ddErrorText(-1), "Unknown error. ");
}

TEST(VideoOutput, FailedSurfaceCreationTellsTheUser) {
    // Declared before the display, so it outlives the display that reaches it through the hooks.
    struct Notes : UserNotifier {
        std::vector<std::string> texts;
        void showMessage(const std::string &t) override { texts.push_back(t); }
    } notes;
    PipelineHooks hooks;
    hooks.notifier = &notes;
    nwtest::TestDisplay td(8, 8, PixelFormat::xrgb32(), hooks);
    // Capture begins after the set-up, so only the failing call's output is compared. The zero
    // width must give one line there and one message to the user, the latter with the reason.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(createImageSurface(*td.d, 0, 10));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Create Surface Failed.\n");
    ASSERT_EQ(notes.texts.size(), 1u);
    EXPECT_EQ(notes.texts[0],
              std::string("Failed to create image surface: ") + ddErrorText(SurfaceResult::InvalidParams));
}

}  // namespace
}  // namespace nw
