// The POS search and exception windows against the fake POS server, with
// the default skin of the build's run folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <thread>

#include "connection/time_values.h"
#include "dialogs/pos_search_dialog.h"
#include "fake_dvr/pos_server.h"
#include "skinning/recording_message_boxes.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_list_box.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::LE32;
using Box = RecordingMessageBoxes::Box;

// Day requests carry the start of the day, not this moment: 22:13:20 is 80000 seconds into the
// day, so the searches and reports below expect 1700000000 - 80000 = 1699920000.
constexpr int32_t kT = 1700000000;  // Tue 14 Nov 2023 22:13:20 UTC

// Falls back to the current folder when NW_BINARY_DIR is not set, since building a path from a
// null pointer would be undefined.
std::filesystem::path RunFolder() {
    const char *binary = std::getenv("NW_BINARY_DIR");
    return std::filesystem::path(binary != nullptr ? binary : ".") / "run";
}

// The program runs in its start folder, where the skin is.
class InRunFolder {
public:
    // The old folder is read in the initializer, before the body changes it. If the run folder
    // does not exist, current_path throws and the process stays where it was.
    InRunFolder() : old_(std::filesystem::current_path()) { std::filesystem::current_path(RunFolder()); }
    ~InRunFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// Stands in for the main window: it answers with fixed tables and one recording, and keeps the
// cameras asked for and the jumps requested so that a test can compare them afterwards.
class FakeHost : public PosSearchHost {
public:
    std::optional<PosDisplayTables> CurrentPosTables() override {
        if (!connected) return std::nullopt;
        PosDisplayTables t;
        t.posCameras[0] = 1;  // device 0 shows on camera 1
        t.posCameras[4] = 3;  // device 1 on camera 3
        // With one device counted, device 1 still has a camera in the table but lies past the
        // count. The report test depends on this to get posSource 0 together with camera 3.
        t.numPos = 1;
        t.serverNow = kT + 3600;
        return t;
    }
    std::vector<RecordedFileEntry> CurrentRecordings(int camera) override {
        asked.push_back(camera);
        RecordedFileEntry e;
        e.type = kEntryRecording;
        // The recording spans 100 seconds on both sides of kT, whatever the camera. A jump to kT -
        // 5 falls inside it, while the date line's time 0 falls outside and brings up the "Not
        // Found" box.
        e.start = {kT - 100, 0};
        e.end = {kT + 100, 0};
        return {e};
    }
    void JumpToPosVideo(const PosJump &jump) override { jumps.push_back(jump); }

    bool connected = true;
    std::vector<int> asked;
    std::vector<PosJump> jumps;
};

// Runs the Qt event loop by hand, because queued events are not delivered while a test body merely
// sleeps. The condition is tested before the clock, so one that has come true at the deadline
// still counts. The last processEvents lets events already queued take effect before the caller's
// checks. On a timeout it returns false, which the callers turn into a fatal assertion.
bool WaitFor(const std::function<bool()> &done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QApplication::processEvents();
    return true;
}

// Gives the rows from top to bottom. A null list gives no rows, so a control absent from the skin
// shows up as a failed comparison with the expected text instead of a crash.
std::vector<std::string> Lines(CSkinDialogListBox *list) {
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) out.push_back(list->GetText(i));
    return out;
}

// Parameters for one fake server. Two fakes share the host and differ in the port, which is what
// tells one DVR from another in these tests. The camera byte 2 is what the server log later shows
// as its "camera" segment. The default version is accepted by the dialog; the failure test passes
// 4005005 to be turned down.
PosConnectParams Display(const nwtest::FakeDvr &dvr, uint32_t version = 4006005) {
    PosConnectParams p;
    p.host = nwtest::FakeDvr::host();
    p.port = dvr.port();
    p.cameraByte = 2;
    p.displayServerVersion = version;
    p.clientVersion = 4006005;
    p.userName = "admin";
    p.password = "pw";
    p.connectTimeoutMs = 2000;
    p.receiveTimeoutMs = 2000;
    return p;
}

// Shortens the pause at closing to 10 ms so that tests which close connections stay quick, while
// leaving two seconds for an answer.
PosConnectionTimings Fast() {
    PosConnectionTimings t;
    t.answerTimeoutMs = 2000;
    t.closePauseMs = 10;
    return t;
}

// The script of a login that succeeds, to which a test appends the exchanges it expects. The
// letter 'g' is the accepting answer; the failure test sends 'x' to be refused.
nwtest::Script Logged() {
    nwtest::PosServerLogin login;
    login.letters = {'g'};
    return nwtest::PosHandshakeScript(login);
}

// Sets the calendar zone to zero minutes west, so day boundaries and listed times come out in UTC
// whatever zone the machine is in. Without it "22:13:20" and the marked day would vary.
class PosDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { SetCalendarZoneMinutesWest(0); }
    // Declared first, so the current folder is changed before the other members are built and
    // restored after they are gone.
    InRunFolder folder_;
    RecordingMessageBoxes boxes_;
    FakeHost host_;
};

TEST_F(PosDialogsTest, ASearchShowsItsResultsAndAResultJumpsThePane) {
    nwtest::Script s = Logged();
    // The request is 148 bytes: two 4-byte numbers, 128 bytes of text, two more numbers and 4
    // closing bytes. The answer comes in two batches, and the flag at the end of the second one
    // finishes it. The day mask 0x2000 is 1 << 13, the bit of day 14.
    s.expect("search", 148)
        .send(nwtest::PosBatch(0x2000, {nwtest::PosRecord(0x8000, kT, 7, 0, 0.0f, "VOID ITEM")}, false))
        .send(nwtest::PosBatch(0x2000, {nwtest::PosRecord(0x2000000, kT, 7, 0, 0.0f, "VOID   ITEM 2.00")},
                               true))
        .expect("close", 4);
    // Created before the dialog and so destroyed after it: the dialog can still close its
    // connection while the server exists.
    nwtest::FakeDvr dvr(s);
    CPosSearchDlg dlg(nullptr, host_, Fast());
    dlg.ShowPosSearch(Display(dvr), true);
    ASSERT_TRUE(dlg.connected());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Pos Manager");
    dlg.calendar()->SetTimeval(kT, 0);
    dlg.FindList("LIST_POS_SEARCH_TYPE")->SetCurSel(10);
    dlg.FindEdit("EDIT_POS_SEARCH_CRITERIA")->SetText("VOID");
    dlg.OnButtonClicked("BUTTON_POS_SEARCH");
    EXPECT_TRUE(dlg.requestRunning());
    EXPECT_FALSE(dlg.FindButton("BUTTON_POS_SEARCH")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !dlg.requestRunning(); }));
    EXPECT_TRUE(dlg.FindButton("BUTTON_POS_SEARCH")->isEnabled());
    // Each day's matches follow a date line, so the match itself is row 1. The second record
    // appears in the details list, with its run of three spaces reduced to one.
    const std::vector<std::string> brief = {"                - 11/14/2023 -", "22:13:20 VOID ITEM"};
    EXPECT_EQ(Lines(dlg.FindListBox("LIST_POS_BRIEF")), brief);
    EXPECT_EQ(Lines(dlg.FindListBox("LIST_POS_DETAILS")), (std::vector<std::string>{"VOID ITEM 2.00"}));
    // The 14th is marked: the bit of day 14.
    const CalendarTime shown = dlg.calendar()->GetDate();
    EXPECT_EQ(shown.month, 11);
    int marked = 0;
    for (const CalendarCell &c : dlg.calendar()->cells()) marked += c.fullMark;
    EXPECT_EQ(marked, 1);
    // The weeks start on Sunday, so 1 November sits in cell 3 and the 14th is 13 cells later, in
    // cell 16.
    EXPECT_EQ(dlg.calendar()->cells()[3 + 13].fullMark, 1);  // 1 Nov 2023 is a Wednesday

    // Selecting the match selects its text line; a double click jumps.
    dlg.FindListBox("LIST_POS_BRIEF")->SetCurSel(1);
    dlg.OnListBoxSelChange("LIST_POS_BRIEF");
    EXPECT_EQ(dlg.FindListBox("LIST_POS_DETAILS")->GetCurSel(), 0);
    dlg.OnListBoxDoubleClicked("LIST_POS_BRIEF");
    ASSERT_EQ(host_.jumps.size(), 1u);
    EXPECT_EQ(host_.jumps[0].camera, 1);
    EXPECT_EQ(host_.jumps[0].posSource, 1);
    // The jump starts five seconds before the transaction, so the video leads up to it; the
    // microseconds are passed on unchanged.
    EXPECT_EQ(host_.jumps[0].seconds, kT - 5);
    EXPECT_EQ(host_.jumps[0].microseconds, 7);
    // The date line has no recording at its time 0.
    dlg.FindListBox("LIST_POS_BRIEF")->SetCurSel(0);
    dlg.OnListBoxDoubleClicked("LIST_POS_BRIEF");
    EXPECT_EQ(
        boxes_.boxes(),
        (std::vector<Box>{Box{"There is no video recording for the selected transaction", "Not Found"}}));

    // Another day empties the lists; the searched day brings them back.
    dlg.calendar()->SetTimeval(kT + 86400, 0);
    // The script answers one search, so the rows that come back for the 14th must be the ones the
    // dialog kept, not a new request.
    dlg.OnCalendarDaySelected(*dlg.calendar());
    EXPECT_TRUE(Lines(dlg.FindListBox("LIST_POS_BRIEF")).empty());
    dlg.calendar()->SetTimeval(kT, 0);
    dlg.OnCalendarDaySelected(*dlg.calendar());
    EXPECT_EQ(Lines(dlg.FindListBox("LIST_POS_BRIEF")), brief);

    dlg.OnButtonClicked("BUTTON_EXIT");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.connected());
    // The server's log is read once its script has ended; reading it sooner could miss the closing
    // bytes.
    ASSERT_TRUE(dvr.waitFinished(0));
    // The search text travels in a fixed field of 128 bytes, filled up with zeros after "VOID".
    Bytes text(128, 0);
    text[0] = 'V', text[1] = 'O', text[2] = 'I', text[3] = 'D';
    const Bytes expected = Cat({LE32(1699920000), LE32(1), text, LE32(0), LE32(0), {0, 0, 0, 2}});
    EXPECT_EQ(dvr.log(0).segment("search"), expected);
    EXPECT_EQ(dvr.log(0).segment("camera"), Bytes{2});
    EXPECT_EQ(dvr.log(0).segment("close"), (Bytes{0xff, 0xff, 0xff, 0xff}));
}

// Follows one connection through a report, a load of the exception rules and a save. The script
// fixes this order, so each step waits for the one before it to finish.
TEST_F(PosDialogsTest, AReportListsItsHeadingsAndTheRulesRoundTrip) {
    nwtest::Script s = Logged();
    s.expect("report", 8)
        .send(Cat({nwtest::PosReportPrice(kT, 0, 0, 25.0f), nwtest::PosReportPredefined(kT + 1, 0, 1, 2),
                   nwtest::PosReportEnd()}))
        .expect("load", 8)
        .send(nwtest::PosRulesAnswerBytes(0x8, {{1.0f, 2.5f}}, {"NO SALE"}))
        .expect("save", 8 + 4 + 4 + 16 + 4 + 11 + 4 + 2);
    nwtest::FakeDvr dvr(s);
    CPosSearchDlg dlg(nullptr, host_, Fast());
    dlg.ShowPosSearch(Display(dvr), true);
    dlg.calendar()->SetTimeval(kT, 0);
    dlg.OnButtonClicked("BUTTON_POS_REPORT");
    ASSERT_TRUE(WaitFor([&] { return !dlg.requestRunning(); }));
    EXPECT_EQ(Lines(dlg.FindListBox("LIST_POS_BRIEF")),
              (std::vector<std::string>{"       -- Report For Device 0 -- ", "       -- Price Matches -- ",
                                        "22:13:20   Price $25.00", "       -- Report For Device 1 -- ",
                                        "         -- Predefined Matches -- ", "22:13:21 Void"}));
    // Row 5 is the "Void" line, after three headings for the two devices' blocks, the price match
    // and the heading of the predefined matches.
    dlg.FindListBox("LIST_POS_BRIEF")->SetCurSel(5);
    dlg.OnListBoxSelChange("LIST_POS_BRIEF");
    EXPECT_EQ(Lines(dlg.FindListBox("LIST_POS_DETAILS")),
              (std::vector<std::string>{"  Flag Match on Device 1"}));
    // In a report the device is the record's own: device 1 is camera 3.
    dlg.OnListBoxDoubleClicked("LIST_POS_BRIEF");
    ASSERT_EQ(host_.jumps.size(), 1u);
    EXPECT_EQ(host_.jumps[0].camera, 3);
    EXPECT_EQ(host_.jumps[0].posSource, 0);  // device 1 is beyond the server's one device

    dlg.OnButtonClicked("BUTTON_POS_EXCEPTION");
    CPosExceptionDlg &rules = dlg.exceptionDialog();
    ASSERT_TRUE(WaitFor([&] { return rules.isVisible(); }));
    EXPECT_EQ(rules.windowTitle().toStdString(), "Pos Exception");
    EXPECT_TRUE(rules.FindButton("BUTTON_POS_EXCANCEL")->IsChecked());
    EXPECT_FALSE(rules.FindButton("BUTTON_POS_VOID")->IsChecked());
    EXPECT_EQ(Lines(rules.FindListBox("LIST_BOX_PRICES")), (std::vector<std::string>{"1.00   <<   2.50"}));
    EXPECT_EQ(Lines(rules.FindListBox("LIST_BOX_STRINGS")), (std::vector<std::string>{"NO SALE"}));
    // The rules window can be visible before the main window has its buttons back, so this is
    // waited for separately.
    ASSERT_TRUE(WaitFor([&] { return dlg.FindButton("BUTTON_POS_SEARCH")->isEnabled(); }));

    // A price that is not a number is refused as a whole pair, and the second field keeps its 7.5.
    // Correcting the first field to 5 is then enough to add the pair 5 and 7.5.
    rules.FindEdit("EDIT_POS_EXCEPTION_PRICES1")->SetText("abc");
    rules.FindEdit("EDIT_POS_EXCEPTION_PRICES2")->SetText("7.5");
    rules.OnButtonClicked("BUTTON_POS_ADD2");
    EXPECT_EQ(boxes_.boxes(), (std::vector<Box>{Box{"Incorrect Price Entry", "Error"}}));
    rules.FindEdit("EDIT_POS_EXCEPTION_PRICES1")->SetText("5");
    rules.OnButtonClicked("BUTTON_POS_ADD2");
    rules.FindEdit("EDIT_POS_EXCEPTION_STRINGS")->SetText("VD");
    rules.OnButtonClicked("BUTTON_POS_ADD1");
    // Adds 0x400 to the loaded flags: 0x8, which showed as the checked cancel button, becomes the
    // 0x408 expected in the save.
    rules.FindButton("BUTTON_POS_ZEROSALE")->SetChecked(1);
    rules.OnButtonClicked("BUTTON_POS_EXCEPTION_SAVE");
    // Cancelling in the search window hides the rules window with it. The save requested just
    // before must still reach the server whole.
    dlg.OnButtonClicked("BUTTON_POS_CANCEL");
    EXPECT_FALSE(rules.isVisible());
    ASSERT_TRUE(dvr.waitFinished(0));
    // Loaded rules come first and added ones after them, for the prices as for the strings. Each
    // string is preceded by its length, so it needs no terminator.
    EXPECT_EQ(dvr.log(0).segment("save"), Cat({{0xff, 0xff, 0xff, 0x7f, 0x0f, 0, 0, 0},
                                               LE32(0x408),
                                               LE32(2),
                                               nwtest::LEF32(1.0f),
                                               nwtest::LEF32(2.5f),
                                               nwtest::LEF32(5.0f),
                                               nwtest::LEF32(7.5f),
                                               LE32(2),
                                               LE32(7),
                                               {'N', 'O', ' ', 'S', 'A', 'L', 'E'},
                                               LE32(2),
                                               {'V', 'D'}}));
    EXPECT_EQ(dvr.log(0).segment("report"), Cat({LE32(1699920000), LE32(5)}));
}

// The three cases share the recorded message boxes, which are cleared in between so that each
// comparison sees its own case alone.
TEST_F(PosDialogsTest, FailuresAreToldAndLeaveTheWindowAlive) {
    // An old display server: no connection, the window opens, requests fail.
    {
        nwtest::FakeDvr dvr(Logged());
        CPosSearchDlg dlg(nullptr, host_, Fast());
        dlg.ShowPosSearch(Display(dvr, 4005005), true);
        EXPECT_TRUE(dlg.isVisible());
        dlg.OnButtonClicked("BUTTON_POS_SEARCH");
        EXPECT_EQ(
            boxes_.boxes(),
            (std::vector<Box>{{"Pos search not supported on server versions below 4.5.6", "Unsupported"},
                              {"Could not send search request", "Failed"}}));
        // The version is checked before connecting, so the server has not been contacted at all.
        EXPECT_EQ(dvr.connectionCount(), 0);
    }
    boxes_.clear();
    // A refused login: the window stays hidden.
    {
        nwtest::PosServerLogin refused;
        refused.letters = {'x'};
        nwtest::FakeDvr dvr(nwtest::PosHandshakeScript(refused));
        CPosSearchDlg dlg(nullptr, host_, Fast());
        dlg.ShowPosSearch(Display(dvr), true);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(boxes_.boxes(), (std::vector<Box>{Box{"Could not establish Pos Connection", "Failed"}}));
    }
    boxes_.clear();
    // An answer cut short: told, the buttons stay off until the window is shown again.
    {
        nwtest::Script s = Logged();
        s.expect("search", 148).send(Cat({LE32(0), LE32(1)})).closeConnection();
        // The first connection gets the script that breaks off, later ones a plain login. The
        // lambda refers to s, which therefore has to outlive the server.
        nwtest::FakeDvr dvr([&](int i) { return i == 0 ? s : Logged(); });
        CPosSearchDlg dlg(nullptr, host_, Fast());
        dlg.ShowPosSearch(Display(dvr), true);
        dlg.OnButtonClicked("BUTTON_POS_SEARCH");
        // Waits for the message box and not for the request to end, because the box is what the
        // next line compares.
        ASSERT_TRUE(WaitFor([&] { return !boxes_.boxes().empty(); }));
        EXPECT_EQ(boxes_.boxes(), (std::vector<Box>{Box{"Could not complete search", "Failed"}}));
        EXPECT_FALSE(dlg.FindButton("BUTTON_POS_SEARCH")->isEnabled());
        EXPECT_FALSE(dlg.connected());
        // Showing the window again replaces the lost connection, hence two connections counted,
        // and gives the buttons back.
        dlg.ShowPosSearch(Display(dvr), true);
        EXPECT_TRUE(dlg.connected());
        EXPECT_TRUE(dlg.FindButton("BUTTON_POS_SEARCH")->isEnabled());
        EXPECT_EQ(dvr.connectionCount(), 2);
    }
}

// A single search is scripted, so the marks and rows that return with November have to come from
// the results already held.
TEST_F(PosDialogsTest, TheMonthButtonsKeepTheMarksWithTheSearchedMonth) {
    nwtest::Script s = Logged();
    // Days 1 and 14 of November have results.
    s.expect("search", 148)
        .send(nwtest::PosBatch((1 << 0) | (1 << 13), {nwtest::PosRecord(2, kT, 0, 0, 0.0f)}, true));
    nwtest::FakeDvr dvr(s);
    CPosSearchDlg dlg(nullptr, host_, Fast());
    dlg.ShowPosSearch(Display(dvr), true);
    dlg.calendar()->SetTimeval(kT, 0);
    dlg.OnButtonClicked("BUTTON_POS_SEARCH");
    ASSERT_TRUE(WaitFor([&] { return !dlg.requestRunning(); }));
    // Returns the indexes of the marked cells, which shows their place in the month grid as well
    // as their number. Days 1 and 14 give cells 3 and 16.
    auto marked = [&] {
        std::vector<int> cells;
        for (size_t k = 0; k < dlg.calendar()->cells().size(); ++k)
            if (dlg.calendar()->cells()[k].fullMark) cells.push_back(static_cast<int>(k));
        return cells;
    };
    EXPECT_EQ(marked(), (std::vector<int>{3, 16}));  // 1 Nov 2023 is a Wednesday
    dlg.OnButtonClicked("BUTTON_POS_NEXT_MONTH");
    EXPECT_EQ(dlg.calendar()->GetDate().month, 12);
    EXPECT_TRUE(marked().empty());
    EXPECT_TRUE(Lines(dlg.FindListBox("LIST_POS_BRIEF")).empty());
    dlg.OnButtonClicked("BUTTON_POS_PREV_MONTH");
    EXPECT_EQ(marked(), (std::vector<int>{3, 16}));
    // The calendar keeps the day (the 14th), so the results are listed again.
    EXPECT_EQ(Lines(dlg.FindListBox("LIST_POS_BRIEF")).size(), 2u);
}

TEST_F(PosDialogsTest, AFailedRulesLoadShowsNoRulesToSaveOver) {
    // Rules announced but cut short: the window stays hidden, so no save of
    // an empty copy can wipe the server's rules.
    nwtest::Script s = Logged();
    s.expect("load", 8).send(Cat({LE32(1), LE32(0x4), LE32(3), nwtest::LEF32(1.0f)})).closeConnection();
    nwtest::FakeDvr dvr(s);
    CPosSearchDlg dlg(nullptr, host_, Fast());
    dlg.ShowPosSearch(Display(dvr), true);
    dlg.OnButtonClicked("BUTTON_POS_EXCEPTION");
    ASSERT_TRUE(WaitFor([&] { return !boxes_.boxes().empty(); }));
    EXPECT_EQ(boxes_.boxes(), (std::vector<Box>{Box{"Could not receive exception info", "Failed"}}));
    EXPECT_FALSE(dlg.exceptionDialog().isVisible());
    EXPECT_FALSE(dlg.connected());
    // A save from the hidden window goes nowhere and says so.
    dlg.exceptionDialog().OnButtonClicked("BUTTON_POS_EXCEPTION_SAVE");
    EXPECT_EQ(boxes_.boxes().back(), (Box{"Could not send exception request", "Failed"}));
}

// Showing the window for the DVR it is already connected to reuses the connection. For another DVR
// the old connection is closed properly, with its four 0xff bytes, and a new one opened without
// any message to the user.
TEST_F(PosDialogsTest, AnotherDvrsDisplayGetsAConnectionOfItsOwn) {
    nwtest::Script first = Logged();
    first.expect("close", 4);
    nwtest::FakeDvr one(first), two(Logged());
    CPosSearchDlg dlg(nullptr, host_, Fast());
    dlg.ShowPosSearch(Display(one), true);
    ASSERT_TRUE(dlg.connected());
    dlg.ShowPosSearch(Display(one), true);
    EXPECT_EQ(one.connectionCount(), 1);
    dlg.ShowPosSearch(Display(two), true);
    EXPECT_TRUE(dlg.connected());
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_TRUE(one.waitFinished(0));
    EXPECT_EQ(one.log(0).segment("close"), (Bytes{0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(two.connectionCount(), 1);
    EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
}  // namespace nw
