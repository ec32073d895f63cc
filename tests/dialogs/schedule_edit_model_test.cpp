/*
 * Checks the schedule editor's logic without a window: how entries read as text, how edits of the
 * controls are corrected, how entries are added, deleted and grouped by weekday, and which tables
 * go to a DVR. The model is opened on the cameras' tables; setters then change its controls, and
 * Add, Delete and ToggleDay carry them into the table of the selected camera. Changes stay in the
 * model until a send plan is asked for or the copies are put back. The model tests run in UTC with
 * a fixed clock, so the expected times are exact.
 */
#include <gtest/gtest.h>

#include "dialogs/schedule_edit_model.h"

namespace nw {
namespace {

constexpr int32_t kMonday10 = 1704103200;  // Mon 2024-01-01 10:00:00 UTC

// Fills in the time of day alone. The model takes the date from the value being edited, so the
// date fields left here do not matter.
CalendarTime Clock(int hour, int minute, int second = 0) {
    CalendarTime t;
    t.hour = hour, t.minute = minute, t.second = second;
    return t;
}
CalendarTime Date(int year, int month, int day) {
    CalendarTime t;
    t.year = year, t.month = month, t.day = day;
    return t;
}

struct ScheduleModel : ::testing::Test {
    // Declared before the model, whose clock reads it through the captured this, so it is already
    // set when the model is constructed. Changing it in a test would move the model's present
    // time.
    Timeval now{kMonday10, 0};
    ScheduleEditModel model{ScheduleZone{0}, [this] { return now; }};

    // Opens with no stored entries and no selected line (-1). Cameras count from 0 here.
    void OpenEmpty(int cameras = 1, int camera = 0) { model.Open({}, cameras, camera, -1); }
};

TEST(ScheduleTexts, TimesDatesAndLines) {
    // Hours 0 and 12 are the edge cases of a 12-hour clock: both read as 12, the first AM and the
    // second PM.
    EXPECT_EQ(FormatTimeOfDay(Clock(0, 30)), "12:30 AM");
    EXPECT_EQ(FormatTimeOfDay(Clock(12, 5)), "12:05 PM");
    EXPECT_EQ(FormatTimeOfDay(Clock(13, 7)), "1:07 PM");
    EXPECT_EQ(FormatTimeOfDay(Clock(11, 59)), "11:59 AM");
    const ScheduleZone utc{0};
    EXPECT_EQ(FormatShortDate(utc.Local({kMonday10, 0})), "Mon. Jan. 1, 2024");
    // 121 days are January to April of a leap year, 31 + 29 + 31 + 30, which leads to May 1. May
    // gets no period because it is not shortened.
    EXPECT_EQ(FormatShortDate(utc.Local({kMonday10 + 121 * 86400, 0})), "Wed. May 1, 2024");
    // Five hours west of UTC the same moment is 5:00 AM.
    EXPECT_EQ(FormatTimeOfDay(ScheduleZone{300}.Local({kMonday10, 0})), "5:00 AM");

    // 5400 seconds are 90 minutes, so 10:00 AM ends at 11:30 AM.
    RecordScheduleEntry e{{kMonday10, 0}, {kMonday10 + 5400, 0}, 12.5f, kScheduleRecord | kScheduleDaily};
    EXPECT_EQ(FormatScheduleEntry(e, utc), "Every Day 10:00 AM - 11:30 AM at 12.5 fps");
    // The flags are replaced, not added to: a motion entry carries the motion flag without the
    // record flag.
    e.flags = kScheduleMotionOnly | kScheduleWeekly;
    EXPECT_EQ(FormatScheduleEntry(e, utc), "Every Monday 10:00 AM - 11:30 AM at 12.5 fps (Motion)");
    // With neither the daily nor the weekly flag the entry happens once, so both dates are written
    // out.
    e.flags = kScheduleRecord;
    e.end.seconds += 86400;
    EXPECT_EQ(FormatScheduleEntry(e, utc),
              "Mon. Jan. 1, 2024 @ 10:00 AM -- Tue. Jan. 2, 2024 @ 11:30 AM at 12.5 fps");
}

TEST(ScheduleFps, TheListShowsTheFirstRateNotBelowTheEntrysRate) {
    // An exact rate keeps its item, and one in between goes up: 12.5 shows 15 and 0.3 shows .5.
    // Rates below the list, negative ones included, show the first item, and rates above it show
    // the last, however large.
    const std::pair<float, const char *> cases[] = {
        {12.5f, "15"}, {5.0f, "5"},   {0.05f, ".1"}, {0.3f, ".5"},
        {-2.0f, ".1"}, {30.0f, "30"}, {35.0f, "30"}, {1e30f, "30"},
    };
    for (const auto &[fps, item] : cases)
        EXPECT_STREQ(kScheduleFpsItems[ScheduleFpsItemFor(fps)], item) << fps;
}

TEST_F(ScheduleModel, OpeningPreparesTheNewEntrySlot) {
    OpenEmpty(3, 1);
    EXPECT_EQ(model.channelItems(), (std::vector<std::string>{"All", "1", "2", "3"}));
    // Item 0 is All, so camera 1 is item 2, labelled "2".
    EXPECT_EQ(model.channelItem(), 2);
    EXPECT_EQ(model.selectedLine(), -1);
    EXPECT_TRUE(model.addEnabled());
    EXPECT_FALSE(model.deleteEnabled());
    const ScheduleControls &c = model.controls();
    // The slot for a new entry begins now and lasts one hour, at 5 fps.
    EXPECT_EQ(c.start, (Timeval{kMonday10, 0}));
    EXPECT_EQ(c.end, (Timeval{kMonday10 + 3600, 0}));
    EXPECT_STREQ(kScheduleFpsItems[c.fpsItem], "5");
    EXPECT_EQ(c.type, RecordType::Once);
    EXPECT_TRUE(c.datesEnabled);
    EXPECT_FALSE(c.daysEnabled);
    EXPECT_EQ(model.dateLabel(), "Mon. Jan. 1, 2024");
    EXPECT_EQ(model.timeLabel(), "10:00 AM");
    // Camera counts above what a display holds are held to 20.
    model.Open({}, 60, 0, -1);
    EXPECT_EQ(model.cameraCount(), kMaxCameras);
}

TEST_F(ScheduleModel, TimeEditsKeepTheEndWithinADayAfterTheStart) {
    OpenEmpty();
    model.SetEndTime(Clock(9, 0));  // before the start
    // An end at or before the start cannot stand, so it becomes one second after the start.
    EXPECT_EQ(model.controls().end, (Timeval{kMonday10 + 1, 0}));
    model.SetEndDate(Date(2024, 1, 3));  // two days later
    // January 3 would be two days on, so the end is held to 86400 seconds after the start.
    EXPECT_EQ(model.controls().end, (Timeval{kMonday10 + 86400, 0}));
    model.SetStartTime(Clock(11, 0));
    EXPECT_EQ(model.controls().start, (Timeval{kMonday10 + 3600, 0}));
    // The end is now 23 hours after the later start, still in range, so it stays where it was.
    EXPECT_EQ(model.controls().end, (Timeval{kMonday10 + 86400, 0}));
    EXPECT_TRUE(model.edited());
    EXPECT_TRUE(model.NeedsAddQuestion());
    // A daily entry shows no dates: an end before the start runs past midnight.
    OpenEmpty();
    model.SetRecordType(RecordType::Daily);
    model.SetStartTime(Clock(22, 0));
    // 10 PM is 12 hours after 10 AM and past the old end of 11 AM. Moving the start pushes the end
    // to one second later; the wrap past midnight comes with an edit of the end.
    EXPECT_EQ(model.controls().end, (Timeval{kMonday10 + 12 * 3600 + 1, 0}));
    model.SetEndTime(Clock(2, 0));
    EXPECT_EQ(model.controls().end.seconds - model.controls().start.seconds, 4 * 3600);
    model.Add();
    EXPECT_EQ(model.scheduleLines(), (std::vector<std::string>{"Every Day 10:00 PM - 2:00 AM at 5.0 fps"}));
}

TEST_F(ScheduleModel, WeeklyDaysAddAndRemoveEntriesOfTheGroup) {
    OpenEmpty();
    model.SetRecordType(RecordType::Weekly);
    EXPECT_TRUE(model.controls().daysEnabled);
    EXPECT_FALSE(model.controls().datesEnabled);
    EXPECT_EQ(model.controls().days, (std::array<bool, 7>{false, true, false, false, false, false, false}));
    model.Add();
    // The answer is the state the day's box should show, which need not be the state asked for.
    EXPECT_TRUE(model.ToggleDay(3, true));  // Wednesday
    EXPECT_EQ(model.scheduleLines(),
              (std::vector<std::string>{"Every Monday 10:00 AM - 11:00 AM at 5.0 fps",
                                        "Every Wednesday 10:00 AM - 11:00 AM at 5.0 fps"}));
    EXPECT_EQ(model.controls().days, (std::array<bool, 7>{false, true, false, true, false, false, false}));
    // Sunday goes before Monday in the group.
    EXPECT_TRUE(model.ToggleDay(0, true));
    EXPECT_EQ(model.scheduleLines().front(), "Every Sunday 10:00 AM - 11:00 AM at 5.0 fps");
    // The order follows the weekday, not the time: this Sunday is January 7, six days after the
    // Monday, yet it comes first.
    EXPECT_EQ(model.table(0)[0].start.seconds, kMonday10 + 6 * 86400);
    EXPECT_EQ(model.selectedLine(), 1);  // still the Monday line
    EXPECT_FALSE(model.ToggleDay(0, false));
    EXPECT_FALSE(model.ToggleDay(1, false));  // Monday, the selected one, goes
    EXPECT_EQ(model.scheduleLines(),
              (std::vector<std::string>{"Every Wednesday 10:00 AM - 11:00 AM at 5.0 fps"}));
    // Removing Sunday moved the Monday line from 1 to 0; with Monday gone too, the selection lands
    // on Wednesday.
    EXPECT_EQ(model.selectedLine(), 0);
    EXPECT_TRUE(model.ToggleDay(3, false));  // the last day is checked again
    EXPECT_EQ(model.scheduleLines().size(), 1u);
    EXPECT_TRUE(model.edited());
}

TEST_F(ScheduleModel, AddDeleteAndTheSelection) {
    OpenEmpty();
    model.SetFpsItem(13);
    model.SetMotion(true);
    model.Add();
    model.Add();
    model.Add();
    ASSERT_EQ(model.table(0).size(), 3u);
    EXPECT_EQ(model.table(0)[0].fps, 15.0f);
    EXPECT_EQ(model.table(0)[0].flags, kScheduleMotionOnly);
    EXPECT_EQ(model.table(0)[1].fps, 15.0f);  // the controls show the line just added
    EXPECT_EQ(model.selectedLine(), 2);
    // Adding clears edited, which concerns the controls, but leaves changed set, which concerns
    // the tables.
    EXPECT_TRUE(model.changed());
    EXPECT_FALSE(model.edited());
    // Deleting the last line selects the line before it, never one past the list.
    model.Delete();
    EXPECT_EQ(model.selectedLine(), 1);
    model.Delete();
    model.Delete();
    EXPECT_EQ(model.selectedLine(), -1);
    EXPECT_TRUE(model.table(0).empty());
    model.Delete();  // nothing selected: nothing happens
    EXPECT_TRUE(model.table(0).empty());
}

TEST_F(ScheduleModel, AStoredRateAboveTheListShowsThirtyAndAFullTableTakesNoMore) {
    // A table at its limit of 1000 entries. The stored 45 fps is above the highest item, so the
    // list shows 30.
    ScheduleTable full(
        kMaxScheduleEntries,
        RecordScheduleEntry{{kMonday10, 0}, {kMonday10 + 60, 0}, 45.0f, kScheduleRecord | kScheduleWeekly});
    model.Open({full}, 1, 0, 0);
    EXPECT_STREQ(kScheduleFpsItems[model.controls().fpsItem], "30");
    EXPECT_FALSE(model.addEnabled());
    // Add refuses by itself as well, without relying on the disabled button.
    model.Add();
    EXPECT_EQ(model.table(0).size(), 1000u);
    EXPECT_FALSE(model.ToggleDay(4, true));  // refused: the toggle shows unchecked
    EXPECT_EQ(model.table(0).size(), 1000u);
}

TEST_F(ScheduleModel, CancelPutsTheTablesBack) {
    ScheduleTable one{{{kMonday10, 0}, {kMonday10 + 60, 0}, 2.0f, kScheduleRecord}};
    model.Open({one, one}, 2, 1, 0);
    model.Delete();
    model.SelectChannelItem(1);
    model.Add();
    EXPECT_TRUE(model.table(1).empty());
    EXPECT_EQ(model.table(0).size(), 2u);
    model.RestoreCopies();
    EXPECT_EQ(model.table(0).size(), 1u);
    EXPECT_EQ(model.table(1).size(), 1u);
}

TEST_F(ScheduleModel, EveryChangedCameraIsSentNotOnlyTheOneLastEdited) {
    OpenEmpty(3, 0);
    model.Add();  // camera 1 gets an entry, then the user moves on
    model.SelectChannelItem(2);
    model.SelectChannelItem(3);
    model.SetFpsItem(3);  // an edit of the slot only
    // A step is the camera, whether its number is sent, and the table to send. Camera 1 was
    // visited but not changed, so it is left out; camera 2 is included as the selected one.
    EXPECT_EQ(model.SendPlan(4005000, 4005000), (std::vector<ScheduleSendStep>{{0, true, 0}, {2, true, 2}}));
    // Without camera numbers the DVR could not tell tables apart, so the plan is the selected
    // camera alone.
    EXPECT_EQ(model.SendPlan(4002005, 4005000), (std::vector<ScheduleSendStep>{{2, false, 2}}));
}

TEST(ScheduleSendPlan, ByVersionsCameraAndTouchedCameras) {
    // Builds the array of changed cameras from their numbers, which have to be below kMaxCameras.
    auto touched = [](std::initializer_list<int> cams) {
        std::array<bool, kMaxCameras> t{};
        for (int c : cams) t[c] = true;
        return t;
    };
    struct Case {
        uint32_t server, client;
        int camera, count;
        std::array<bool, kMaxCameras> touched;
        std::vector<ScheduleSendStep> plan;
    };
    // Camera numbers need 4002006 or later on both sides. Camera -1 stands for all: table 0 goes
    // to each camera in the count, or once without a number to an older side. Otherwise the
    // selected camera and the touched ones are sent in ascending order, so 1 with {0, 3} gives 0,
    // 1, 3.
    const Case cases[] = {
        {4002005, 4005000, 2, 4, touched({1}), {{2, false, 2}}},  // a 4.2.5 server: no camera number
        {4005000, 4002005, 2, 4, touched({1}), {{2, false, 2}}},  // nor to a 4.2.5 client
        {4002006, 4002006, 2, 4, touched({}), {{2, true, 2}}},
        {4005000, 4005000, 1, 4, touched({0, 3}), {{0, true, 0}, {1, true, 1}, {3, true, 3}}},
        {4005000, 4005000, -1, 3, touched({2}), {{0, true, 0}, {1, true, 0}, {2, true, 0}}},
        {4002005, 4002005, -1, 3, touched({2}), {{0, false, 0}}},
        {4005000, 4005000, 0, 2, touched({5}), {{0, true, 0}}},  // beyond the camera count
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlanScheduleSend(c.server, c.client, c.camera, c.count, c.touched), c.plan)
            << c.server << " " << c.client << " " << c.camera;
    // A count of 64 is held to the 20 cameras a display can have.
    EXPECT_EQ(PlanScheduleSend(4005000, 4005000, -1, 64, {}).size(), 20u);
}

}  // namespace
}  // namespace nw
