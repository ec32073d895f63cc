// The PTZ pad and the alarm outputs: the commands of click sequences, the
// window's place and its following of the current pane, and both windows
// opened from the default skin against the fake DVR.
#include <gtest/gtest.h>

#include <QRect>
#include <atomic>
#include <chrono>
#include <thread>

#include "connection/admin_commands.h"
#include "connection/camera_display.h"
#include "dialog_fixtures.h"
#include "dialogs/alarm_dialog.h"
#include "dialogs/alarm_outputs.h"
#include "dialogs/ptz_dialog.h"
#include "dialogs/ptz_pad.h"
#include "skinning/skin_button.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;
using Commands = std::vector<PtzCommand>;

// Sends all the clicks to the same pad, since the meaning of a digit depends on the clicks before
// it, and joins the resulting commands in order.
Commands Clicks(PtzPad &pad, std::initializer_list<const char *> names) {
    Commands all;
    for (const char *name : names) {
        const PtzPad::Outcome out = pad.Click(name);
        all.insert(all.end(), out.commands.begin(), out.commands.end());
    }
    return all;
}

// A digit acts by the mode chosen last. With no mode or goto preset it gives 22, with save preset
// 20, with goto pattern 18, and with save pattern 16, which starts a recording. The next click
// first ends that recording with 17 and the same digit, then adds its own command. The mode
// outlasts the digit: save pattern, 3, 5 gives 16 for 3, 17 for 3, then 16 for 5.
TEST(PtzPad, ClickSequences) {
    struct Case {
        std::initializer_list<const char *> clicks;
        Commands expected;
    } cases[] = {
        {{"BUTTON_SAVE_PATTERN", "BUTTON_4", "BUTTON_PAN_LEFT"}, {{16, 4, 0}, {17, 4, 0}, {8, 1, 200000}}},
        {{"BUTTON_7"}, {{22, 7, 0}}},
        {{"BUTTON_SAVE_PRESET", "BUTTON_0", "BUTTON_GOTO_PRESET", "BUTTON_0"}, {{20, 0, 0}, {22, 0, 0}}},
        {{"BUTTON_GOTO_PATTERN", "BUTTON_9", "BUTTON_9"}, {{18, 9, 0}, {18, 9, 0}}},
        {{"BUTTON_FOCUS_MINUS", "BUTTON_FOCUS_PLUS", "BUTTON_UNKNOWN"}, {}},
        // A recording pattern ends with any click, a focus or close click too.
        {{"BUTTON_SAVE_PATTERN", "BUTTON_2", "BUTTON_FOCUS_PLUS", "BUTTON_FOCUS_PLUS"},
         {{16, 2, 0}, {17, 2, 0}}},
        {{"BUTTON_SAVE_PATTERN", "BUTTON_3", "BUTTON_CLOSE"}, {{16, 3, 0}, {17, 3, 0}}},
        {{"BUTTON_SAVE_PATTERN", "BUTTON_3", "BUTTON_5"}, {{16, 3, 0}, {17, 3, 0}, {16, 5, 0}}},
        {{"BUTTON_PAN_RIGHT", "BUTTON_TILT_UP", "BUTTON_TILT_DOWN", "BUTTON_ZOOM_MINUS", "BUTTON_ZOOM_PLUS",
          "BUTTON_IRIS_MINUS", "BUTTON_IRIS_PLUS"},
         {{9, 1, 200000},
          {7, 1, 200000},
          {6, 1, 200000},
          {4, 1, 200000},
          {5, 1, 200000},
          {3, 1, 200000},
          {2, 1, 200000}}},
    };
    for (const Case &c : cases) {
        // A new pad for each case, so that no mode or unfinished recording carries over from the
        // one before.
        PtzPad pad;
        EXPECT_EQ(Clicks(pad, c.clicks), c.expected) << *c.clicks.begin();
    }
    PtzPad pad;
    EXPECT_TRUE(pad.Click("BUTTON_CLOSE").hide);
    EXPECT_FALSE(pad.Click("BUTTON_1").hide);
}

TEST(AlarmOutputs, ButtonsOutputsAndPlace) {
    EXPECT_EQ(AlarmButtonNumber("BUTTON_ALARM1"), 1);
    EXPECT_EQ(AlarmButtonNumber("BUTTON_ALARM8"), 8);
    for (const char *other :
         {"BUTTON_ALARM0", "BUTTON_ALARM9", "BUTTON_ALARM10", "BUTTON_HIDE", "BUTTON_ALARM"})
        EXPECT_EQ(AlarmButtonNumber(other), 0) << other;
    // Button numbers start at 1 and outputs at 0. A button gives a switch if its output is below
    // the server's count: with two outputs button 2 is output 1 and button 3 gives nothing, and a
    // negative count allows none.
    EXPECT_EQ(AlarmButtonClicked("BUTTON_ALARM1", true, 2), (AlarmSwitch{0, true}));
    EXPECT_EQ(AlarmButtonClicked("BUTTON_ALARM2", false, 2), (AlarmSwitch{1, false}));
    EXPECT_FALSE(AlarmButtonClicked("BUTTON_ALARM3", true, 2));
    EXPECT_FALSE(AlarmButtonClicked("BUTTON_ALARM1", true, -5));
    EXPECT_TRUE(AlarmButtonClicked("BUTTON_ALARM8", true, 1000));
    // Left of the button, centred: integer halves of both heights.
    EXPECT_EQ(PlaceBesideButton(500, 100, 21, 300, 55), (AlarmPlace{200, 83}));
    EXPECT_EQ(PlaceBesideButton(500, 100, 20, 300, 56), (AlarmPlace{200, 82}));
    EXPECT_EQ(PlaceBesideButton(10, 0, 7, 300, 3), (AlarmPlace{-290, 2}));
}

// Hiding for a pane without a display differs from closing by the user. After Hide the state goes
// on following, so the next pane with a display gets Show, and repeated refreshes do nothing. A
// reset state follows no pane until the window is opened again.
TEST(AlarmOutputs, TheRefreshKeepsTheWindowWithTheCurrentPane) {
    AlarmWindowState s;
    EXPECT_EQ(RefreshAlarmWindow(s, 1, true), AlarmRefresh::Nothing);  // never opened
    s = {true, true, 0};
    EXPECT_EQ(RefreshAlarmWindow(s, 2, true), AlarmRefresh::Nothing);
    EXPECT_EQ(s.pane, 2);
    EXPECT_EQ(RefreshAlarmWindow(s, 3, false), AlarmRefresh::Hide);
    EXPECT_FALSE(s.shown);
    EXPECT_EQ(RefreshAlarmWindow(s, 3, false), AlarmRefresh::Nothing);
    EXPECT_EQ(RefreshAlarmWindow(s, 4, true), AlarmRefresh::Show);
    s = {};  // after BUTTON_HIDE
    EXPECT_EQ(RefreshAlarmWindow(s, 4, true), AlarmRefresh::Nothing);
}

TEST(AlarmOutputs, TheParamLockIsTakenBeforeTheCommandLock) {
    nwtest::DvrDisplay dvr;
    CameraDisplay &d = *dvr.display;
    d.paramMutex = std::make_unique<CTimedMutex>(std::chrono::milliseconds(3000));
    // The short timeout makes a wrong lock order visible: if the send held this lock while waiting
    // for the param lock, the test's own Lock below would fail after 50 ms. The param lock waits
    // up to 3 seconds, long enough for the send to get through.
    d.commandMutex = std::make_shared<CTimedMutex>(std::chrono::milliseconds(50));
    std::atomic<bool> holding{false}, release{false};
    // Holds the param lock until told to let go. The flag it sets makes sure the lock is taken
    // before the send starts.
    std::thread other([&] {
        d.paramMutex->Lock();
        holding = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        d.paramMutex->Unlock();
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> sent{false};
    std::thread send([&] { sent = SendAlarmOutput(d, 2, true); });
    // Gives the sending thread time to arrive at the param lock, so the check below looks at it
    // while it is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // While the send waits for the param lock it holds no command lock.
    EXPECT_TRUE(d.commandMutex->Lock());
    d.commandMutex->Unlock();
    // Must come before the joins: the holder waits for this flag, and the send waits for the
    // holder.
    release = true;
    send.join();
    other.join();
    EXPECT_TRUE(sent);
    // Switching on is sent as 'a' with the output's index as a double; the window test below shows
    // 'b' for switching off.
    EXPECT_EQ(dvr.Sent(), nwtest::PacketBytes('a', 2.0));
}

using PtzWindow = nwtest::DialogFixture;

TEST_F(PtzWindow, OpensFromItsSkinAndSendsThePackets) {
    nwtest::DvrDisplay dvr;
    host.panes[2] = dvr.display.get();
    CPtzDlg window(nullptr, host);
    window.ShowPtz(2);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(boxes.boxes().empty());
    for (const char *name : {"BUTTON_SAVE_PATTERN", "BUTTON_4", "BUTTON_PAN_LEFT", "BUTTON_FOCUS_PLUS"}) {
        CSkinDialogButton *b = window.FindButton(name);
        ASSERT_NE(b, nullptr) << name;
        nwtest::ClickControl(*b);
    }
    // The mode button stays checked after its digit, and the focus button changed nothing.
    // Choosing another mode moves the check, so one mode shows at a time.
    EXPECT_TRUE(window.FindButton("BUTTON_SAVE_PATTERN")->IsChecked());
    EXPECT_FALSE(window.FindButton("BUTTON_GOTO_PRESET")->IsChecked());
    nwtest::ClickControl(*window.FindButton("BUTTON_GOTO_PRESET"));
    EXPECT_TRUE(window.FindButton("BUTTON_GOTO_PRESET")->IsChecked());
    EXPECT_FALSE(window.FindButton("BUTTON_SAVE_PATTERN")->IsChecked());
    nwtest::ClickControl(*window.FindButton("BUTTON_CLOSE"));
    EXPECT_FALSE(window.isVisible());
    // Each packet is 0x5a and three little-endian 32-bit numbers, 13 bytes in all. The pan's
    // 200000 is 0x30d40, sent as 40 0d 03 00. The second packet ends the pattern recording because
    // of the pan click, and the focus click adds none.
    EXPECT_EQ(dvr.Sent(), (Bytes{0x5a, 0x10, 0, 0, 0, 4, 0, 0, 0, 0,    0,    0,    0,  //
                                 0x5a, 0x11, 0, 0, 0, 4, 0, 0, 0, 0,    0,    0,    0,  //
                                 0x5a, 0x08, 0, 0, 0, 1, 0, 0, 0, 0x40, 0x0d, 0x03, 0}));
    // A pane without a display gets nothing, and nothing breaks.
    window.ShowPtz(9);
    nwtest::ClickControl(*window.FindButton("BUTTON_PAN_LEFT"));
}

using AlarmWindow = nwtest::DialogFixture;

TEST_F(AlarmWindow, OpensFromItsSkinShowsTheStatesAndSwitchesTheCurrentPanesOutputs) {
    nwtest::DvrDisplay first, second;
    first.display->alarmCount = 2;
    first.display->alarmStates[0] = 1;
    second.display->alarmCount = 8;
    host.panes[0] = first.display.get();
    host.panes[1] = second.display.get();
    host.current = 0;
    // The window asks for the button's rectangle through this function. With a top of 300 and a
    // height of 21, its middle is at 300 + 10, which the position check below uses.
    CAlarmDlg window(nullptr, host, [] { return QRect(600, 300, 70, 21); });
    window.ShowAlarms(0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(window.pos(), QPoint(600 - window.width(), 300 + 10 - window.height() / 2));
    CSkinDialogButton *one = window.FindButton("BUTTON_ALARM1");
    CSkinDialogButton *three = window.FindButton("BUTTON_ALARM3");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(one->IsChecked());
    EXPECT_FALSE(window.FindButton("BUTTON_ALARM2")->IsChecked());
    nwtest::ClickControl(*one);  // off
    nwtest::ClickControl(*one);  // on again
    nwtest::ClickControl(*three);
    EXPECT_TRUE(three->IsChecked());  // its look changes, but the server has two outputs
    EXPECT_EQ(first.display->alarmStates[0], 1);
    // The current pane changes: the click acts on its display.
    host.current = 1;
    // The pane is looked up at the time of the click, not when the window was opened, so this goes
    // to the second server as output 1 and leaves the first one's log alone.
    nwtest::ClickControl(*window.FindButton("BUTTON_ALARM2"));
    EXPECT_EQ(second.display->alarmStates[1], 1);
    nwtest::ClickControl(*window.FindButton("BUTTON_HIDE"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.state().following);
    // Two packets for the two clicks on the first button, off and then on. The click on the third
    // button sent nothing.
    EXPECT_EQ(first.Sent(), nwtest::Cat({nwtest::PacketBytes('b', 0.0), nwtest::PacketBytes('a', 0.0)}));
    EXPECT_EQ(second.Sent(), nwtest::PacketBytes('a', 1.0));
}

}  // namespace
}  // namespace nw
