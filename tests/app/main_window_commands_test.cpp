/*
 * Checks what the main window's buttons, sliders and lists do to a display and which requests they
 * make. The commands read and partly change a CameraDisplay, and a RecordingSender notes their
 * requests as lines of text in sent, which the tests compare in order. Other helpers only compute
 * a value, such as the next speed or the wheel's target. The display and the log both keep their
 * state between calls, so a new sequence starts by resetting them or with fresh ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window_commands.h"
#include "app/recording_sender.h"
#include "connection/camera_display.h"

namespace nw {
namespace {

using Lines = std::vector<std::string>;

TEST(MainWindowCommands, FastForwardAndRewindStepTheSpeed) {
    CameraDisplay d;
    RecordingSender send;
    d.playSpeed = 1.0;
    // Each press starts from the speed the one before it reached: after 3 comes 1.3 * 3 + 2.6 =
    // 6.5, then 1.3 * 6.5 + 2.6 = 11.05.
    for (int i = 0; i < 3; ++i) PressFastForward(d, send);
    EXPECT_EQ(send.sent, (Lines{"speed 3", "speed 6.5", "speed 11.05"}));

    send.sent.clear();
    d.playSpeed = 1.0;
    for (int i = 0; i < 3; ++i) PressRewind(d, send);
    EXPECT_EQ(send.sent, (Lines{"speed -3", "speed -6.5", "speed -11.05"}));

    // Turning round starts again from three times normal.
    const struct {
        double from, ff, rew;
    } cases[] = {
        {0.0, 3.0, -3.0}, {1.0, 3.0, -3.0}, {1.5, 4.55, -3.0}, {-3.0, 3.0, -6.5}, {-0.5, 3.0, -3.25}};
    // Fast forward from normal speed gives exactly 3, but 1.5 goes on to 1.3 * 1.5 + 2.6 = 4.55.
    // For rewind, -0.5 already counts as running backwards and gives -3.25 rather than -3.
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(NextFastForwardSpeed(c.from), c.ff) << c.from;
        EXPECT_DOUBLE_EQ(NextRewindSpeed(c.from), c.rew) << c.from;
    }
}

TEST(MainWindowCommands, PlayPauseAndQualityButtonsSendTheirCommands) {
    CameraDisplay d;
    RecordingSender send;
    d.playMode = 0;
    PressPause(d, send);
    // Pause toggles, asking for mode 1 from 0 and for mode 0 from 1. Play makes two requests, mode
    // 0 and then speed 1.
    d.playMode = 1;
    PressPause(d, send);
    PressPlay(d, send);
    for (QualityButton b :
         {QualityButton::Low, QualityButton::Medium, QualityButton::High, QualityButton::Best})
        PressQuality(d, b, send);
    EXPECT_EQ(send.sent, (Lines{"playMode 1", "playMode 0", "playMode 0", "speed 1", "quality 2 4 50",
                                "quality 2 2 40", "quality 1 2 35", "quality 1 1 30"}));
    EXPECT_EQ(QualityButtonNamed("BUTTON_QUAL_MED"), QualityButton::Medium);
    EXPECT_EQ(QualityButtonNamed("BUTTON_QUAL"), std::nullopt);

    // The quality bar steps through the table's rows; values past its ends stay on them.
    send.sent.clear();
    for (int v : {0, 5, 9, 10, -1}) QualityBarChanged(d, v, send);
    EXPECT_EQ(send.sent, (Lines{"quality 2 4 30", "quality 1 2 35", "quality 1 1 100", "quality 1 1 100",
                                "quality 2 4 30"}));
}

TEST(MainWindowCommands, CameraButtonsWithAndWithoutSwitching) {
    const struct {
        uint8_t mask;
        int button;
        uint8_t maskAfter;
        Lines sent;
    } clicks[] = {
        {0, 2, 0, {"select 2"}},
        {0b0101, 1, 0b0111, {"wait"}},  // switching on: only the mask changes,
                                        // nothing is sent
        {0b0101, 0, 0b0100, {"wait"}},
        {0b0001, 0, 0, {"wait"}},
        {0, 4, 0, {}},  // no such button
    };
    // With a mask of 0 a click selects a camera. Otherwise it flips that button's bit: 0b0101
    // becomes 0b0111 with button 1 and 0b0100 with button 0. Clearing the last bit leaves 0, so
    // the next click would select again.
    for (const auto &c : clicks) {
        CameraDisplay d;
        RecordingSender send;
        d.channelInfoB = c.mask;
        PressCameraButton(d, c.button, send);
        EXPECT_EQ(d.channelInfoB, c.maskAfter) << int(c.mask) << " " << c.button;
        EXPECT_EQ(send.sent, c.sent) << int(c.mask) << " " << c.button;
    }

    CameraDisplay d;
    RecordingSender send;
    d.channelInfoB = 0b0101;
    DoubleClickCameraButton(d, 3, send);  // a double click switches even while switching is on
    d.channelInfoB = 0;
    DoubleClickCameraButton(d, 1, send);
    EXPECT_EQ(send.sent, (Lines{"wait", "select 3", "select 1"}));

    // The switch button sets all four bits, 15, when the mask is 0 and clears them when it is 15.
    PressCameraSwitch(d, send);
    EXPECT_EQ(d.channelInfoB, 15);
    PressCameraSwitch(d, send);
    EXPECT_EQ(d.channelInfoB, 0);
}

// One slider step is 0.03 fps, so 332 stands for 9.96. From 9.95 up the label has one decimal
// instead of two, which keeps 10.0 as wide as 9.93.
TEST(MainWindowCommands, FrameRateLabelsAndIntervals) {
    const struct {
        int slider;
        const char *label;
        float interval;
    } cases[] = {
        {332, "10.0 fps", 1000.0f / 9.96f},  // 9.96 is at or above 9.95
        {331, "9.93 fps", 1000.0f / 9.93f},
        {1000, "30.0 fps", 1000.0f / 30.0f},
        {100, "3.00 fps", 1000.0f / 3.0f},
        {0, "0.03 fps", 1000.0f / 0.03f},  // no rate of 0: one step is the least
    };
    for (const auto &c : cases) {
        CameraDisplay d;
        EXPECT_EQ(SetPlaybackFps(d, SliderFps(c.slider)), c.label) << c.slider;
        // The intervals run from about 33 to over 33000, so the tolerance scales with the expected
        // value.
        EXPECT_NEAR(d.minFrameInterval.load(), c.interval, c.interval * 1e-5) << c.slider;
    }
}

// Reverses the progress bar of the refresh. Over dial-up, 50 gives a JPEG quality of 100 - 0.9 *
// 50 = 55; otherwise 11 gives 1.5 + 0.3 * 11 = 4.8 fps. The refresh cuts its position to a whole
// step, so 5 fps comes back as 4.8.
TEST(MainWindowCommands, FpsLevelBarAsksForARateOrADialUpQuality) {
    const struct {
        int value;
        bool dialUp;
        std::optional<int> quality;
        std::optional<float> fps;
    } cases[] = {
        {100, true, 10, std::nullopt},     {0, true, 100, std::nullopt},
        {50, true, 55, std::nullopt},      {11, false, std::nullopt, 4.8f},  // the refresh shows 5 fps as 11
        {95, false, std::nullopt, 30.0f},  {0, false, std::nullopt, 1.5f},
        {250, false, std::nullopt, 31.5f},  // kept to the bar's 0..100
    };
    for (const auto &c : cases) {
        const FpsBarRequest r = ProgressFpsRequest(c.value, c.dialUp);
        EXPECT_EQ(r.jpegQuality, c.quality) << c.value;
        // A mismatch has to stop the test here, since reading *r.fps from an empty optional is
        // undefined.
        ASSERT_EQ(r.fps.has_value(), c.fps.has_value()) << c.value;
        if (c.fps) {
            EXPECT_NEAR(*r.fps, *c.fps, 1e-5) << c.value;
        }
    }
}

TEST(MainWindowCommands, AudioListLinesChooseListenOrTalk) {
    const struct {
        int line, sources;
        std::optional<int> listen;
        bool talk;
    } cases[] = {{0, 3, std::nullopt, false}, {1, 3, 0, false},           {3, 3, 2, false},
                 {4, 3, std::nullopt, true},  {1, 0, std::nullopt, true}, {0, 0, std::nullopt, false}};
    for (const auto &c : cases) {
        const AudioLineAction a = AudioLineChosen(c.line, c.sources);
        EXPECT_EQ(a.listenSource, c.listen) << c.line << "/" << c.sources;
        EXPECT_EQ(a.talk, c.talk) << c.line << "/" << c.sources;
    }
}

TEST(MainWindowCommands, WheelGoesToTheFirstPaneHoldingThePointElseTheRuler) {
    // Two overlapping panes (an enlarged pane over a small one) and a ruler below.
    const std::vector<WheelRect> panes = {{10, 10, 100, 80}, {60, 50, 200, 150}};
    const WheelRect ruler{0, 300, 400, 40};
    const struct {
        int x, y;
        WheelTarget::Kind kind;
        int pane, rx, ry;
    } cases[] = {
        {10, 10, WheelTarget::Kind::Pane, 0, 0, 0},   // top-left edge
        {110, 90, WheelTarget::Kind::Pane, 0, 0, 0},  // bottom-right edge still in
        {111, 90, WheelTarget::Kind::Pane, 1, 0, 0},  // past pane 0, inside pane 1
        {80, 60, WheelTarget::Kind::Pane, 0, 0, 0},   // both: index order
        {5, 320, WheelTarget::Kind::Ruler, -1, 5, 20}, {500, 500, WheelTarget::Kind::None, -1, 0, 0},
    };
    // Pane edges are inclusive, so x = 110, which is 10 + 100, is still inside pane 0. Panes win
    // in index order, and the pane index is -1 for other targets. Ruler positions count from the
    // ruler's own corner: y is 320 - 300 = 20.
    for (const auto &c : cases) {
        const WheelTarget t = RouteWheel(panes, ruler, c.x, c.y);
        EXPECT_EQ(t.kind, c.kind) << c.x << "," << c.y;
        EXPECT_EQ(t.pane, c.pane) << c.x << "," << c.y;
        if (c.kind == WheelTarget::Kind::Ruler) {
            EXPECT_EQ(t.rulerX, c.rx);
            EXPECT_EQ(t.rulerY, c.ry);
        }
    }
    EXPECT_EQ(RouteWheel(panes, std::nullopt, 5, 320).kind, WheelTarget::Kind::None);
}

TEST(MainWindowCommands, MotionSwitchesAndSwitchTimes) {
    const struct {
        uint32_t server;
        int showing;
        const char *sent;
    } toggles[] = {{4007999, 0, "C 21"}, {4007999, 1, "C 21"}, {4008000, 1, "C 27"}, {4008000, 0, "C 28"}};
    // Servers below 4008000 get C 21 whatever the display's state. From 4008000 on the command
    // depends on motionDisplay: C 27 while it is showing, C 28 while it is not.
    for (const auto &c : toggles) {
        CameraDisplay d;
        RecordingSender send;
        d.serverVersion = c.server;
        d.motionDisplay = c.showing;
        ToggleMotionDisplay(d, send);
        EXPECT_EQ(send.sent, Lines{c.sent}) << c.server << " " << c.showing;
    }

    // Sound on motion needs the motion display: it is switched only when it
    // does not already follow the two buttons.
    const struct {
        bool sound, show;
        int showing;
        Lines sent;
    } sounds[] = {
        {true, false, 0, {"C 28"}}, {true, true, 1, {}}, {false, false, 1, {"C 27"}}, {false, true, 1, {}}};
    // The motion display is wanted when either sound or show is set. Sound alone with the display
    // hidden sends C 28, and neither with it showing sends C 27; the other two rows already match.
    for (const auto &c : sounds) {
        CameraDisplay d;
        RecordingSender send;
        d.serverVersion = 4008000;
        d.motionDisplay = c.showing;
        SetSoundOnMotion(d, c.sound, c.show, send);
        EXPECT_EQ(d.soundOnMotion.load(), c.sound ? 1 : 0);
        EXPECT_EQ(send.sent, c.sent) << c.sound << c.show << c.showing;
    }

    CameraDisplay d;
    RecordingSender send;
    d.cameraByte = 2;
    SetSwitchTime(d, 7, send);
    EXPECT_EQ(d.switchTimes[2], 7);
    d.cameraByte = 16;  // beyond the table: nothing is stored or sent
    SetSwitchTime(d, 9, send);
    EXPECT_EQ(send.sent, Lines{"switchTimes"});
}

TEST(MainWindowCommands, MagnifySlidersMoveTheBoxWithinItsRanges) {
    CameraDisplay d;
    RecordingSender send;
    SetMagnifyZoom(d, 128, send);
    EXPECT_EQ(d.boxSize, 128.0);
    // A size of 5 is stored as the least size, 28, and the pan of 200 below as 180. Clamped calls
    // still send, which is why four requests are expected.
    SetMagnifyZoom(d, 5, send);
    EXPECT_EQ(d.boxSize, 28.0);
    SetMagnifyTilt(d, 30, send);
    SetMagnifyPan(d, 200, send);
    EXPECT_EQ(d.boxTilt, 30.0);
    EXPECT_EQ(d.boxPan, 180.0);
    EXPECT_EQ(send.sent.size(), 4u);
    d.posSource = 2;
    StopPosText(d, send);
    EXPECT_EQ(d.posSource, 0);
    EXPECT_EQ(send.sent.back(), "C 100");
}

}  // namespace
}  // namespace nw
