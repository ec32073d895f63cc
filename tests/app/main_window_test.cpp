/*
 * Starts whole main windows in a scratch folder and checks how they come up, restore their panes,
 * serve session threads and shut down. A window takes its folders, a shared closing flag and a set
 * of services when it is constructed; OnInitDialog() then reads the skin and files, so files have
 * to be written before that call. Fakes given as services record what the window asks of the
 * screen, the prompt, playback and sessions. close() raises the closing flag, stops active
 * sessions and restores a switched screen mode, and the tests look at the records afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "app/main_window_fixture.h"
#include "app/main_window_sound.h"
#include "app/video_panels_file.h"
#include "app/viewer_dlg.h"
#include "audio/fake_sound_backend.h"
#include "display/surface.h"
#include "skinning/recording_message_boxes.h"
#include "skinning/skin_button.h"
#include "skinning/skin_wheel.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

TEST_F(MainWindowTest, ComesUpFromTheDefaultSkinOnBothScreenSizes) {
    // One row for each screen size: the skin index expected, the window size, and the places of
    // pane 0 and pane 15.
    struct Case {
        ScreenInfo screen;
        int skin;
        QSize size;
        // Cells are separated by one pixel. On the small skin a cell is 616 / 4 = 154 by 460 / 4 =
        // 115, so the last pane starts at x = 6 + 3 * 155 = 471 and y = 36 + 3 * 116 = 384.
        QRect firstPane, lastPane;
    } cases[] = {
        {{1024, 768, 24},
         0,
         {1024, 768},
         {6, 36, 154, 115},
         {6 + 3 + 3 * 616 / 4, 36 + 3 + 3 * 460 / 4, 154, 115}},
        {{1920, 1080, 24},
         1,
         {1920, 1080},
         {6, 36, 360, 204},
         {6 + 3 + 3 * 1440 / 4, 36 + 3 + 3 * 816 / 4, 360, 204}},
    };
    for (const Case &c : cases) {
        auto window = Start(c.screen);
        ASSERT_TRUE(window->OnInitDialog());
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(boxes_.boxes().empty()) << boxes_.boxes().front().text;
        EXPECT_TRUE(boxes_.endStatuses().empty());
        EXPECT_EQ(window->windowTitle().toStdString(), "Nightwarden 4.0.5");
        EXPECT_EQ(window->chosenSkin(), c.skin);
        EXPECT_EQ(window->skinSize(), c.size);
        EXPECT_TRUE(window->startupDone());
        // The sound objects exist from the construction on; the device opens
        // nothing until talking or listening begins.
        EXPECT_NE(window->sound().recorder(), nullptr);
        EXPECT_NE(window->sound().speaker(), nullptr);
        EXPECT_NE(window->sound().device(), nullptr);
        EXPECT_FALSE(window->sound().capturing());
        EXPECT_FALSE(window->sound().playing());
        for (int i = 0; i < kPaneCount; ++i) {
            ASSERT_NE(window->pane(i), nullptr);
            EXPECT_EQ(window->pane(i)->size(), c.firstPane.size()) << i;
            // Checked for each pane, since the geometry comparisons below cover only the first and
            // the last.
            EXPECT_TRUE(window->videoArea().contains(window->pane(i)->geometry())) << i;
        }
        EXPECT_EQ(window->pane(0)->geometry(), c.firstPane);
        EXPECT_EQ(window->pane(15)->geometry(), c.lastPane);
        // Every control the main window binds is in the skin.
        for (const char *name : {"BUTTON_MAXIMIZE", "BUTTON_CONNECT", "BUTTON_PLAY", "BUTTON_OPEN_REC_PAN",
                                 "BUTTON_AUDIO_SEND", "BUTTON_QUAL_BEST"})
            EXPECT_NE(window->boundButton(name), nullptr) << name;
        for (const char *name : {"SLIDER_ROT2", "SLIDER_FPS"})
            EXPECT_NE(window->boundSlider(name), nullptr) << name;
        for (const char *name : {"LABEL_INFO", "LABEL_CALENDAR", "LABEL_CONNECTION"})
            EXPECT_NE(window->boundText(name), nullptr) << name;
        EXPECT_NE(window->boundProgress("PROGRESS_ZOOM"), nullptr);
        EXPECT_TRUE(window->boundButton("BUTTON_1X")->IsChecked());
        EXPECT_FALSE(window->boundButton("BUTTON_DISCONNECT")->isEnabled());  // nothing connected
        EXPECT_TRUE(window->boundButton("BUTTON_CONNECT")->isEnabled());

        // The selected idle pane shows the skin's Over look, the others Main.
        window->show();
        // grab() renders the widget and its children into a picture, so the look can be checked
        // without reading the screen.
        const QImage shot = window->grab().toImage();
        // Ten pixels in from the corner keeps both samples clear of the pane borders.
        const QPoint inFirst = window->pane(0)->geometry().topLeft() + QPoint(10, 10);
        const QPoint inSecond = window->pane(1)->geometry().topLeft() + QPoint(10, 10);
        EXPECT_NE(shot.pixel(inFirst), shot.pixel(inSecond));
        EXPECT_LT(qGray(shot.pixel(inSecond)), 20);  // the black video area
        // The pane border is grey 160, in the gap between two cells.
        const QPoint border = window->pane(2)->geometry().topLeft() + QPoint(5, -1);
        EXPECT_EQ(QColor(shot.pixel(border)), QColor(160, 160, 160));
        window->close();
        EXPECT_TRUE(closing_.load());
        // close() set the flag that these windows share, so it is lowered again before the next
        // pass starts a new window.
        closing_ = false;
    }
}

TEST_F(MainWindowTest, RestoresPanesWithoutConnectingAndPresentsPictures) {
    std::vector<VideoPanelRecord> records(16);
    // A record holds the server name, the scale and the camera. The scale of 2.0 is there to show
    // that it is not restored.
    records[3] = {"yard", 2.0f, 7};
    records[4] = {"unknown", 0.5f, 2};
    // The file has to exist before OnInitDialog(), which restores the panes from it.
    ASSERT_TRUE(WriteVideoPanelsFile(records));
    auto window = Start({1024, 768, 24});
    ASSERT_TRUE(window->OnInitDialog());
    EXPECT_EQ(window->pane(3)->server(), "yard");
    EXPECT_EQ(window->pane(3)->camera(), 7);
    EXPECT_EQ(window->pane(3)->scale(), 0.5f);  // every pane starts at one cell
    // A server name that is not in the list is dropped, but the camera saved with it is kept.
    EXPECT_EQ(window->pane(4)->server(), "");
    EXPECT_EQ(window->pane(4)->camera(), 2);
    EXPECT_FALSE(window->pane(3)->connected());
    // The empty first line is the choice of no server.
    EXPECT_EQ(window->serverComboLines(), (std::vector<std::string>{"", "gate", "yard"}));

    // A display's back surface reaches the pane through its presenter.
    auto back = Surface::create(64, 48, PixelFormat::xrgb32());
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Each pixel takes four bytes. Going through row(y) keeps the loop independent of how
            // the rows are laid out in memory.
            uint8_t *p = back->row(y) + x * 4;
            p[0] = 30;   // blue
            p[1] = 120;  // green
            p[2] = 220;  // red
        }
    EXPECT_EQ(window->pane(2)->present(*back, {0, 0, 64, 48}, {0, 0, 64, 48}), PresentResult::Ok);
    const QImage picture = window->pane(2)->presentedPicture();
    ASSERT_EQ(picture.size(), QSize(64, 48));
    // The bytes were written blue first, while QColor takes red first, so this also checks the
    // channel order.
    EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor(220, 120, 30));
    // A rectangle 65 wide reaches one pixel past the 64 wide surface, so present() refuses it.
    EXPECT_EQ(window->pane(2)->present(*back, {0, 0, 65, 48}, {0, 0, 64, 48}), PresentResult::Failed);
    window->close();
}

TEST_F(MainWindowTest, BackslashSkinPathsAndAMissingOverPicture) {
    // skinOptions.txt written with backslashes opens the same skin.
    nwtest::WriteFileBytes(
        "skinOptions.txt",
        "DEFAULT TO CURRENT SCREEN RESOLUTION: yes\nSKIN=skin\\main1024\\skin.ini FULLSCREEN=no "
        "WIDTH=1024 HEIGHT=768\n");
    {
        // The inner block destroys this window before the options file is rewritten and the second
        // window starts.
        auto window = Start({1024, 768, 24});
        ASSERT_TRUE(window->OnInitDialog());
        EXPECT_TRUE(boxes_.boxes().empty()) << boxes_.boxes().front().text;
        EXPECT_NE(window->boundButton("BUTTON_CONNECT"), nullptr);
        window->close();
    }

    // A copy of the skin whose Over picture is missing: one message, and the
    // selected pane shows the Main picture.
    const fs::path skin = fs::read_symlink(dir_.path() / "skin") / "main1024";
    const fs::path copy = dir_.path() / "broken" / "main1024";
    fs::create_directories(copy);
    for (const auto &entry : fs::directory_iterator(skin))
        if (entry.path().filename() != "skin.ini")
            fs::create_symlink(entry.path(), copy / entry.path().filename());
    std::string ini = nwtest::ReadFileBytes((skin / "skin.ini").string());
    const size_t at = ini.find("Over=over.jpg");
    // Stops here if the line is not found, because replace() throws when given npos.
    ASSERT_NE(at, std::string::npos);
    // 13 is the length of "Over=over.jpg", so exactly that entry is replaced.
    ini.replace(at, 13, "Over=gone.jpg");
    nwtest::WriteFileBytes((copy / "skin.ini").string(), ini);
    nwtest::WriteFileBytes(
        "skinOptions.txt",
        "DEFAULT TO CURRENT SCREEN RESOLUTION: yes\nSKIN=broken/main1024/skin.ini FULLSCREEN=no "
        "WIDTH=1024 HEIGHT=768\n");
    boxes_.clear();
    auto window = Start({1024, 768, 24});
    ASSERT_TRUE(window->OnInitDialog());
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_NE(boxes_.boxes()[0].text.find("gone.jpg"), std::string::npos) << boxes_.boxes()[0].text;
    // Equal cache keys mean that both are the same picture data, not merely two pictures that look
    // alike.
    EXPECT_EQ(window->idlePicture(true).cacheKey(), window->mainPicture().cacheKey());
    window->close();
}

TEST_F(MainWindowTest, MissingSkinsEndTheStart) {
    // The only skin offered needs 1920 x 1080, while the screen is 1024 x 768 and the fixture's
    // driver offers no mode to switch to.
    nwtest::WriteFileBytes(
        "skinOptions.txt",
        "DEFAULT TO CURRENT SCREEN RESOLUTION: no\nSKIN=skin/main1920/skin.ini FULLSCREEN=yes "
        "WIDTH=1920 HEIGHT=1080\n");
    auto window = Start({1024, 768, 24});
    EXPECT_FALSE(window->OnInitDialog());
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, "No available skin can possibly be used by your display");
    EXPECT_EQ(boxes_.endStatuses(), std::vector<int>{1});

    // Clears the end statuses too, so the single 1 expected below comes from the second start.
    boxes_.clear();
    // With no options file there is no skin to choose from, and the start ends with the same
    // status.
    fs::remove("skinOptions.txt");
    auto second = Start({1024, 768, 24});
    EXPECT_FALSE(second->OnInitDialog());
    EXPECT_EQ(boxes_.endStatuses(), std::vector<int>{1});
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// Answers yes to each question and keeps it as "caption: text", so a test can check the wording
// and how often it was asked.
class YesPrompt : public YesNoPrompt {
public:
    bool Ask(const std::string &text, const std::string &caption) override {
        asked.push_back(caption + ": " + text);
        return true;
    }
    std::vector<std::string> asked;
};

// Notes each request as a (pane, channel) pair in the order of arrival and plays nothing.
class RecordingPlayback : public ChannelAutoplay {
public:
    void PlayChannel(int pane, int channel) override { played.push_back({pane, channel}); }
    std::vector<std::pair<int, int>> played;
};

TEST_F(MainWindowTest, FolderModeReadsTheCopiedIndexAndOffersAutoplay) {
    const fs::path cd = dir_.path() / "disc";
    fs::create_directories(cd);
    // One start event is enough for an index. The same bytes go into the files for channels 0, 3
    // and 6, which leaves gaps between the channels.
    const Timeval start{1700000000, 0};
    const KeyEventList one = {MakeKeyEventEntry(1, start, kActionStartRecording)};
    const auto bytes = SerializeKeyEvents(one);
    for (const char *name : {"timeLabels0.dat", "timeLabels3.dat", "timeLabels6.dat"})
        nwtest::WriteFileBytes((cd / name).string(), std::string(bytes.begin(), bytes.end()));
    // Replaces the fixture's folders before the window is built, since the window receives them in
    // its constructor.
    folders_ = PrepareCdMode(cd.string(), dir_.path().string());
    ASSERT_TRUE(folders_.cdMode());

    // The prompt and the playback are handed over as plain pointers. Declared before the window,
    // they outlive it.
    YesPrompt prompt;
    RecordingPlayback playback;
    MainWindowServices services;
    services.displayModes = &modes_;
    services.screen = ScreenInfo{1024, 768, 24};
    services.suspendScreenSaver = false;
    services.soundBackend = &sound_;
    services.prompt = &prompt;
    services.playback = &playback;
    // With no spacing between the starts the test need not wait for them one by one.
    services.autoplaySpacingMs = 0;
    CViewerDlg window(folders_, closing_, services);
    window.splash().setEnabled(false);
    ASSERT_TRUE(window.OnInitDialog());
    EXPECT_EQ(window.localRecordings().size(), 1u);
    EXPECT_NE(window.recorder(15), nullptr);  // every channel has its recorder in folder mode

    window.show();
    window.grab();  // the first paint asks once
    // Playback starts from the event loop, so events are processed until three channels have
    // started or about 5 seconds have passed.
    for (int i = 0; i < 500 && playback.played.size() < 3; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0],
              "Play Files: Would you like to automatically begin playing files from your CDROM?");
    // The channel is the number in the file name, and the panes advance by four: channels 0, 3 and
    // 6 go to panes 0, 4 and 8.
    EXPECT_EQ(playback.played, (std::vector<std::pair<int, int>>{{0, 0}, {4, 3}, {8, 6}}));
    // A second paint, with its events processed, must not bring the question back.
    window.grab();
    QApplication::processEvents();
    EXPECT_EQ(prompt.asked.size(), 1u);
    window.close();
}

}  // namespace
}  // namespace nw

#include "app/gui_session_window.h"
#include "connection/camera_display.h"

namespace nw {
namespace {

TEST_F(MainWindowTest, SessionCallsReachThePanesOnTheGuiThread) {
    auto window = Start({1024, 768, 24});
    ASSERT_TRUE(window->OnInitDialog());
    CameraDisplay display;
    // Pane 5 is used so that the calls have to find the pane by its display, not take the current
    // one.
    window->pane(5)->attachDisplay(&display);
    GuiSessionWindow calls(*window);
    EXPECT_EQ(calls.currentDisplay(), nullptr);  // pane 0 is current and idle

    // The GUI thread is blocked in join() meanwhile, so none of these calls may wait for it, or
    // both threads would hang. The camera just set can be read back at once, before any event has
    // been processed.
    std::thread session([&] {
        calls.ShowConnecting(display, true);
        calls.setPaneCamera(display, 9);
        EXPECT_EQ(calls.paneCamera(display), 9);
        EXPECT_FALSE(calls.paneHidden(display));
    });
    session.join();
    EXPECT_FALSE(window->pane(5)->connecting());  // not before the GUI thread runs it
    // Runs the calls that the session thread left for this thread.
    QApplication::processEvents();
    EXPECT_TRUE(window->pane(5)->connecting());
    const auto saved = ReadVideoPanelsFile();
    ASSERT_EQ(saved.size(), 16u);
    EXPECT_EQ(saved[5].camera, 9);
    // A pane without a server is saved under this marker instead of an empty name.
    EXPECT_EQ(saved[5].serverName, "__NO_SERVER__");

    std::thread ends([&] { calls.ShowConnecting(display, false); });
    ends.join();
    QApplication::processEvents();
    EXPECT_TRUE(window->pane(5)->connected());
    // The display is declared after the window and so destroyed before it; detaching it first
    // leaves the pane with no pointer to a dead record.
    window->pane(5)->attachDisplay(nullptr);
    EXPECT_FALSE(window->pane(5)->connected());
    EXPECT_EQ(calls.paneCamera(display), -1);  // no pane shows it any more
    window->close();
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// Sessions that end as soon as they are stopped.
class FakeSessions : public PaneSessionControl {
public:
    // Notes the pane and clears its active flag, which marks the session as ended. flags is used
    // unchecked, so it must be set before the window closes.
    void StopDisplay(int pane) override {
        stopped.push_back(pane);
        flags->sessionActive[pane].store(0);
    }
    PaneFlags *flags = nullptr;
    std::vector<int> stopped;
};

TEST_F(MainWindowTest, ClosingStopsEveryActiveSession) {
    FakeSessions sessions;
    MainWindowServices services;
    services.displayModes = &modes_;
    services.screen = ScreenInfo{1024, 768, 24};
    services.suspendScreenSaver = false;
    services.soundBackend = &sound_;
    services.sessions = &sessions;
    CViewerDlg window(folders_, closing_, services);
    window.splash().setEnabled(false);
    ASSERT_TRUE(window.OnInitDialog());
    // The flags belong to the window, so they can be passed on only after it is constructed,
    // though the window already holds the pointer to sessions.
    sessions.flags = &window.paneFlags();
    window.paneFlags().sessionActive[2].store(1);
    window.paneFlags().sessionActive[9].store(1);
    window.close();
    EXPECT_TRUE(closing_.load());
    // Only the two active panes are stopped, in ascending order.
    EXPECT_EQ(sessions.stopped, (std::vector<int>{2, 9}));
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// A screen of 1280 x 1024 that also offers 1024 x 768.
class SwitchingModes : public DisplayModeDriver {
public:
    // Returns false for a number outside 0 to 3 and leaves out untouched, which tells the caller
    // that the list has ended.
    bool enumerate(int number, DisplayMode &out) override {
        const DisplayMode modes[] = {
            {640, 480, 24, 60}, {800, 600, 24, 60}, {1024, 768, 24, 60}, {1280, 1024, 24, 60}};
        if (number < 0 || number >= 4) return false;
        out = modes[number];
        return true;
    }
    DisplayMode current() override { return now; }
    bool test(const DisplayMode &m) override { return m.width == 1024 || m.width == 1280; }
    // Each switch is recorded and becomes the current mode, so a later current() reports it.
    bool set(const DisplayMode &m) override {
        sets.push_back(m);
        now = m;
        return true;
    }
    DisplayMode now{1280, 1024, 24, 60};
    std::vector<DisplayMode> sets;
};

TEST_F(MainWindowTest, FullScreenSkinSwitchesTheModeAndClosingRestoresIt) {
    nwtest::WriteFileBytes("skinOptions.txt",
                           "DEFAULT TO CURRENT SCREEN RESOLUTION: no\n"
                           "SKIN=skin/main1024/skin.ini FULLSCREEN=yes WIDTH=1024 HEIGHT=768\n");
    SwitchingModes modes;
    MainWindowServices services;
    services.displayModes = &modes;
    // Matches the driver's current mode, so the window and the driver start from the same screen.
    services.screen = ScreenInfo{1280, 1024, 24};
    services.suspendScreenSaver = false;
    services.soundBackend = &sound_;
    CViewerDlg window(folders_, closing_, services);
    window.splash().setEnabled(false);
    ASSERT_TRUE(window.OnInitDialog());
    EXPECT_TRUE(boxes_.boxes().empty());
    EXPECT_EQ(window.chosenSkin(), 0);
    EXPECT_EQ(window.fullScreenSkin(), 0);
    EXPECT_TRUE(window.fullScreen());
    // Exactly one switch: a full-screen skin of 1024 x 768 on a larger screen needs the mode
    // changed once during the start.
    ASSERT_EQ(modes.sets.size(), 1u);
    EXPECT_EQ(modes.sets[0].width, 1024);
    EXPECT_TRUE(window.boundButton("BUTTON_MAXIMIZE")->IsChecked());

    window.close();
    EXPECT_FALSE(window.fullScreen());
    ASSERT_EQ(modes.sets.size(), 2u);
    // Closing puts back the mode that was current before the start, with all four fields as they
    // were.
    EXPECT_EQ(modes.sets[1], (DisplayMode{1280, 1024, 24, 60}));
}

TEST_F(MainWindowTest, AReleaseOnAnyControlEndsTheShuttleKnobsDrag) {
    auto window = Start({1024, 768, 24});
    ASSERT_TRUE(window->OnInitDialog());
    CWheelScroller &knob = *window->FindWheel("KNOB_FRAME", true);
    // Fifteen frames run from 0 to 14, so the resting frame 7 is the middle one and the knob can
    // turn equally far both ways.
    EXPECT_EQ(knob.frames().size(), 15u);
    // Delivers an event straight to the widget. The held argument is the button state after the
    // event, so a release passes NoButton.
    auto mouse = [](QWidget &w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    };
    // Taken before the press, for comparison with the turned knob.
    QImage resting = knob.grab().toImage();
    mouse(knob, QEvent::MouseButtonPress, QPoint(39, 20), Qt::LeftButton);
    mouse(knob, QEvent::MouseMove, QPoint(20, 39), Qt::LeftButton);  // a quarter turn: four frames on
    EXPECT_TRUE(knob.dragging());
    EXPECT_EQ(knob.currentFrame(), 7 + 4);
    EXPECT_NE(knob.grab().toImage(), resting);  // the turned knob looks turned
    CSkinDialogButton &play = *window->FindButton("BUTTON_PLAY", true);
    mouse(play, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
    // The knob never receives a release of its own; this one, on another control, has to end its
    // drag.
    mouse(play, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::NoButton);
    EXPECT_FALSE(knob.dragging());
    // Ending the drag does not by itself bring the knob back; the check for frame 7 follows a
    // timer tick.
    knob.TimerTick();
    EXPECT_EQ(knob.currentFrame(), 7);
}

}  // namespace
}  // namespace nw
