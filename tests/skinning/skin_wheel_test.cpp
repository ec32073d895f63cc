#include "skinning/skin_wheel.h"
#include "loaded_skin.h"
#include "skinning/skin_button.h"

namespace nw {
namespace {

using nwtest::KnobFrameColour;
using nwtest::PixelAt;

CSkinDialog *releasingDialog = nullptr;
void ReleaseTestDrags() {
    if (releasingDialog != nullptr) ReleaseWheelDrags(*releasingDialog);
}

class SkinWheelTest : public nwtest::LoadedSkinTest {
protected:
    void SetUp() override {
        LoadedSkinTest::SetUp();
        CSkinDialog::SetKnobDragReleaser(&ReleaseTestDrags);
    }
    void TearDown() override {
        CSkinDialog::SetKnobDragReleaser(nullptr);
        releasingDialog = nullptr;
    }
    nwtest::RecordingDialog &LoadWithSteps() {
        nwtest::RecordingDialog &d = Load();
        releasingDialog = &d;
        for (const char *name : {"WHEEL_JOG", "KNOB_SHUTTLE"}) {
            std::string n = name;
            d.FindWheel(n, true)->SetCallback(
                [this, n](int steps) { reports.push_back(n + " " + std::to_string(steps)); });
        }
        return d;
    }
    std::vector<std::string> reports;
};

// WHEEL_JOG lies at (205, 105, 40, 12); its four frames are the Main, Over,
// Down and SecondState colours.
TEST_F(SkinWheelTest, AWheelStepsThroughItsFramesAsItIsDragged) {
    nwtest::RecordingDialog &d = LoadWithSteps();
    CWheelScroller &wheel = *d.FindWheel("WHEEL_JOG");
    EXPECT_FALSE(wheel.rotary());
    QPoint centre(225, 111);
    EXPECT_EQ(PixelAt(d, centre), nwtest::kMainGrey);
    QTest::mousePress(&wheel, Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_TRUE(wheel.dragging());
    nwtest::Move(wheel, QPoint(14, 6), Qt::LeftButton);  // 9 pixels: 2 steps, 1 kept
    EXPECT_EQ(PixelAt(d, centre), nwtest::kDownRed);
    nwtest::Move(wheel, QPoint(16, 2), Qt::LeftButton);  // 3 more: not yet
    nwtest::Move(wheel, QPoint(18, 2), Qt::LeftButton);  // 5 with the kept one
    EXPECT_EQ(PixelAt(d, centre), nwtest::kSecondBlue);
    nwtest::Move(wheel, QPoint(1, 2), Qt::LeftButton);  // 16 back: 4 steps, all the way round
    EXPECT_EQ(PixelAt(d, centre), nwtest::kSecondBlue);
    nwtest::Move(wheel, QPoint(1, 2));  // without the button nothing turns
    QTest::mouseRelease(&wheel, Qt::LeftButton, {}, QPoint(1, 2));
    EXPECT_FALSE(wheel.dragging());
    EXPECT_EQ(reports, (std::vector<std::string>{"WHEEL_JOG 2", "WHEEL_JOG 1", "WHEEL_JOG -4"}));
    // Left from the first frame wraps to the last.
    WheelMotion fresh;
    EXPECT_EQ(DragWheel(fresh, -5, 0), -1);
    EXPECT_EQ(fresh.currentFrame, 3);
    // Disabled, the disabled look.
    wheel.Enable(false);
    EXPECT_EQ(PixelAt(d, centre), nwtest::kDisabledDark);
    d.SetRefreshing(true);
    EXPECT_EQ(PixelAt(d, centre), nwtest::kUnpainted);
}

// KNOB_SHUTTLE lies at (250, 100, 20, 20), turning around its middle, five
// frames of 15 degrees resting on the third.
TEST_F(SkinWheelTest, AKnobTurnsReportsWhileTurnedAndSpringsBack) {
    nwtest::RecordingDialog &d = LoadWithSteps();
    CWheelScroller &knob = *d.FindWheel("KNOB_SHUTTLE");
    ASSERT_TRUE(knob.rotary());
    EXPECT_EQ(knob.centre(), QPoint(10, 10));
    EXPECT_EQ(knob.frames().size(), 5u);
    QPoint centre(260, 110);
    EXPECT_EQ(PixelAt(d, centre), KnobFrameColour(3));

    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(20, 10));  // 0 degrees
    nwtest::Move(knob, QPoint(18, 16), Qt::LeftButton);            // 36.9 degrees: 2 frames
    EXPECT_EQ(knob.currentFrame(), 4);
    EXPECT_NEAR(knob.angle(), 30.0f, 1e-3);
    EXPECT_EQ(PixelAt(d, centre), KnobFrameColour(5));
    EXPECT_TRUE(knob.timerRunning());
    nwtest::Move(knob, QPoint(10, 20), Qt::LeftButton);  // 90 degrees: past the last frame
    EXPECT_EQ(knob.currentFrame(), 4);
    EXPECT_NEAR(knob.angle(), 30.0f, 1e-3);
    knob.TimerTick();
    knob.TimerTick();
    EXPECT_EQ(reports, (std::vector<std::string>{"KNOB_SHUTTLE 2", "KNOB_SHUTTLE 2"}));
    // Released, it springs back on the next tick and reports no more.
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(10, 20));
    knob.TimerTick();
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(knob.currentFrame(), 2);
    EXPECT_FALSE(knob.timerRunning());
    EXPECT_EQ(PixelAt(d, centre), KnobFrameColour(3));

    // Turned the other way and left on the timer: it reports by itself.
    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(20, 10));
    nwtest::Move(knob, QPoint(18, 4), Qt::LeftButton);  // -36.9 degrees
    EXPECT_EQ(knob.currentFrame(), 0);
    for (int i = 0; i < 100 && reports.size() < 3; ++i) QTest::qWait(20);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[2], "KNOB_SHUTTLE -2");
    // A release over another control ends the drag too.
    CSkinDialogButton &play = *d.FindButton("BUTTON_PLAY");
    nwtest::Press(play, QPoint(2, 2));
    nwtest::Release(play, QPoint(2, 2));
    EXPECT_FALSE(knob.dragging());
    knob.TimerTick();
    EXPECT_EQ(knob.currentFrame(), 2);
    knob.Enable(false);
    EXPECT_EQ(PixelAt(d, centre), nwtest::kKnobDisabled);
}

TEST_F(SkinWheelTest, KnobFramesThatCannotBeNamedOrOpenedLoadNothing) {
    // A picture without an extension names no frames and shows nothing; a
    // missing frame shows the picture message; both knobs stay usable.
    Replace("skin.ini", "1=KNOB_SHUTTLE,MAIN,250,100,20,20,0,knob/knob.bmp,5,3,260,110,15,100",
            "1=KNOB_SHUTTLE,MAIN,250,100,20,20,0,knob.v2/knob,5,3,260,110,15,100\n"
            "2=KNOB_GONE,MAIN,250,100,20,20,0,knob/gone.bmp,2,1,260,110,15,100");
    nwtest::RecordingDialog &d = Load();
    CWheelScroller &plain = *d.FindWheel("KNOB_SHUTTLE");
    EXPECT_TRUE(plain.frames().empty());
    EXPECT_EQ(d.FindWheel("KNOB_GONE")->frames().size(), 2u);
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].text.rfind("ERROR LoadPictureFile  ", 0), 0u);
    EXPECT_NE(boxes.boxes()[0].text.find("knob/gone1.bmp"), std::string::npos);
    EXPECT_NE(boxes.boxes()[2].text.find("knob/gone_disabled.bmp"), std::string::npos);
    QTest::mousePress(&plain, Qt::LeftButton, {}, QPoint(20, 10));
    nwtest::Move(plain, QPoint(10, 20), Qt::LeftButton);
    PixelAt(d, QPoint(260, 110));
    QTest::mouseRelease(&plain, Qt::LeftButton, {}, QPoint(10, 20));
}

}  // namespace
}  // namespace nw
