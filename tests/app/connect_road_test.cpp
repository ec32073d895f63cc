// The operator's main road through the real main window: servers.dat names
// the fake DVR on 127.0.0.1, the server is chosen, Connect is clicked, the
// logon prompt gets a user name and PIN typed in, and the camera's picture
// shows in the pane's pixels; then four and sixteen panes, Disconnect and
// the close of the window, which ends every session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/logon_dialog.h"
#include "app/pane_sessions.h"
#include "app/viewer_dlg.h"
#include "app_test_support.h"
#include "audio/fake_sound_backend.h"
#include "connection/camera_display.h"
#include "dialogs/motion_detection_dlg.h"
#include "dialogs/record_scheduler_dlg.h"
#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/fake_dvr.h"
#include "fake_dvr/wire_blocks.h"
#include "platform/time_zone.h"
#include "recordings/movie_reader.h"
#include "recordings/playback_fixtures.h"
#include "recordings/playback_source.h"
#include "skinning/recording_message_boxes.h"
#include "skinning/ruler_wnd.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "support/scratch_dir.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class NoModes : public DisplayModeDriver {
public:
    bool enumerate(int, DisplayMode &) override { return false; }
    DisplayMode current() override { return {}; }
    bool test(const DisplayMode &) override { return false; }
    bool set(const DisplayMode &) override { return false; }
};

// Processes the window's events until the condition holds or the time is up.
bool WaitFor(const std::function<bool()> &condition, int ms = 10000) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (Clock::now() > until) return false;
        QApplication::processEvents();
        QTest::qWait(5);
    }
    return true;
}

bool Near(QColor seen, QColor wanted) {
    return std::abs(seen.red() - wanted.red()) <= 24 && std::abs(seen.green() - wanted.green()) <= 24 &&
           std::abs(seen.blue() - wanted.blue()) <= 24;
}

class ConnectRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path run = nwtest::RunFolder();
        ASSERT_TRUE(fs::exists(run / "skin" / "main1024" / "main.jpg")) << "the default skin is not built";
        fs::create_directory_symlink(run / "skin", dir_.path() / "skin");
        fs::copy_file(run / "skinOptions.txt", dir_.path() / "skinOptions.txt");
        folders_.startFolder = dir_.path().string();
        // The client this DVR script expects.
        nwtest::WriteFileBytes("version", "4.5.12\n");

        profile_.loginAnswer = 'g';
        profile_.stateByte = 0x02;  // red first, no position reports
        dvr_ = std::make_unique<nwtest::FakeDvr>([this](int) {
            nwtest::Script script = nwtest::HandshakeScript(profile_);
            const nwtest::FrameContext fc = nwtest::ContextOf(profile_);
            for (int i = 0; i < frames_; ++i) {
                nwtest::FakeFrame f;
                f.captureSeconds += i / 10;
                f.captureMicros = (i % 10) * 100000;
                f.picture = nwtest::HalvesJpeg(320, 240);
                f.options = frameOptions_;
                if (frameHook_) frameHook_(f, i);
                nwtest::SendFrame(script, f, fc);
                if (framePauseMs_ > 0) script.pause(framePauseMs_);
            }
            if (afterFrames_) afterFrames_(script, fc);
            // The camera then stays quiet until the client goes.
            script.drain("after the frames", 60000);
            return script;
        });
        // The entry keeps no PIN: the logon prompt asks for it.
        auto lab = std::make_shared<CServerEntry>();
        lab->name = "lab";
        lab->address = nwtest::FakeDvr::host();
        lab->port = dvr_->port();
        lab->userName = "admin";
        lab->pin = kEmptyPin;
        const auto bytes = SerializeServerFile({lab}, [] { return 77; });
        nwtest::WriteFileBytes("servers.dat", std::string(bytes.begin(), bytes.end()));
    }

    std::unique_ptr<CViewerDlg> Start() {
        MainWindowServices services;
        services.displayModes = &modes_;
        services.screen = ScreenInfo{1024, 768, 24};
        services.suspendScreenSaver = false;
        services.soundBackend = &sound_;
        services.prompt = prompt_;
        auto window = std::make_unique<CViewerDlg>(folders_, closing_, services);
        window->splash().setEnabled(false);
        return window;
    }

    // The pointer moves onto the widget (skinned buttons act only for a
    // pointer over them), then presses and releases.
    void Click(QWidget *w) {
        ASSERT_NE(w, nullptr);
        const QPoint at = w->rect().center();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Chooses the server in the Servers drop-down with the keyboard (the
    // pane shows no server, so its line is the empty first one).
    void ChooseServer(CViewerDlg &window) {
        CSkinDialogCombo *servers = window.FindList("LIST_SERVER");
        ASSERT_NE(servers, nullptr);
        ASSERT_EQ(servers->GetCurSel(), 0);
        ASSERT_EQ(servers->GetLBText(1), "lab");
        servers->setFocus();
        QTest::keyClick(servers, Qt::Key_Down);
        EXPECT_EQ(window.serverComboSelection(), 1);
        EXPECT_EQ(window.pane(window.currentDisplay())->server(), "lab");
    }

    // Connects the current pane to the chosen server through the window:
    // Connect, then the logon prompt filled in and confirmed.
    void ConnectCurrent(CViewerDlg &window) {
        Click(window.boundButton("BUTTON_CONNECT"));
        ASSERT_TRUE(
            WaitFor([&] { return window.logonDialog() != nullptr && window.logonDialog()->isVisible(); }));
        CLogonDlg *logon = window.logonDialog();
        EXPECT_EQ(logon->windowTitle().toStdString(), "Logon to lab");
        EXPECT_EQ(logon->userField()->text().toStdString(), "admin");
        EXPECT_EQ(logon->pinField()->text().toStdString(), "");  // "__empty" shows empty
        logon->userField()->clear();
        QTest::keyClicks(logon->userField(), "admin");
        QTest::keyClicks(logon->pinField(), "secret");
        Click(logon->findChild<QPushButton *>("1014"));
        EXPECT_FALSE(logon->isVisible());
    }

    // The pane shows the camera: the picture's red left and blue right half
    // (the first picture presented is the black of the set-up).
    void ExpectCamera(CViewerDlg &window, int index) {
        CVideoPanel *pane = window.pane(index);
        QColor left, right;
        const bool shown = WaitFor([&] {
            if (!pane->connected() || pane->presentedPicture().isNull()) return false;
            const QImage shot = pane->grab().toImage();
            left = shot.pixelColor(shot.width() / 4, shot.height() / 2);
            right = shot.pixelColor(3 * shot.width() / 4, shot.height() / 2);
            return Near(left, QColor(230, 20, 10)) && Near(right, QColor(10, 20, 230));
        });
        EXPECT_TRUE(shown) << "pane " << index << " " << left.name().toStdString() << " "
                           << right.name().toStdString();
    }

    nwtest::ScratchDir dir_;
    AppFolders folders_;
    std::atomic<bool> closing_{false};
    NoModes modes_;
    FakeSoundBackend sound_;
    RecordingMessageBoxes boxes_;
    nwtest::DvrProfile profile_;
    std::unique_ptr<nwtest::FakeDvr> dvr_;
    YesNoPrompt *prompt_ = nullptr;                            // none: the window's own
    std::atomic<int> frames_{3};                               // what each connection sends
    std::atomic<uint32_t> frameOptions_{0};                    // the option bits of every frame
    std::atomic<int> framePauseMs_{0};                         // and the pause after each frame
    std::function<void(nwtest::FakeFrame &, int)> frameHook_;  // changes frame i before it is sent
    // More of the DVR's script after the frames (none: nothing more).
    std::function<void(nwtest::Script &, const nwtest::FrameContext &)> afterFrames_;
};

TEST_F(ConnectRoadTest, ConnectOneFourAndSixteenPanesThenDisconnectAndClose) {
    auto window = Start();
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->serverComboLines(), (std::vector<std::string>{"", "lab"}));
    ChooseServer(*window);

    ConnectCurrent(*window);
    ExpectCamera(*window, 0);
    EXPECT_EQ(window->pane(0)->scale(), 1.0f);
    EXPECT_TRUE(window->paneFlags().hidden[1].load() != 0);  // the enlarged pane covers its group
    EXPECT_EQ(window->pane(0)->server(), "lab");
    // The pane connected with its own copy; the stored entry keeps no PIN.
    EXPECT_NE(window->pane(0)->serverEntry(), window->serverList().FindServer("lab"));
    EXPECT_EQ(window->serverList().FindServer("lab")->pin, kEmptyPin);
    EXPECT_EQ(window->serverList().FindServer("lab")->showingDisplay, -1);

    // Back to one cell, then the other panes of the group and of every group.
    window->pane(0)->SetScale(0.5f);
    for (int i = 1; i < kPaneCount; ++i) {
        Click(window->pane(i));
        ASSERT_EQ(window->currentDisplay(), i);
        ChooseServer(*window);
        ConnectCurrent(*window);
        ExpectCamera(*window, i);
        if (window->pane(i)->scale() != 0.5f) window->pane(i)->SetScale(0.5f);
        if (i == 3) {
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(window->pane(j)->connected()) << j;
        }
    }
    EXPECT_EQ(dvr_->connectionCount(), kPaneCount);
    for (int i = 0; i < kPaneCount; ++i) {
        EXPECT_TRUE(window->pane(i)->connected()) << i;
        EXPECT_EQ(window->paneFlags().hidden[i].load(), 0) << i;
    }
    EXPECT_TRUE(boxes_.boxes().empty()) << boxes_.boxes().front().text;

    // Disconnect the current pane: its session says goodbye and ends.
    Click(window->pane(6));
    Click(window->boundButton("BUTTON_DISCONNECT"));
    ASSERT_TRUE(
        WaitFor([&] { return !window->pane(6)->connected() && window->pane(6)->display() == nullptr; }));
    EXPECT_EQ(window->paneFlags().sessionActive[6].load(), 0);
    EXPECT_TRUE(window->pane(5)->connected());
    // The DVR sees the close a moment after the pane is idle.
    int sixth = -1;
    ASSERT_TRUE(WaitFor([&] {
        for (int c = 0; c < dvr_->connectionCount(); ++c)
            if (dvr_->log(c).clientClosed) sixth = c;
        return sixth >= 0;
    }));
    const nwtest::Bytes after = dvr_->log(sixth).segment("after the frames");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], 'x');

    // Closing the window ends every session.
    window->close();
    EXPECT_TRUE(closing_.load());
    window.reset();
    for (int c = 0; c < dvr_->connectionCount(); ++c) {
        EXPECT_TRUE(dvr_->waitFinished(c, 5000)) << c;
        EXPECT_TRUE(dvr_->log(c).clientClosed) << c;
    }
}

TEST_F(ConnectRoadTest, RecordLocalStoresThePanesFramesAsAMovieThatPlaysBack) {
    frames_ = 80;
    framePauseMs_ = 40;
    auto window = Start();
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    ChooseServer(*window);
    ConnectCurrent(*window);
    ExpectCamera(*window, 0);
    EXPECT_TRUE(window->localRecordings().empty());

    Click(window->boundButton("BUTTON_LOC_RECORD"));
    CameraDisplay *d = window->pane(0)->display();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(WaitFor([&] { return d->localRecordState.load() == 1; }, 5000)) << d->localRecordState.load();
    QTest::qWait(800);
    Click(window->boundButton("BUTTON_LOC_RECORD"));
    ASSERT_TRUE(WaitFor([&] {
        const KeyEventList &list = window->localRecordings();
        return !list.empty() && list.back().end.seconds != 0;
    }));
    const RecordedFileEntry entry = window->localRecordings().back();
    EXPECT_EQ(entry.type, kEntryRecording);
    const PlaybackSource local = PlaybackSource::Local();
    ReaderPtr movie = OpenMovie(local.MoviePathOf(0, entry.fileNumber), 0, local);
    ASSERT_NE(movie, nullptr);
    EXPECT_GT(movie->EntryCount(), 3);
    window->close();
}

// Answers in turn, noting each question's caption.
class Answers : public YesNoPrompt {
public:
    bool Ask(const std::string &, const std::string &caption) override {
        captions.push_back(caption);
        return next < answers.size() && answers[next++];
    }
    std::vector<bool> answers;
    size_t next = 0;
    std::vector<std::string> captions;
};

TEST_F(ConnectRoadTest, ClosingAPaneThatRecordsOnTheServerAsksFirst) {
    Answers answers;
    answers.answers = {false, true};
    prompt_ = &answers;
    frameOptions_ = 1u << 27;  // every frame says the server's instant recording runs
    auto window = Start();
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    ChooseServer(*window);
    ConnectCurrent(*window);
    ExpectCamera(*window, 0);
    CameraDisplay *d = window->pane(0)->display();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(WaitFor([&] { return d->remoteRecording.load() == 1; }));

    Click(window->boundButton("BUTTON_DISCONNECT"));  // No: nothing changes
    QTest::qWait(300);
    EXPECT_EQ(answers.captions, std::vector<std::string>{"Record In Progress"});
    EXPECT_TRUE(window->pane(0)->connected());
    EXPECT_EQ(window->pane(0)->display(), d);

    Click(window->boundButton("BUTTON_DISCONNECT"));  // Yes: the recording ends, then the session
    ASSERT_TRUE(WaitFor([&] { return window->pane(0)->display() == nullptr; }));
    EXPECT_EQ(answers.captions.size(), 2u);
    ASSERT_TRUE(dvr_->waitFinished(0, 5000));
    const nwtest::Bytes after = dvr_->log(0).segment("after the frames");
    // 'C' with 19.0 (the remote-record toggle), then 'x'.
    const nwtest::Bytes toggle = {'C', 0, 0, 0, 0, 0, 0, 0x33, 0x40};
    ASSERT_GE(after.size(), 10u);
    EXPECT_EQ(nwtest::Bytes(after.begin(), after.begin() + 9), toggle);
    EXPECT_EQ(after[9], 'x');
    window->close();
}

class Yes : public YesNoPrompt {
public:
    bool Ask(const std::string &, const std::string &caption) override {
        asked.push_back(caption);
        return true;
    }
    std::vector<std::string> asked;
};

TEST_F(ConnectRoadTest, PlayFilesYesPlaysTheFoldersRecordingsInThePanes) {
    // A recording folder with one movie of camera 0: the red and blue halves
    // for two seconds.
    const Timeval t0{1700000000, 0};
    const std::string jpeg = [] {
        const nwtest::Bytes b = nwtest::HalvesJpeg(320, 240);
        return std::string(b.begin(), b.end());
    }();
    std::vector<nwtest::HandFrame> frames;
    for (int i = 0; i < 20; ++i) frames.push_back({{t0.seconds + i / 10, (i % 10) * 100000}, jpeg});
    nwtest::WriteHandMovie("disc/video0/00000000", 4002004, frames);
    nwtest::WriteFileBytes("disc/timeLabels0.dat", nwtest::HandKeyEvents({{0, t0, {t0.seconds + 2, 0}}}));
    folders_ = PrepareCdMode((dir_.path() / "disc").string(), dir_.path().string());
    ASSERT_TRUE(folders_.cdMode());

    Yes yes;
    MainWindowServices services;
    services.displayModes = &modes_;
    services.screen = ScreenInfo{1024, 768, 24};
    services.suspendScreenSaver = false;
    services.soundBackend = &sound_;
    services.prompt = &yes;
    services.autoplaySpacingMs = 0;
    CViewerDlg window(folders_, closing_, services);
    window.splash().setEnabled(false);
    ASSERT_TRUE(window.OnInitDialog());
    window.show();
    window.grab();  // the first paint asks
    ASSERT_TRUE(WaitFor([&] { return window.pane(0)->display() != nullptr; }));
    EXPECT_EQ(yes.asked, std::vector<std::string>{"Play Files"});
    EXPECT_EQ(window.pane(0)->server(), "");  // local playback has no server
    EXPECT_EQ(window.pane(0)->scale(), 1.0f);
    ExpectCamera(window, 0);
    EXPECT_TRUE(boxes_.boxes().empty()) << boxes_.boxes().front().text;
    window.close();
    EXPECT_EQ(window.paneFlags().sessionActive[0].load(), 0);
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// Whether some pixel of the rectangle is the caption green exactly.
bool HasCaptionGreen(const QImage &image, const QRect &r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!image.rect().contains(x, y)) continue;
            const QColor c = image.pixelColor(x, y);
            if (c.green() == 255 && c.red() == 0 && c.blue() == 0) return true;
        }
    return false;
}

TEST_F(ConnectRoadTest, AConnectedPaneShowsItsBorderAndCaptionsOverThePicture) {
    auto window = Start();
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ChooseServer(*window);
    ConnectCurrent(*window);
    ExpectCamera(*window, 0);
    CVideoPanel *pane = window->pane(0);
    QImage shot;
    const bool shown = WaitFor([&] {
        shot = pane->presentedPicture();
        if (shot.isNull() || shot.height() < 40) return false;
        // The current display's yellow border, the server name at the top
        // left and the time at the bottom left, both in green.
        return Near(shot.pixelColor(0, shot.height() / 2), QColor(255, 255, 0)) &&
               HasCaptionGreen(shot, QRect(2, 2, 30, 12)) &&
               HasCaptionGreen(shot, QRect(2, shot.height() - 12, 60, 11));
    });
    EXPECT_TRUE(shown) << shot.width() << "x" << shot.height();
    window->close();
}

// The motion editor on a live pane: the DVR sends its regions with a frame,
// a region drawn with the mouse goes back as a preview after the next
// frame, and OK applies the set after the frame after that.
TEST_F(ConnectRoadTest, MotionRegionsDrawnInTheEditorReachTheDvrAfterTheNextFrames) {
    frames_ = 1;
    std::atomic<bool> drawn{false}, closed{false}, acked{false};
    auto waitFor = [](std::atomic<bool> &flag) {
        return [&flag](nwtest::Peer &) {
            const auto until = Clock::now() + std::chrono::seconds(20);
            while (!flag.load() && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return flag.load();
        };
    };
    // One region, selected: (10, 20, 30, 40), size 8, unlocked, sensitivity 128.
    const nwtest::Bytes dvrSet = {1,    0,  0, 0, 0, 0,  0, 0, 1, 0,  0, 0, 8, 0,  0, 0, 0,
                                  0x80, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0};
    afterFrames_ = [&](nwtest::Script &script, const nwtest::FrameContext &fc) {
        script.expect("open", 27);
        nwtest::FakeFrame withRegions;
        withRegions.picture = nwtest::HalvesJpeg(320, 240);
        withRegions.options = 1u << 7;
        withRegions.payloads[7] = dvrSet;
        nwtest::SendFrame(script, withRegions, fc);
        script.call([&acked](nwtest::Peer &) { return acked = true; });
        script.call(waitFor(drawn));
        nwtest::FakeFrame next;
        next.picture = nwtest::HalvesJpeg(320, 240);
        script.send(nwtest::EncodeFrame(next, fc)).expect("preview", 9 + 60).expectBytes("ack", {'c'});
        script.call(waitFor(closed)).expect("close", 27);
        script.send(nwtest::EncodeFrame(next, fc)).expect("apply", 9 + 60).expectBytes("ack", {'c'});
    };
    auto window = Start();
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    ChooseServer(*window);
    ConnectCurrent(*window);
    ExpectCamera(*window, 0);

    Click(window->boundButton("BUTTON_MOTION"));
    CMotionDetectionDlg *editor = window->motionEditor();
    ASSERT_TRUE(editor->isVisible());
    ASSERT_TRUE(WaitFor([&] { return editor->model().set().regions.size() == 1; }));
    // Drawn once the frame that brought the regions is done with.
    ASSERT_TRUE(WaitFor([&] { return acked.load(); }));
    QWidget *canvas = editor->canvas();
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(canvas->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    mouse(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(260, 190), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(260, 190), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(editor->model().set().regions.size(), 2u);
    drawn = true;
    ASSERT_TRUE(WaitFor([&] { return dvr_->log(0).hasSegment("preview"); }));
    // The live picture of the frames since the editor opened is its background.
    EXPECT_TRUE(WaitFor([&] { return !editor->background().isNull(); }));
    Click(editor->FindButton("BUTTON_OK"));
    EXPECT_FALSE(editor->isVisible());
    closed = true;
    ASSERT_TRUE(WaitFor([&] { return dvr_->log(0).hasSegment("apply"); }));

    const nwtest::Bytes both =
        nwtest::Cat({nwtest::Bytes{2, 0, 0, 0, 1, 0, 0, 0}, nwtest::Bytes(dvrSet.begin() + 8, dvrSet.end()),
                     nwtest::Bytes{1, 0,   0, 0, 8, 0,  0, 0, 0, 0x80, 200, 0, 0,
                                   0, 150, 0, 0, 0, 60, 0, 0, 0, 40,   0,   0, 0}});
    auto command = [](uint8_t high) { return nwtest::Bytes{'C', 0, 0, 0, 0, 0, 0, high, 0x40}; };
    const nwtest::ConnectionLog log = dvr_->log(0);
    // The motion display switched on (a server before 4.8.0), then edit mode.
    EXPECT_EQ(log.segment("open"), nwtest::Cat({command(0x35), command(0x2a), command(0x36)}));
    EXPECT_EQ(log.segment("preview"), nwtest::Cat({command(0x37), both}));
    EXPECT_EQ(log.segment("close"), nwtest::Cat({command(0x36), command(0x38), command(0x35)}));
    EXPECT_EQ(log.segment("apply"), nwtest::Cat({command(0x28), both}));
    window->close();
    window.reset();
}

// The record scheduler on a live pane: an entry added for the pane's camera
// goes to the DVR on OK.
TEST_F(ConnectRoadTest, AScheduleEntryAddedInTheSchedulerReachesTheDvr) {
    frames_ = 1;
    afterFrames_ = [&](nwtest::Script &script, const nwtest::FrameContext &) {
        script.expect("schedule", 9 + 4 + 4 + 21);
    };
    auto window = Start();
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    ChooseServer(*window);
    ConnectCurrent(*window);
    ExpectCamera(*window, 0);

    // The button works once the refresh that follows the connection has
    // enabled it.
    ASSERT_TRUE(WaitFor([&] { return window->boundButton("BUTTON_RECORD_MANAGER")->isEnabled(); }));
    Click(window->boundButton("BUTTON_RECORD_MANAGER"));
    CRecordSchedulerDlg *scheduler = window->recordScheduler();
    ASSERT_TRUE(scheduler->isVisible());
    const RecordScheduleEntry slot = scheduler->model().newEntrySlot();
    Click(scheduler->FindButton("BUTTON_ADD"));
    Click(scheduler->FindButton("BUTTON_OK"));
    EXPECT_FALSE(scheduler->isVisible());
    ASSERT_TRUE(WaitFor([&] { return dvr_->log(0).hasSegment("schedule"); }));
    const nwtest::Bytes sent = dvr_->log(0).segment("schedule");
    ASSERT_EQ(sent.size(), 38u);
    // 'C' 26.0, camera 0 (both sides above 4.2.5), one entry.
    EXPECT_EQ(nwtest::Bytes(sent.begin(), sent.begin() + 17),
              (nwtest::Bytes{'C', 0, 0, 0, 0, 0, 0, 0x3a, 0x40, 0, 0, 0, 0, 1, 0, 0, 0}));
    // The entry: the prepared hour from now, 5 frames a second, recording always.
    const CameraDisplay *d = window->pane(0)->display();
    ASSERT_NE(d, nullptr);
    const int32_t shift =
        ZoneDifferenceSeconds(window->paneSessions()->context().clientMinutesWest, d->serverMinutesWest);
    const nwtest::Bytes entry =
        nwtest::Cat({nwtest::LE32(slot.start.seconds - shift), nwtest::LE32(slot.start.microseconds),
                     nwtest::LE32(slot.end.seconds - shift), nwtest::LE32(slot.end.microseconds),
                     nwtest::Bytes{0, 0, 0xa0, 0x40, 0x01}});
    EXPECT_EQ(nwtest::Bytes(sent.begin() + 17, sent.end()), entry);
    window->close();
    window.reset();
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// A little-endian int32 as bytes.
nwtest::Bytes Le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

TEST_F(ConnectRoadTest, AClickOnTheRulersRecordingSeeksTheDisplayThere) {
    // The first frame brings camera 0's key events: a recording of ten
    // minutes that ended five minutes before the frame's capture time.
    const int32_t capture = nwtest::FakeFrame{}.captureSeconds;
    frames_ = 3;
    framePauseMs_ = 200;
    // After the frames the DVR waits for the seek (the session stays open
    // meanwhile), then holds the connection until the client goes.
    afterFrames_ = [](nwtest::Script &script, const nwtest::FrameContext &) {
        script.call([](nwtest::Peer &peer) {
            nwtest::Bytes seek;
            return peer.receive("seek", 17, seek, 30000);
        });
    };
    frameHook_ = [capture](nwtest::FakeFrame &f, int i) {
        if (i != 0) return;
        f.options |= 1u << 1;
        nwtest::Bytes block = Le32(1);
        const nwtest::Bytes list = nwtest::KeyEventRangeBlock(
            0, 0, 1, 0, {{"", capture - 900, 0, capture - 300, 0, 11, 0, 1}}, false, 0.0f);
        block.insert(block.end(), list.begin(), list.end());
        f.payloads[1] = block;
    };
    auto window = Start();
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    ChooseServer(*window);
    ConnectCurrent(*window);
    ExpectCamera(*window, 0);
    CTimeNavigator &nav = window->playbackNavigator();
    CameraDisplay *d = window->pane(0)->display();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(WaitFor([&] { return nav.display() == d && nav.recordings().size() == 1; }));
    // The client's times are the server's moved into this machine's zone.
    const int32_t shift = d->captureTime.seconds - capture;
    const TimeNavEntry rec = nav.recordings()[0];
    EXPECT_EQ(rec.start.seconds, capture - 900 + shift);
    // The ruler follows the frame time, so the recording is in view.
    ASSERT_TRUE(WaitFor([&] { return nav.IsCurrentTimeVisible(); }));

    CRulerWnd *ruler = window->FindRuler("RULER_FILE");
    ASSERT_NE(ruler, nullptr);
    // The DVR's script reads the replies to its frames, so the click comes
    // once every frame is acknowledged.
    ASSERT_TRUE(WaitFor([&] { return dvr_->log(0).segmentsNamed("ack").size() == 3u; }));
    const RulerScale scale = nav.scale();
    const Timeval centre = nav.current();
    const int axis = static_cast<int>(scale.PointOfTime(centre, Timeval{rec.start.seconds + 200, 0}));
    const Timeval clicked = scale.TimeAtPoint(centre, axis);
    QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier,
                      QPoint(ruler->AxisToWindow(axis), ruler->bands().barTop + 3));
    EXPECT_EQ(nav.selectedRecording(), 0);

    // The DVR is told to play from the clicked time: 's', the argument 0.0,
    // then the time moved back into the server's zone and its microseconds.
    EXPECT_GT(clicked.seconds, rec.start.seconds);
    EXPECT_LT(clicked.seconds, rec.start.seconds + 600);
    ASSERT_TRUE(WaitFor([&] { return dvr_->log(0).hasSegment("seek"); }));
    const nwtest::Bytes seek = nwtest::Cat({nwtest::Bytes{'s', 0, 0, 0, 0, 0, 0, 0, 0},
                                            Le32(clicked.seconds - shift), Le32(clicked.microseconds)});
    const nwtest::ConnectionLog log = dvr_->log(0);
    EXPECT_EQ(log.segment("seek"), seek);
    EXPECT_TRUE(log.failures.empty()) << log.failures.front();
    // The session goes on after the seek.
    EXPECT_FALSE(log.clientClosed);
    EXPECT_TRUE(window->pane(0)->connected());
    EXPECT_EQ(window->pane(0)->display(), d);
    window->close();
}

}  // namespace
}  // namespace nw
