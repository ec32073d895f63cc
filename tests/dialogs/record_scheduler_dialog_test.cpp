/*
 * Drives the record scheduler window through its controls and compares what it sends to a fake DVR
 * with packets written out by hand. The tests open it on a pane, a camera and an entry, where -1
 * stands for a new entry, then click and choose as a user would. Edits go straight into the
 * display's schedule tables and counts; OK sends them, while Cancel, or No to the closing
 * question, puts the old tables back. The clock is fixed and both zone offsets are set, so texts
 * and bytes are exact.
 */
#include <QCoreApplication>

#include "dialog_fixtures.h"
#include "dialogs/record_scheduler_dlg.h"
#include "pointer_input.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_list_box.h"
#include "skinning/skin_text.h"
#include "skinning/skin_time.h"

namespace nw {
namespace {

using nwtest::Action;
using nwtest::Bytes;
using nwtest::Cat;

constexpr int32_t kNow = 1700000000;  // Tue 2023-11-14 22:13:20 UTC

// Stands in for the program around the window. It has a display on pane 1 only and counts how
// often the window asks for the playback schedule to be reloaded.
struct SchedulerHost : RecordSchedulerHost {
    bool WithPaneDisplay(int pane, const std::function<void(CameraDisplay *)> &use) override {
        // Another pane still calls use, with a null pointer, and the result is still true. The
        // window must therefore check the pointer and can't rely on the return value.
        use(pane == 1 ? display : nullptr);
        return true;
    }
    void reloadPlaybackSchedule(CameraDisplay &) override { ++reloads; }
    uint32_t clientVersion() override { return version; }
    int clientMinutesWest() override { return minutesWest; }
    // Borrowed from the fixture's dvr and set in SetUp; the host doesn't own it.
    CameraDisplay *display = nullptr;
    uint32_t version = 4005000;
    // Equal to the offset SetUp gives the server, so times reach the DVR unshifted unless a test
    // changes one of them.
    int minutesWest = 480;
    int reloads = 0;
};

class RecordSchedulerDialog : public nwtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so a skin that isn't built
        // gives this one message and not a row of null controls.
        ASSERT_TRUE(std::filesystem::exists(scratch.path() / "skin" / "record" / "skin.ini"))
            << "the default skin is not built";
        schedulerHost.display = dvr.display.get();
        dvr.display->numCams = 4;
        dvr.display->serverVersion = 4005000;
        dvr.display->serverMinutesWest = 480;
        // The last argument is the window's clock. Fixing it at kNow makes the default start and
        // end of a new entry predictable.
        dialog = std::make_unique<CRecordSchedulerDlg>(schedulerHost, scratch.path().string(), nullptr,
                                                       &prompts, [] {
                                                           return Timeval{kNow, 0};
                                                       });
    }
    // The assertion leaves only this helper when the button is missing; the test that called it
    // carries on.
    void Click(const std::string &name) {
        CSkinDialogButton *b = dialog->FindButton(name);
        ASSERT_NE(b, nullptr) << name;
        nwtest::ClickControl(*b);
    }
    // Sets the line and then calls the handler itself, in place of a user picking from the list.
    void Choose(const std::string &list, int item) {
        dialog->FindList(list)->SetCurSel(item);
        dialog->OnListSelChange(list);
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        CSkinDialogListBox *box = dialog->FindListBox("LIST_SCHEDULE");
        for (int i = 0; i < box->GetCount(); ++i) lines.push_back(box->GetText(i));
        return lines;
    }

    nwtest::DvrDisplay dvr;
    SchedulerHost schedulerHost;
    // Declared last and so destroyed first, while the host and the display it refers to are still
    // alive.
    std::unique_ptr<CRecordSchedulerDlg> dialog;
};

TEST_F(RecordSchedulerDialog, ADailyEntryAddedForCameraThreeReachesTheDvr) {
    dialog->ShowSchedule(1, 2, -1);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Record Scheduler");
    CSkinDialogCombo *chan = dialog->FindList("LIST_CHAN");
    ASSERT_EQ(chan->GetCount(), 5);
    EXPECT_EQ(chan->GetLBText(0), "All");
    EXPECT_EQ(chan->GetCurSel(), 3);
    EXPECT_FALSE(dialog->FindButton("BUTTON_DELETE")->isEnabled());
    EXPECT_TRUE(dialog->FindButton("BUTTON_ADD")->isEnabled());
    // Eight hours west: the clock shows 2:13 PM of Tuesday.
    EXPECT_EQ(dialog->FindText("LABEL_TIME")->text().toStdString(), "2:13 PM");
    EXPECT_EQ(dialog->FindText("LABEL_DATE")->text().toStdString(), "Tue. Nov. 14, 2023");

    Choose("LIST_RECORD_TYPE", 1);  // Daily
    // A daily entry has no date, only a time of day, so the date control is switched off.
    EXPECT_FALSE(dialog->FindTimeControl("TIME_START_DATE")->isEnabled());
    Click("BUTTON_ADD");
    // A new entry starts at the clock's time and lasts an hour.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Every Day 2:13 PM - 3:13 PM at 5.0 fps"}));
    EXPECT_EQ(dialog->FindListBox("LIST_SCHEDULE")->GetCurSel(), 0);
    EXPECT_TRUE(dialog->FindButton("BUTTON_DELETE")->isEnabled());
    // The display holds the edit at once, and the navigator is told.
    EXPECT_EQ(dvr.display->scheduleCounts[2], 1);
    EXPECT_GE(schedulerHost.reloads, 1);

    Click("BUTTON_OK");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(prompts.questions.empty());
    // After the command come the camera index 2, the count 1, then the entry: start 0x6553f100,
    // which is kNow, end 0x6553ff10, which is 3600 more, each followed by zero microseconds, the
    // rate 5.0 as a float, and a flag byte.
    EXPECT_EQ(dvr.Sent(), Cat({Action('C', {0x3a, 0x40}), Bytes{0x02, 0, 0, 0}, Bytes{0x01, 0, 0, 0},
                               Bytes{0x00, 0xf1, 0x53, 0x65, 0, 0, 0, 0, 0x10, 0xff, 0x53, 0x65, 0, 0, 0, 0},
                               Bytes{0x00, 0x00, 0xa0, 0x40}, Bytes{0x11}}));
}

TEST_F(RecordSchedulerDialog, AnOldServerGetsItsCameraAloneInItsOwnTime) {
    dvr.display->serverVersion = 4002005;
    dvr.display->serverMinutesWest = 300;  // three hours east of the client
    // 12.5 is not a rate the list offers. It shows as 15 below, yet the entry keeps 12.5 until an
    // edit stores the rate of the controls.
    dvr.display->schedules[0][0] = {{kNow, 0}, {kNow + 60, 0}, 12.5f, kScheduleRecord | kScheduleWeekly};
    dvr.display->scheduleCounts[0] = 1;
    dvr.display->schedules[1][0] = {{kNow, 0}, {kNow + 60, 0}, 2.0f, kScheduleMotionOnly};
    dvr.display->scheduleCounts[1] = 1;
    dialog->ShowSchedule(1, 0, 0);
    EXPECT_EQ(
        dialog->FindList("LIST_RECORD_FPS")->GetLBText(dialog->FindList("LIST_RECORD_FPS")->GetCurSel()),
        "15");
    // The day buttons count from Sunday as 1, so Tuesday is 3 and Wednesday 4.
    EXPECT_TRUE(dialog->FindButton("BUTTON_DAY3")->isEnabled());
    EXPECT_TRUE(dialog->FindButton("BUTTON_DAY3")->IsChecked());  // Tuesday
    // Wednesday joins the group: two lines.
    Click("BUTTON_DAY4");
    // The added Wednesday entry takes 15.0 from the controls, while the Tuesday entry, not edited
    // yet, still has 12.5.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Every Tuesday 2:13 PM - 2:14 PM at 12.5 fps",
                                                 "Every Wednesday 2:13 PM - 2:14 PM at 15.0 fps"}));
    // Camera 2 is edited too, then the user goes back to camera 1.
    Choose("LIST_CHAN", 2);
    Click("BUTTON_DELETE");
    EXPECT_EQ(dvr.display->scheduleCounts[1], 0);
    Choose("LIST_CHAN", 1);
    // A weekly entry shows no dates: an end time before the start runs into
    // the next day (1:14:20 AM), and the controls' rate is stored with it.
    CSkinTimeControl *end = dialog->FindTimeControl("TIME_END_TIME");
    CalendarTime t = end->GetTime();
    t.hour = 1;
    end->SetTime(t);
    dialog->OnDateTimeChanged("TIME_END_TIME");
    // The end was 2:14:20 PM. With hour 1 it falls before the 2:13:20 PM start, so it moves to the
    // next day: 11 hours after the old end, which was kNow + 60.
    EXPECT_EQ(dialog->model().table(0)[0].end.seconds, kNow + 11 * 3600 + 60);

    Click("BUTTON_OK");
    // Only camera 0 goes to a 4.2.5 server, without a camera number, its
    // seconds moved by the three hours between the zones.
    const int32_t start = kNow - 3 * 3600;
    auto le = [](int32_t v) {
        return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                     static_cast<uint8_t>(v >> 24)};
    };
    // le(2) is the number of entries. Wednesday's is a day later and keeps its one-minute length,
    // and both now carry 15.0 (0x41700000), since editing the end stored the controls' rate for
    // Tuesday too. The deletion on camera 2 isn't sent.
    EXPECT_EQ(
        dvr.Sent(),
        Cat({Action('C', {0x3a, 0x40}), le(2),                                                           //
             le(start), le(0), le(start + 11 * 3600 + 60), le(0), Bytes{0, 0, 0x70, 0x41}, Bytes{0x21},  //
             le(start + 86400), le(0), le(start + 86400 + 60), le(0), Bytes{0, 0, 0x70, 0x41}, Bytes{0x21}}));
}

TEST_F(RecordSchedulerDialog, CancelPutsTheTablesBackAndAnUnaddedEntryIsAskedAbout) {
    dvr.display->schedules[3][0] = {{kNow, 0}, {kNow + 60, 0}, 1.0f, kScheduleRecord};
    dvr.display->scheduleCounts[3] = 1;
    dialog->ShowSchedule(1, 3, 0);
    Click("BUTTON_DELETE");
    EXPECT_EQ(dvr.display->scheduleCounts[3], 0);
    Click("BUTTON_CANCEL");
    EXPECT_FALSE(dialog->isVisible());
    // The deletion had already reached the display, so Cancel has to restore the table and not
    // merely drop the edit.
    EXPECT_EQ(dvr.display->scheduleCounts[3], 1);

    // A new entry edited but never added: OK asks, and Cancel keeps the window.
    dialog->ShowSchedule(1, 3, -1);
    // Choosing a rate is enough to count as editing the new entry, although BUTTON_ADD was never
    // clicked.
    Choose("LIST_RECORD_FPS", 15);
    prompts.answers = {DialogPrompts::Answer::Cancel};
    Click("BUTTON_OK");
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].caption, "Save Changes?");
    // rfind with position 0 can match only at the start, so 0 means that the text begins with
    // these words.
    EXPECT_EQ(prompts.questions[0].text.rfind("You have edited a new record entry, but never added it", 0),
              0u);
    EXPECT_TRUE(dialog->isVisible());
    // The close button asks too; No puts everything back and sends nothing.
    prompts.answers = {DialogPrompts::Answer::No};
    Click("BUTTON_CLOSE");
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(prompts.questions.size(), 2u);
    EXPECT_EQ(
        prompts.questions[1].text,
        "You have made changes to your record schedule settings.\n\nWould you like to save your changes "
        "before you exit?");
    EXPECT_EQ(dvr.display->scheduleCounts[3], 1);
    EXPECT_TRUE(dvr.Sent().empty());
    // A pane without a display opens nothing.
    dialog->ShowSchedule(5, 0, -1);
    // The host hands over a null display for pane 5, and the window must stay shut.
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace nw
