/*
 * Checks how view settings turn into numbers: the magnify rectangle, the picture's place in its
 * pane, the viewing direction and the bytes of a PTZ command. ViewParameters gets displays by id
 * from the table or directly as a reference, changes their fields, and passes results to the fake
 * video layer and host, where the tests read them. Calls that change a display do so under its
 * param mutex, and failing to get that lock ends the program.
 */
#include "connection/view_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "connection/diagnostics.h"
#include "connection/pano_settings.h"
#include "fake_display_host.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using test::FakeDisplayHost;
using test::FakeVideoLayer;
using test::WiredDisplay;

constexpr int kId = 7;

struct ViewFixture : ::testing::Test {
    // The id is set before the display is entered, since later lookups and the clear in the
    // destructor go by it.
    ViewFixture() {
        d.displayId = kId;
        d.pictureWidth = 400;
        d.pictureHeight = 300;
        table.enter(&d);
    }
    ~ViewFixture() override { table.clear(kId); }

    WiredDisplay wired;
    CameraDisplay &d = *wired.display;
    FakeDisplayHost host;
    FakeVideoLayer video;
    DisplayTable table;
    // Members are built in the order they are declared, so the host, the video layer and the table
    // exist before the context that points to them, and the context before the view.
    DisplayContext context{&host, &video, 4000005, 0, &table};
    ViewParameters view{context};
};

TEST_F(ViewFixture, MagnifyBoxAsLargeAsThePicturePinsBothPositions) {
    d.boxSize = 28.0;
    d.boxPan = 10.0;
    d.boxTilt = 170.0;
    host.current = &d;
    // At size 28 the box covers the whole 640 x 480 tile, so it has no room to move: 10 and 170
    // both become 90, the middle of 0 to 180.
    view.updateMagnBox(d, true);
    EXPECT_EQ(d.boxPan, 90.0);
    EXPECT_EQ(d.boxTilt, 90.0);
    EXPECT_FLOAT_EQ(d.magnifyLeft, 0.0f);
    EXPECT_FLOAT_EQ(d.magnifyRight, 640.0f);
    EXPECT_FLOAT_EQ(d.magnifyTop, 0.0f);
    EXPECT_FLOAT_EQ(d.magnifyBottom, 480.0f);
    EXPECT_EQ(host.sliderTilt, 90);
    EXPECT_EQ(host.sliderPan, 90);
    EXPECT_EQ(host.repaints, 1);
}

TEST_F(ViewFixture, HalfSizeMagnifyBoxIsClampedInsideThePicture) {
    d.boxSize = 128.0;
    d.boxPan = 0.0;
    d.boxTilt = 100.0;
    view.updateMagnBox(d, false);
    // A half-size box is 320 wide, so its centre must stay 160 from the edge, and 160 of 640 is 45
    // of 180 degrees. Pan 0 is raised to that; tilt 100 lies between 45 and 135 and is kept.
    EXPECT_EQ(d.boxPan, 45.0);
    EXPECT_EQ(d.boxTilt, 100.0);
    EXPECT_FLOAT_EQ(d.magnifyLeft, 0.0f);
    EXPECT_FLOAT_EQ(d.magnifyRight, 320.0f);
    // The centre is at 480 * 100 / 180 = 266.67; less half the box height, 120, this gives 146.67.
    EXPECT_FLOAT_EQ(d.magnifyTop, 120.0f + 480.0f * 10.0f / 180.0f);
    EXPECT_FLOAT_EQ(d.magnifyBottom, d.magnifyTop + 240.0f);
    EXPECT_EQ(host.sliderPan, -1);  // not the current display
    EXPECT_EQ(host.repaints, 0);
}

TEST_F(ViewFixture, MagnifyBoxWithoutATileKeepsItsRectangle) {
    video.tileWidth = 0;
    d.magnifyRight = 33.0f;
    view.updateMagnBox(d, false);
    // With no tile width there is nothing to scale to, and the old value must survive.
    EXPECT_EQ(d.magnifyRight, 33.0f);
}

TEST_F(ViewFixture, LayoutInThePane) {
    struct Case {
        int paneW, paneH, fisheye, left, top, width, height;
    } cases[] = {
        {400, 340, 0, 0, 15, 400, 300},
        {400, 340, 1, 50, 15, 300, 300},
        {641, 100, 0, 0, -195, 641, 480},
    };
    // Height is three quarters of the pane width, cut to a whole number: 641 gives 480. The top is
    // half the spare height less 5: (340 - 300) / 2 - 5 = 15, and (100 - 480) / 2 - 5 = -195. The
    // fish-eye picture is a square of that height, centred across: (400 - 300) / 2 = 50.
    for (const Case &c : cases) {
        host.paneWidth = c.paneW;
        host.paneHeight = c.paneH;
        d.fisheyeFlag = c.fisheye;
        view.layoutDisplay(d);
        EXPECT_EQ(d.pictureLeft, c.left) << c.paneW << "x" << c.paneH << " " << c.fisheye;
        EXPECT_EQ(d.pictureTop, c.top);
        EXPECT_EQ(d.pictureWidth, c.width);
        EXPECT_EQ(d.pictureHeight, c.height);
    }
}

TEST_F(ViewFixture, DisplayScaleGivesThePanoramaTheOldPictureSize) {
    CTimedMutex image;
    d.imageMutex = &image;
    PanoSettings pano;
    d.panoSettings = &pano;
    d.pictureWidth = 320;
    d.pictureHeight = 240;
    // The panorama must get 320 x 240 before the new layout overwrites the picture size with 400 x
    // 300.
    view.setDisplayScale(d, 2.0);
    // The settings and the mutex are locals of this test while the display belongs to the fixture,
    // so both pointers are taken back before the locals go away.
    d.panoSettings = nullptr;
    EXPECT_EQ(pano.outputWidth, 320);
    EXPECT_EQ(pano.outputHeight, 240);
    EXPECT_EQ(d.pictureWidth, 400);
    EXPECT_EQ(d.pictureHeight, 300);
    EXPECT_EQ(host.repaints, 1);
    EXPECT_FALSE(image.HeldByCurrentThread());
    d.imageMutex = nullptr;
}

TEST_F(ViewFixture, MagnifyAtThePictureCentreLooksStraightAhead) {
    view.calcMagnBox(kId, 200, 150);
    const MagnifyView &mv = video.view;
    EXPECT_EQ(mv.boxSet, 1);
    EXPECT_FLOAT_EQ(mv.pan, 0.0f);
    EXPECT_FLOAT_EQ(mv.tilt, 0.0f);
    EXPECT_FLOAT_EQ(mv.viewX, 0.0f);
    EXPECT_FLOAT_EQ(mv.viewY, 0.0f);
    EXPECT_FLOAT_EQ(mv.viewZ, 1.0f);
    EXPECT_FLOAT_EQ(mv.rotation, 0.0f);
    // Half sizes 100: the box spans 100 * 400 / 700 = 57 and 100 * 300 / 700 = 42.
    EXPECT_EQ(mv.boxLeft, 143);
    EXPECT_EQ(mv.boxRight, 257);
    EXPECT_EQ(mv.boxTop, 108);
    EXPECT_EQ(mv.boxBottom, 192);
    EXPECT_EQ(host.repaints, 1);
}

TEST_F(ViewFixture, MagnifyAtACornerTurnsTheView) {
    view.calcMagnBox(kId, 400, 300);  // nx = ny = 1
    const MagnifyView &mv = video.view;
    // The distance from the centre is sqrt(2) half pictures, and one half picture stands for 90
    // degrees, so the corner tilts the view by about 127.3 degrees and viewZ turns negative.
    const double r = std::sqrt(2.0) * M_PI / 2.0;
    EXPECT_FLOAT_EQ(mv.pan, -45.0f);
    EXPECT_FLOAT_EQ(mv.tilt, static_cast<float>(r * 180.0 / M_PI));
    EXPECT_FLOAT_EQ(mv.viewZ, static_cast<float>(std::cos(r)));
    EXPECT_FLOAT_EQ(mv.viewY, static_cast<float>(std::sin(r) * std::sin(M_PI / 4)));
    EXPECT_FLOAT_EQ(mv.viewX, static_cast<float>(-std::sin(r) * std::cos(M_PI / 4)));
    EXPECT_FLOAT_EQ(mv.rotation, 45.0f);

    d.rot = 12.5;  // a set rotation wins
    view.calcMagnBox(kId, 400, 300);
    EXPECT_FLOAT_EQ(video.view.rotation, 12.5f);
}

TEST_F(ViewFixture, MagnifyKeepingTheCentreUsesTheCurrentBox) {
    video.view.boxLeft = 0;
    video.view.boxRight = 400;
    video.view.boxTop = 100;
    video.view.boxBottom = 200;
    // -1, -1 means no new point. The centre of the present box, (200, 150), is used, which is the
    // picture's centre and so gives tilt 0.
    view.calcMagnBox(kId, -1, -1);
    EXPECT_EQ(video.view.boxLeft, 0);  // the box is kept
    EXPECT_FLOAT_EQ(video.view.tilt, 0.0f);
}

TEST_F(ViewFixture, SetMagnifyBoxRotationFollowsTheFisheyeScale) {
    d.fisheyeScale = 2.0;
    view.setMagnBox(kId, 300, 225, 500, 375);  // centre (400, 300): nx = ny = 1
    EXPECT_EQ(video.view.boxLeft, 300);
    EXPECT_EQ(video.view.boxBottom, 375);
    // The corner's 45 degrees are reduced to 11.25 at scale 2. A scale of 0, tried below, gives
    // rotation 0 and no division by zero.
    EXPECT_FLOAT_EQ(video.view.rotation, 45.0f / 4.0f);
    EXPECT_FLOAT_EQ(video.view.pan, -45.0f);
    d.fisheyeScale = 0.0;
    view.setMagnBox(kId, 300, 225, 500, 375);
    EXPECT_FLOAT_EQ(video.view.rotation, 0.0f);
}

TEST_F(ViewFixture, NothingHappensWhileStoppingOrWithoutADisplay) {
    d.captureState = 2;
    view.calcMagnBox(kId, 10, 10);
    view.setMagnBox(kId, 1, 2, 3, 4);
    EXPECT_EQ(video.view.boxSet, 0);
    // Capture runs again, so from here on the unknown id is the one reason for the calls to do
    // nothing.
    d.captureState = 1;
    view.calcMagnBox(kId + 1, 10, 10);
    view.setRotation(kId + 1, 3.0);
    view.setZoomTo(kId + 1, 3.0);
    view.setPhi(kId + 1, 3.0);
    EXPECT_EQ(video.view.boxSet, 0);
    EXPECT_EQ(host.repaints, 0);
}

TEST_F(ViewFixture, ViewValueSetters) {
    view.setRotation(kId, 30.0);
    EXPECT_EQ(d.rot, 30.0);
    EXPECT_FLOAT_EQ(video.view.rotation, 30.0f);
    EXPECT_EQ(host.repaints, 1);

    view.setPhi(kId, 11.0);
    view.setTheta(kId, -12.0);
    EXPECT_EQ(d.phi, 11.0);
    EXPECT_EQ(d.theta, -12.0);

    view.setZoomTo(kId, 2.0);
    EXPECT_EQ(d.zoom, 2.0);
    EXPECT_EQ(host.repaints, 1);  // no repaint without the fish-eye flag
    d.fisheyeFlag = 1;
    view.setZoomTo(kId, 3.0);
    EXPECT_EQ(host.repaints, 2);

    view.setBoxSize(kId, 75.0);
    EXPECT_EQ(video.view.boxHalfWidth, 100);
    EXPECT_EQ(video.view.boxHalfHeight, 100);
    EXPECT_EQ(video.view.boxSet, 1);
    // In whole numbers 100 * 400 / 700 is 57, so the left edge is 143, as for a magnify at the
    // centre.
    EXPECT_EQ(video.view.boxLeft, 200 - 100 * 400 / 700);
    EXPECT_FALSE(d.paramMutex->HeldByCurrentThread());
}

struct ExitCalled {
    int status;
};

TEST_F(ViewFixture, AParamLockThatCannotBeTakenEndsTheProgram) {
    nwtest::ScratchDir scratch;
    // Throwing instead of ending the process lets the test go on, and it also keeps the code
    // behind the failed lock from running, as a real exit would.
    auto previous = SetFatalExitHandler([](int status) { throw ExitCalled{status}; });
    d.paramMutex = std::make_unique<CTimedMutex>(std::chrono::milliseconds(20));
    std::atomic<bool> held{false}, done{false};
    // The lock has to be held by another thread, because its own holder could take it again at
    // once.
    std::thread holder([&] {
        d.paramMutex->Lock();
        held = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        d.paramMutex->Unlock();
    });
    while (!held) std::this_thread::yield();
    EXPECT_THROW(view.setPhi(kId, 1.0), ExitCalled);
    EXPECT_THROW(PtzAction(&d, 1, 2, 3), ExitCalled);
    // The holder loops until this is set, so joining first would never return.
    done = true;
    holder.join();
    SetFatalExitHandler(previous);
    EXPECT_EQ(nwtest::ReadFileBytes("errors.dat"),
              "param mutex failure in setPhi\nparam mutex failure in PtzAction\n");
    // The failed PtzAction must not have sent part of a packet.
    EXPECT_FALSE(wired.anythingPending());
}

TEST_F(ViewFixture, PtzPacketBytes) {
    EXPECT_TRUE(PtzAction(&d, 3, -5, 70000));
    // The letter Z and three 32-bit numbers, low byte first, 1 + 3 * 4 = 13 bytes: -5 is
    // 0xFFFFFFFB and 70000 is 0x00011170.
    EXPECT_EQ(wired.receive(13),
              (std::vector<uint8_t>{'Z', 3, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));
    EXPECT_FALSE(PtzAction(nullptr, 1, 1, 1));
    EXPECT_FALSE(d.paramMutex->HeldByCurrentThread());
    EXPECT_FALSE(d.commandMutex->HeldByCurrentThread());
}

TEST(ReplaceColons, EveryColonBecomesASemicolon) {
    EXPECT_EQ(replaceColons("a:b::c"), "a;b;;c");
    EXPECT_EQ(replaceColons(""), "");
}

}  // namespace
}  // namespace nw
