// The POS road through the real main window: a pane connected to the fake
// DVR, its "Pos Search" item opens the POS window on a second connection to
// the same DVR, a search shows its results and a double click on one
// switches the pane to the POS device's camera and plays from the moment of
// the transaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>

#include "app/logon_dialog.h"
#include "app/server_menus.h"
#include "app/viewer_dlg.h"
#include "app_test_support.h"
#include "audio/fake_sound_backend.h"
#include "connection/camera_display.h"
#include "connection/time_values.h"
#include "dialogs/pos_search_dialog.h"
#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/pos_server.h"
#include "recording_sender.h"
#include "skinning/recording_message_boxes.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_list_box.h"
#include "support/scratch_dir.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// In UTC this second falls at 22:13:20, the time expected in the result list.
constexpr int32_t kT = 1700000000;

// Refuses every display mode, so running the main window cannot change the desktop's resolution.
class NoModes : public DisplayModeDriver {
public:
    bool enumerate(int, DisplayMode &) override { return false; }
    DisplayMode current() override { return {}; }
    bool test(const DisplayMode &) override { return false; }
    bool set(const DisplayMode &) override { return false; }
};

// Runs the event loop until the condition holds, so work queued for the GUI thread goes on
// meanwhile. The condition is tested before the deadline, so one that already holds succeeds even
// with no time left; false means it timed out.
bool WaitFor(const std::function<bool()> &condition, int ms = 10000) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (Clock::now() > until) return false;
        QApplication::processEvents();
        QTest::qWait(5);
    }
    return true;
}

// Sends a mouse move to the widget before the press, so it sees the pointer arrive first. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void Click(QWidget *w) {
    ASSERT_NE(w, nullptr);
    const QPoint at = w->rect().center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

class PosSearchRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Zero minutes west makes the calendar show UTC, so the expected texts don't depend on the
        // machine's time zone.
        SetCalendarZoneMinutesWest(0);
        const fs::path run = nwtest::RunFolder();
        ASSERT_TRUE(fs::exists(run / "skin" / "pos" / "main.jpg")) << "the default skin is not built";
        fs::create_directory_symlink(run / "skin", dir_.path() / "skin");
        fs::copy_file(run / "skinOptions.txt", dir_.path() / "skinOptions.txt");
        folders_.startFolder = dir_.path().string();
        nwtest::WriteFileBytes("version", "4.6.5\n");

        profile_.serverVersion = 4006005;
        profile_.clientVersion = 4006005;
        profile_.loginAnswer = 'g';
        profile_.numPos = 2;
        profile_.posCameras = nwtest::Cat({nwtest::LE32(1), nwtest::Bytes(60, 0)});  // device 0 on camera 1
        // The script is chosen by the order of the connections: index 1 is the POS window's, the
        // other is the pane's own and is opened first. The POS script therefore fits only if the
        // pane is connected before the window is opened.
        dvr_ = std::make_unique<nwtest::FakeDvr>([this](int index) {
            if (index == 1) {
                nwtest::PosServerLogin login;
                login.letters = {'p'};
                nwtest::Script pos = nwtest::PosHandshakeScript(login);
                // The POS side waits for a 148-byte search, answers with a single batch holding
                // one record, and then expects the 4-byte close that the test reads from the log.
                pos.expect("search", 148)
                    .send(nwtest::PosBatch(0, {nwtest::PosRecord(6, kT, 0, 0, 0.0f)}, true))
                    .expect("close", 4);
                return pos;
            }
            // The pane gets the login answers and one 320 x 240 picture; after that the script
            // only takes in what the viewer sends.
            nwtest::Script script = nwtest::HandshakeScript(profile_);
            nwtest::FakeFrame f;
            f.picture = nwtest::HalvesJpeg(320, 240);
            nwtest::SendFrame(script, f, nwtest::ContextOf(profile_));
            script.drain("after the frames", 60000);
            return script;
        });
        auto lab = std::make_shared<CServerEntry>();
        lab->name = "lab";
        lab->address = nwtest::FakeDvr::host();
        lab->port = dvr_->port();
        lab->userName = "admin";
        // No pin is stored, so connecting brings up the logon dialog that Connect() fills in.
        lab->pin = kEmptyPin;
        const auto bytes = SerializeServerFile({lab}, [] { return 77; });
        nwtest::WriteFileBytes("servers.dat", std::string(bytes.begin(), bytes.end()));
    }

    // The window keeps using the fixture's modes, sound and closing flag, so it must be gone
    // before the fixture is. OnInitDialog is left to the test, because ASSERT macros can't be used
    // in a function that returns a value.
    std::unique_ptr<CViewerDlg> Start() {
        MainWindowServices services;
        services.displayModes = &modes_;
        services.screen = ScreenInfo{1024, 768, 24};
        services.suspendScreenSaver = false;
        services.soundBackend = &sound_;
        auto window = std::make_unique<CViewerDlg>(folders_, closing_, services);
        window->splash().setEnabled(false);
        return window;
    }

    // Follows the user's path: Down in the server list picks the only entry, then the connect
    // button and the logon dialog are used.
    void Connect(CViewerDlg &window) {
        CSkinDialogCombo *servers = window.FindList("LIST_SERVER");
        ASSERT_NE(servers, nullptr);
        servers->setFocus();
        QTest::keyClick(servers, Qt::Key_Down);
        Click(window.boundButton("BUTTON_CONNECT"));
        ASSERT_TRUE(
            WaitFor([&] { return window.logonDialog() != nullptr && window.logonDialog()->isVisible(); }));
        CLogonDlg *logon = window.logonDialog();
        QTest::keyClicks(logon->pinField(), "secret");
        Click(logon->findChild<QPushButton *>("1014"));
        // Being connected is not enough: the test needs the two POS devices, so it also waits
        // until the display reports them.
        ASSERT_TRUE(WaitFor([&] {
            CameraDisplay *d = window.pane(0)->display();
            return window.pane(0)->connected() && d != nullptr && d->numPos == 2;
        }));
    }

    nwtest::ScratchDir dir_;
    AppFolders folders_;
    std::atomic<bool> closing_{false};
    NoModes modes_;
    FakeSoundBackend sound_;
    // Collects the message boxes, so the test can show their text when a step fails and check at
    // the end of the jump that there were none.
    RecordingMessageBoxes boxes_;
    nwtest::DvrProfile profile_;
    // Declared last and so destroyed first, while the profile its scripts read still exists.
    std::unique_ptr<nwtest::FakeDvr> dvr_;
};

TEST_F(PosSearchRoadTest, TheMenuItemSearchesAndAResultJumpsThePaneToItsTime) {
    auto window = Start();
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    Connect(*window);
    RecordingSender sender;
    // Set only after connecting, so the list starts with the commands caused by the double click.
    window->SetCommandSender(&sender);
    // Camera 1 recorded from before the transaction until after it.
    CameraDisplay *d = window->pane(0)->display();
    {
        // The recording list and its count are changed together under the display's command lock,
        // so they can't be seen out of step by code that takes it.
        TimedLock lock(d->commandMutex.get());
        RecordedFileEntry e;
        e.type = kEntryRecording;
        e.start = {kT - 60, 0};
        e.end = {kT + 60, 0};
        d->keyEventLists[1] = std::make_shared<std::vector<RecordedFileEntry>>(1, e);
        d->keyEventCounts[1] = 1;
    }

    window->OnDisplayMenu(kFirstOptionsMenuId + 2);  // "Pos Search"
    CPosSearchDlg *pos = window->posSearchDialog();
    ASSERT_NE(pos, nullptr);
    ASSERT_TRUE(pos->isVisible()) << (boxes_.boxes().empty() ? "" : boxes_.boxes().front().text);
    ASSERT_TRUE(pos->connected());
    pos->calendar()->SetTimeval(kT, 0);
    pos->FindList("LIST_POS_SEARCH_TYPE")->SetCurSel(5);  // "Refund"
    Click(pos->FindButton("BUTTON_POS_SEARCH"));
    // The one record makes two rows; the transaction is row 1, which is the row selected below.
    ASSERT_TRUE(WaitFor([&] { return pos->FindListBox("LIST_POS_BRIEF")->GetCount() == 2; }));
    EXPECT_EQ(pos->FindListBox("LIST_POS_BRIEF")->GetText(1), "22:13:20 Refund");

    pos->FindListBox("LIST_POS_BRIEF")->SetCurSel(1);
    pos->OnListBoxDoubleClicked("LIST_POS_BRIEF");
    // The camera is switched before the seek, and playback starts 5 seconds before the
    // transaction, which is still inside the recording that begins 60 seconds before it.
    EXPECT_EQ(sender.sent, (std::vector<std::string>{"select 1", "seek " + std::to_string(kT - 5)}));
    EXPECT_EQ(window->playbackNavigator().current().seconds, kT - 5);  // the ruler shows the jump
    EXPECT_EQ(d->posSource, 1);
    EXPECT_TRUE(boxes_.boxes().empty()) << boxes_.boxes().front().text;
    // The pane's options menu checks the POS source it now shows.
    std::vector<std::string> checked;
    // Started before the menu is opened, because the menu can only be read and closed from the
    // event loop that runs while it is up.
    QTimer::singleShot(50, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                if (a->isChecked()) checked.push_back(a->text().toStdString());
            menu->close();
        }
    });
    window->PopupServerMenu(0, window->mapToGlobal(QPoint(100, 100)));
    EXPECT_EQ(checked, std::vector<std::string>{"Display Pos 1"});

    Click(pos->FindButton("BUTTON_EXIT"));
    EXPECT_FALSE(pos->isVisible());
    // The server's script must have ended before its log is read, or the close might not be in it
    // yet.
    ASSERT_TRUE(dvr_->waitFinished(1, 5000));
    const nwtest::ConnectionLog log = dvr_->log(1);
    EXPECT_TRUE(log.failures.empty()) << log.failures.front();
    EXPECT_EQ(log.segment("user name"), (nwtest::Bytes{'a', 'd', 'm', 'i', 'n', 0}));
    // The four bytes are -1 as a 32-bit integer.
    EXPECT_EQ(log.segment("close"), (nwtest::Bytes{0xff, 0xff, 0xff, 0xff}));
    window->close();
    // Destroys the window while the sender it points to still exists.
    window.reset();
}

}  // namespace
}  // namespace nw
