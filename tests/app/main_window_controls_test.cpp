/*
 * Drives the main window through its own handlers, as the skin's controls would, and checks both
 * what it shows and what it sends. A test fills a plain display record, then Connect() attaches it
 * to pane 0 and refreshes the controls, so the record's fields come out in labels, buttons,
 * sliders and lists. Clicks and slider moves travel the other way, into the record, the pane's
 * server entry and the recording sender. The sender's list grows until a test clears it, so a
 * comparison covers what was sent since the last clear().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <chrono>
#include <thread>

#include "app/main_window_fixture.h"
#include "app/main_window_sound.h"
#include "app/recording_sender.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"

namespace nw {
namespace {

using Lines = std::vector<std::string>;

// The window with a connected pane 0 whose display is a plain record.
class MainWindowControlsTest : public ConnectedPaneTest {
protected:
    // The label is used without a null check, so name has to be one that the window binds.
    std::string Text(const char *name) { return window_->boundText(name)->text().toStdString(); }
};

TEST_F(MainWindowControlsTest, TheRefreshShowsTheConnectedDisplay) {
    EXPECT_EQ(Text("LABEL_CONNECTION"), "Disconnected");
    EXPECT_FALSE(window_->boundButton("BUTTON_PLAY")->isEnabled());
    // Bit 0 is the first channel: 0b0101 lights BUTTON_CHAN1 and leaves BUTTON_CHAN2, whose bit 1
    // is clear, unlit.
    display_.channelInfoB = 0b0101;
    display_.cameraByte = 2;
    display_.numAudioSources = 3;
    // An interval of 200 ms is 1000 / 200 = 5 frames per second, which puts the slider at 166.
    display_.minFrameInterval = 200.0f;
    // Divisors of 2 and 2 are the medium quality; BUTTON_QUAL_BEST stands for 1 and 1.
    display_.hDivisor = 2;
    display_.vDivisor = 2;
    Connect();
    EXPECT_EQ(Text("LABEL_CONNECTION"), "Live: gate");
    EXPECT_TRUE(window_->boundButton("BUTTON_DISCONNECT")->isEnabled());
    EXPECT_TRUE(window_->boundButton("BUTTON_CHAN1")->IsChecked());
    EXPECT_FALSE(window_->boundButton("BUTTON_CHAN2")->IsChecked());
    EXPECT_TRUE(window_->boundButton("BUTTON_CHAN_SWITCH")->IsChecked());
    EXPECT_TRUE(window_->boundButton("BUTTON_QUAL_MED")->IsChecked());
    EXPECT_FALSE(window_->boundButton("BUTTON_QUAL_BEST")->IsChecked());
    EXPECT_EQ(window_->boundSlider("SLIDER_FPS")->value(), 166);
    EXPECT_EQ(Text("LABEL_FPS"), "   5 fps");
    // Three sources make five lines: "No Audio" comes first, so audio channel n sits on line n +
    // 1, and sending takes the last line.
    EXPECT_EQ(window_->listLines("LIST_AUDIO").lines,
              (Lines{"No Audio", "Audio Ch 0", "Audio Ch 1", "Audio Ch 2", "Send Audio"}));
    EXPECT_EQ(window_->listLines("LIST_CHANNEL").lines, (Lines{"Camera1", "Camera2", "Camera3", "Camera4"}));
    // The selection is counted from 0, so a cameraByte of 2 picks "Camera3".
    EXPECT_EQ(window_->listLines("LIST_CHANNEL").selected, 2);
    EXPECT_EQ(window_->listLines("LIST_SERVER").selected, 1);  // "gate"
    // The skin's lists show the same.
    CSkinDialogCombo *audio = window_->FindList("LIST_AUDIO");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetCount(), 5);
    EXPECT_EQ(audio->GetLBText(4), "Send Audio");
    EXPECT_EQ(audio->GetCurSel(), 0);
    CSkinDialogCombo *servers = window_->FindList("LIST_SERVER");
    ASSERT_NE(servers, nullptr);
    EXPECT_EQ(servers->GetCount(), 3);
    EXPECT_EQ(servers->GetCurSel(), 1);
    EXPECT_EQ(window_->FindList("LIST_DISPLAY")->GetLBText(15), "Display 16");

    // Another pane is idle: the controls follow the pane chosen.
    window_->SelectDisplay(5);
    EXPECT_EQ(window_->currentDisplay(), 5);
    EXPECT_TRUE(window_->pane(5)->selected());
    EXPECT_FALSE(window_->pane(0)->selected());
    EXPECT_EQ(Text("LABEL_CONNECTION"), "Disconnected");
    EXPECT_EQ(window_->boundSlider("SLIDER_FPS")->value(), 500);
    EXPECT_EQ(window_->listLines("LIST_DISPLAY").selected, 5);
}

TEST_F(MainWindowControlsTest, ButtonsSlidersAndBarsActOnTheCurrentDisplay) {
    // Nothing connected: the transport buttons send nothing.
    window_->OnButtonClicked("BUTTON_PLAY");
    EXPECT_TRUE(send_.sent.empty());

    Connect();
    // Order matters here: the second fast-forward builds on the speed the first one set, 3 and
    // then 6.5, and the channel clicks work on the mask left by the click before.
    for (const char *b : {"BUTTON_FASTFORWARD", "BUTTON_FASTFORWARD", "BUTTON_QUAL_BEST", "BUTTON_PAUSE",
                          "BUTTON_CHAN2", "BUTTON_CHAN_SWITCH", "BUTTON_CHAN3"})
        window_->OnButtonClicked(b);
    EXPECT_EQ(send_.sent,
              (Lines{"speed 3", "speed 6.5", "quality 1 1 30", "playMode 1", "select 1", "wait", "wait"}));
    // CHAN3's bit 2 is clear while bits 0, 1 and 3 are set, so the last click took one channel out
    // of the group.
    EXPECT_EQ(display_.channelInfoB, 0b1011);
    EXPECT_TRUE(window_->boundButton("BUTTON_QUAL_BEST")->IsChecked());
    EXPECT_FALSE(window_->boundButton("BUTTON_QUAL_LOW")->IsChecked());

    send_.sent.clear();
    // The number in "select" counts from 0, so BUTTON_CHAN4 sends 3.
    window_->OnButtonDoubleClicked("BUTTON_CHAN4");
    EXPECT_EQ(send_.sent, (Lines{"wait", "select 3"}));

    window_->OnTrackbarChanged("SLIDER_FPS", CSkinDialog::kThumbPosition, 332);
    EXPECT_EQ(Text("LABEL_FPS"), "10.0 fps");
    // The bar is set first and the window told afterwards, because OnProgressChanged is given only
    // the name and has to read the value from the bar.
    window_->boundProgress("PROGRESS_FPS")->SetValue(11);
    window_->OnProgressChanged("PROGRESS_FPS");
    // A bar value of 11 means 4.8 frames per second, kept as an interval of about 208.33 ms; the
    // tolerance absorbs float rounding.
    EXPECT_NEAR(display_.minFrameInterval.load(), 1000.0f / 4.8f, 0.01f);
    EXPECT_EQ(Text("LABEL_FPS"), "4.80 fps");

    // Local recording: on for the current display, off again for it.
    send_.sent.clear();
    window_->OnButtonClicked("BUTTON_LOC_RECORD");
    EXPECT_EQ(window_->localRecordDisplay(), 0);
    window_->OnButtonClicked("BUTTON_LOC_RECORD");
    EXPECT_EQ(window_->localRecordDisplay(), -1);
    EXPECT_EQ(send_.sent, (Lines{"local on", "local off"}));

    window_->OnButtonClicked("BUTTON_16X");
    // One cell is a scale of 0.5, so 2.0 is four times that.
    EXPECT_EQ(window_->pane(0)->scale(), 2.0f);
    EXPECT_TRUE(window_->boundButton("BUTTON_16X")->IsChecked());
    EXPECT_FALSE(window_->boundButton("BUTTON_1X")->IsChecked());
    window_->OnButtonClicked("BUTTON_1X");
    EXPECT_EQ(window_->pane(0)->scale(), 0.5f);

    // The dewarp sliders keep their values in the pane's server entry.
    send_.sent.clear();
    window_->OnTrackbarChanged("SLIDER_ZOOM2", CSkinDialog::kEndTrack, 150);
    window_->OnTrackbarChanged("SLIDER_BOX2", CSkinDialog::kEndTrack, 30);
    window_->OnTrackbarChanged("SLIDER_ROT2", CSkinDialog::kEndTrack, -20);
    // This is the same shared entry that the fixture gave to pane 0, so the slider values can be
    // read back through it.
    const ServerEntryPtr gate = window_->serverList().FindServer("gate");
    EXPECT_EQ(gate->zoom, 150.0);
    EXPECT_EQ(gate->pan, 30.0);
    EXPECT_EQ(gate->tilt, -20.0);
    EXPECT_EQ(send_.sent, (Lines{"zoomTo 150", "phi 30", "theta -20"}));
    // The flag redirects two sliders: ROT2 now sets rotation instead of tilt, and BOX2 sets
    // boxSize instead of pan. The rotation is converted, 200 becoming 21.0, while the box size is
    // stored as it comes.
    gate->fisheyeFlag = 1;
    window_->OnTrackbarChanged("SLIDER_ROT2", CSkinDialog::kEndTrack, 200);
    window_->OnTrackbarChanged("SLIDER_BOX2", CSkinDialog::kEndTrack, 90);
    EXPECT_EQ(gate->rotation, 21.0);
    EXPECT_EQ(gate->boxSize, 90.0);
    gate->multiView = 1;  // a multi-view entry takes nothing from the sliders
    window_->OnTrackbarChanged("SLIDER_ZOOM2", CSkinDialog::kEndTrack, 99);
    EXPECT_EQ(gate->zoom, 150.0);
}

TEST_F(MainWindowControlsTest, ServerMenusHoldTheServersAndSetThePosText) {
    // The servers read from servers.dat are in the menu.
    ASSERT_EQ(window_->serverMenus().serverItems().size(), 2u);
    // Command ids start at 2001 and follow the order of the server list.
    EXPECT_EQ(window_->serverMenus().ServerForCommand(2001), "gate");
    EXPECT_EQ(window_->serverMenus().ServerForCommand(2002), "yard");
    // Sent before Connect(), while pane 0 is idle, so a connection attempt would show in
    // connecting().
    window_->OnServerMenu(2100);  // no such item: nothing happens
    EXPECT_FALSE(window_->pane(0)->connecting());

    Connect();
    display_.numPos = 2;
    display_.boxSize = 120;
    window_->serverMenus().SetPosItems(2);
    window_->OnDisplayMenu(2503);
    EXPECT_EQ(display_.posSource, 1);
    window_->OnDisplayMenu(2505);
    EXPECT_EQ(display_.posSource, 0);
    window_->OnDisplayMenu(2501);
    EXPECT_EQ(display_.boxSize, 28.0);
    EXPECT_EQ(window_->boundProgress("PROGRESS_ZOOM")->value(), 0);
    // Nothing was cleared in this test, so these two lines are all that the three display menu
    // commands sent.
    EXPECT_EQ(send_.sent, (Lines{"C 100", "magnify"}));
}

TEST_F(MainWindowControlsTest, FrameJogAndWheelRouting) {
    Connect();
    // The speeds sent depend on the current one, so the test starts from a known 1.0.
    display_.playSpeed = 1.0;
    window_->OnFrameJog(6);
    window_->OnFrameJog(5);    // past +9: one fast-forward, 1 left over
    window_->OnFrameJog(-12);  // -11: one rewind
    // Ten steps are used up by the rewind, so -11 leaves -1, and -8 more only reaches -9, which is
    // not past the limit and sends nothing.
    window_->OnFrameJog(-8);
    EXPECT_EQ(send_.sent, (Lines{"speed 3", "speed -3"}));

    // A turn over an idle pane is taken by it; outside every pane by nobody.
    const QRect third = window_->pane(3)->geometry();
    // QRect::bottomRight() is the last pixel inside, so this point lies one pixel beyond the pane
    // on both axes and the turn is still taken.
    EXPECT_EQ(window_->RouteWheelTurn(third.bottomRight() + QPoint(1, 1), {}, {}, 120), 1);
    EXPECT_EQ(window_->RouteWheelTurn(QPoint(1000, 5), {}, {}, 120), 0);
}

TEST_F(MainWindowControlsTest, KeysTimerAndStatusLine) {
    for (int key : {int(Qt::Key_F1), int(Qt::Key_F2), int(Qt::Key_Escape), int(Qt::Key_Return)})
        EXPECT_TRUE(window_->PreTranslateKey(key)) << key;
    EXPECT_FALSE(window_->PreTranslateKey(Qt::Key_A));

    EXPECT_TRUE(window_->timerFired());
    window_->StartOneShotTimer(0);
    // Even a delay of 0 needs the event loop, so the timer cannot have fired yet.
    EXPECT_FALSE(window_->timerFired());
    for (int i = 0; i < 200 && !window_->timerFired(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(window_->timerFired());

    // A notice reaches LABEL_INFO from its own thread and is cleared after its time.
    window_->ShowStatusNotice("Image saved to images/x.jpg", 100);
    bool shown = false;
    // Waits up to about 2 seconds for a notice of 100 ms. The shown flag keeps a label that is
    // still empty before the notice arrives from ending the loop.
    for (int i = 0; i < 400; ++i) {
        QApplication::processEvents();
        if (Text("LABEL_INFO") == "Image saved to images/x.jpg") shown = true;
        if (shown && Text("LABEL_INFO").empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(Text("LABEL_INFO"), "");
}

TEST_F(MainWindowControlsTest, ListChoicesSwitchThePaneItsServerAndItsCamera) {
    // A camera other than 0 is set first, so that the reset to 0 by the server choice can be seen.
    window_->pane(0)->setCamera(2);
    window_->SelectListLine("LIST_SERVER", 2);
    EXPECT_EQ(window_->pane(0)->server(), "yard");
    EXPECT_EQ(window_->pane(0)->camera(), 0);
    window_->SelectListLine("LIST_SERVER", 0);  // the empty line: no server
    EXPECT_EQ(window_->pane(0)->server(), "");

    // A choice made in the skin's list.
    window_->FindList("LIST_SERVER")->SetCurSel(1);
    window_->OnListSelChange("LIST_SERVER");
    EXPECT_EQ(window_->pane(0)->server(), "gate");

    window_->SelectListLine("LIST_DISPLAY", 7);
    EXPECT_EQ(window_->currentDisplay(), 7);
    EXPECT_TRUE(window_->pane(7)->selected());
    // Lines run from 0 to 15, so 16 is the first one past the end.
    window_->SelectListLine("LIST_DISPLAY", 16);  // no such line: nothing changes
    EXPECT_EQ(window_->currentDisplay(), 7);
}

TEST_F(MainWindowControlsTest, SelectingAChannelWithoutARecorderKeepsTheWindowWorking) {
    // Only channel 0 records outside folder mode: another channel has no
    // recorder, and the refresh reads that as not recording.
    EXPECT_NE(window_->currentRecorder(), nullptr);
    window_->SelectChannel(3);
    EXPECT_EQ(window_->currentRecorder(), nullptr);
    EXPECT_EQ(window_->pane(0)->camera(), 3);
    // The refresh has to cope with a null recorder here; it leaves this flag at 0.
    EXPECT_EQ(window_->controlView().flags[6], 0);
    window_->SelectChannel(0);
    EXPECT_EQ(window_->currentRecorder(), window_->recorder(0));
    window_->SelectChannel(-1);  // out of range: nothing changes
    window_->SelectChannel(99);
    EXPECT_EQ(window_->pane(0)->camera(), 0);
}

}  // namespace
}  // namespace nw
