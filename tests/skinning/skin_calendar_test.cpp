#include "skinning/skin_calendar.h"
#include "loaded_skin.h"
#include "skinning/skin_text.h"

namespace nw {
namespace {

CalendarTime Day(int y, int m, int d, int hour = 0) {
    CalendarTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = hour;
    return t;
}

struct RecordingNavigator : CalendarNavigator {
    std::vector<std::string> calls;
    void MarkCalendarDays(CSkinCalendarControl &c) override {
        calls.push_back("mark " + std::to_string(c.GetDate().month));
    }
    void JumpToSelectedDay(CSkinCalendarControl &c) override {
        calls.push_back("jump " + std::to_string(c.GetDate().day));
    }
};

// CALENDAR_DAY lies at (205, 5, 105, 80); its first cell is centred 10, 9
// inside it and cells are 14 x 12, each reaching 7 left and right and 6 up
// and down of its centre. Selected white, full marks red, inner marks green,
// today framed in blue, day numbers black, over the grey background.
QPoint CellCentre(int cell) { return QPoint(205 + 10 + 14 * (cell % 7), 5 + 9 + 12 * (cell / 7)); }
QPoint Outer(int cell) { return CellCentre(cell) + QPoint(-7, 5); }
QPoint Inner(int cell) { return CellCentre(cell) + QPoint(-5, 4); }
QPoint Frame(int cell) { return CellCentre(cell) + QPoint(-6, 3); }
QPoint Local(int cell) { return CellCentre(cell) - QPoint(205, 5); }

class SkinCalendarTest : public nwtest::LoadedSkinTest {
protected:
    CSkinCalendarControl &LoadCalendar(const CalendarTime &date) {
        SetCalendarZoneMinutesWest(0);
        nwtest::RecordingDialog &d = Load();
        CSkinCalendarControl &c = *d.FindCalendar("CALENDAR_DAY", true);
        c.clock = [] { return Day(2004, 2, 10); };
        c.onUserActivity = [this] { ++activity; };
        c.SetNavigator(&navigator);
        c.SetDate(date);
        navigator.calls.clear();
        return c;
    }
    std::string Title() { return dialog->FindText("LABEL_MONTH", true)->text().toStdString(); }
    // Whether the day number's ink shows in the top of a cell.
    bool HasDayNumber(const QImage &shot, int cell) {
        QPoint c = CellCentre(cell);
        return nwtest::NearestDistance(shot, QRect(c.x() - 5, c.y() - 6, 10, 8), Qt::black) < 60;
    }

    RecordingNavigator navigator;
    int activity = 0;
};

TEST_F(SkinCalendarTest, DrawsTheMonthWithTodayTheSelectionAndTheMarks) {
    CSkinCalendarControl &c = LoadCalendar(Day(2004, 2, 29));
    EXPECT_EQ(Title(), "February 2004");
    EXPECT_EQ(c.title(), "February 2004");
    // Leap February 2004 starts on a Sunday: days in cells 0..28.
    QImage shot = Shot();
    EXPECT_TRUE(HasDayNumber(shot, 0));
    EXPECT_TRUE(HasDayNumber(shot, 28));
    EXPECT_FALSE(HasDayNumber(shot, 29));
    EXPECT_EQ(shot.pixelColor(Outer(28)), QColor(255, 255, 255));  // the 29th, selected
    EXPECT_EQ(shot.pixelColor(Frame(9)), QColor(0, 0, 255));       // the 10th, today
    EXPECT_EQ(shot.pixelColor(Outer(9)), nwtest::kMainGrey);
    EXPECT_EQ(shot.pixelColor(Outer(35)), nwtest::kMainGrey);  // an empty cell

    c.cells()[15].fullMark = 1;
    c.cells()[16].innerMark = 1;
    c.update();
    shot = Shot();
    EXPECT_EQ(shot.pixelColor(Outer(15)), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(Outer(16)), nwtest::kMainGrey);
    EXPECT_EQ(shot.pixelColor(Inner(16)), QColor(0, 255, 0));
    // Marks are cleared when the month is built again.
    c.SetDate(Day(2004, 2, 29));
    EXPECT_EQ(c.cells()[15].fullMark, 0);

    // Disabled: only the background.
    c.setEnabled(false);
    shot = Shot();
    EXPECT_EQ(shot.pixelColor(Outer(28)), nwtest::kMainGrey);
    EXPECT_FALSE(HasDayNumber(shot, 0));
}

TEST_F(SkinCalendarTest, AMonthStartingOnTheWeeksLastDay) {
    // October 2005 starts on a Saturday: cells 6..36, 37..41 stay empty.
    CSkinCalendarControl &c = LoadCalendar(Day(2005, 10, 31));
    QImage shot = Shot();
    EXPECT_FALSE(HasDayNumber(shot, 5));
    EXPECT_TRUE(HasDayNumber(shot, 6));
    EXPECT_TRUE(HasDayNumber(shot, 36));
    EXPECT_FALSE(HasDayNumber(shot, 37));
    EXPECT_EQ(c.selectedCell(), 36);
    EXPECT_EQ(shot.pixelColor(Frame(9)), nwtest::kMainGrey);  // today is in another month
}

TEST_F(SkinCalendarTest, ClicksSelectTheNearerDayAndTellTheNavigator) {
    CSkinCalendarControl &c = LoadCalendar(Day(2004, 2, 29));
    QTest::mouseClick(&c, Qt::LeftButton, {}, Local(20));
    EXPECT_EQ(c.GetDate().day, 21);
    EXPECT_EQ(c.selectedCell(), 20);
    EXPECT_EQ(Shot().pixelColor(Outer(20)), QColor(255, 255, 255));
    EXPECT_EQ(Shot().pixelColor(Outer(28)), nwtest::kMainGrey);
    EXPECT_EQ(navigator.calls, (std::vector<std::string>{"jump 21"}));
    EXPECT_EQ(activity, 1);
    // Between the second and third column of the second row (days 9 and
    // 10): the nearer one.
    QTest::mouseClick(&c, Qt::LeftButton, {}, Local(9) + QPoint(-6, 0));
    EXPECT_EQ(c.GetDate().day, 10);
    QTest::mouseClick(&c, Qt::LeftButton, {}, Local(9) + QPoint(-8, 0));
    EXPECT_EQ(c.GetDate().day, 9);
    // An empty cell and the selected one change nothing but count as activity.
    navigator.calls.clear();
    QTest::mouseClick(&c, Qt::LeftButton, {}, Local(40));
    QTest::mouseClick(&c, Qt::LeftButton, {}, Local(8));
    EXPECT_EQ(c.GetDate().day, 9);
    EXPECT_TRUE(navigator.calls.empty());
    EXPECT_EQ(activity, 5);
    // Outside the grid nothing at all.
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(104, 40));
    EXPECT_EQ(activity, 5);
    // Without a navigator the day goes to the listener.
    struct Listener : CalendarDayListener {
        int days = 0;
        void OnCalendarDaySelected(CSkinCalendarControl &) override { ++days; }
    } listener;
    c.SetNavigator(nullptr);
    c.SetDayListener(&listener);
    QTest::mouseClick(&c, Qt::LeftButton, {}, Local(3));
    EXPECT_EQ(listener.days, 1);
    EXPECT_EQ(c.GetDate().day, 4);
}

TEST_F(SkinCalendarTest, MonthStepsAcrossYearsAndShortMonths) {
    CSkinCalendarControl &c = LoadCalendar(Day(2004, 12, 15));
    c.NextMonth();
    EXPECT_EQ(Title(), "January 2005");
    EXPECT_EQ(c.GetDate().day, 15);
    EXPECT_EQ(c.selectedCell(), 6 + 14);  // 1 January 2005 is a Saturday
    EXPECT_EQ(navigator.calls, (std::vector<std::string>{"mark 1", "jump 15"}));
    c.PreviousMonth();
    c.PreviousMonth();
    EXPECT_EQ(Title(), "November 2004");
    // The 31st of January has no match in February: the first is selected.
    c.SetDate(Day(2004, 1, 31));
    c.OnNextMonth();
    EXPECT_EQ(c.GetDate().month, 2);
    EXPECT_EQ(c.GetDate().day, 1);
    EXPECT_EQ(c.selectedCell(), 0);
    EXPECT_EQ(activity, 1);
    c.OnPreviousMonth();
    EXPECT_EQ(activity, 2);
    EXPECT_EQ(Title(), "January 2004");
}

TEST_F(SkinCalendarTest, TheSelectedDayAsATimeval) {
    // With the calendar zone at UTC, midnight of 1 March 2004 is 1078099200.
    CSkinCalendarControl &c = LoadCalendar(Day(2004, 3, 1));
    EXPECT_EQ(c.GetTimeval().seconds, 1078099200);
    EXPECT_EQ(c.GetDate().dayOfWeek, 1);
    c.SetTimeval(1078099200 + 5 * 86400 + 3600, 250000);
    EXPECT_EQ(c.GetDate().day, 6);
    EXPECT_EQ(c.GetDate().hour, 1);
    EXPECT_EQ(c.selectedCell(), 1 + 5);
    EXPECT_EQ(c.GetTimeval().seconds, 1078099200 + 5 * 86400 + 3600);
    // Dates beyond what a Timeval holds become the calendar's first or last day.
    c.SetDate(Day(1969, 12, 31));
    EXPECT_EQ(c.GetDate(), Day(1970, 1, 1));
    EXPECT_EQ(c.GetTimeval().seconds, 0);
    c.SetDate(Day(2100, 2, 3));
    EXPECT_EQ(Title(), "December 2037");
    EXPECT_EQ(c.GetDate().day, 31);
    c.NextMonth();
    EXPECT_EQ(Title(), "December 2037");
    c.SetTimeval(1078099200 + 5 * 86400 + 3600, 250000);
    // A click keeps the time of day.
    QTest::mouseClick(&c, Qt::LeftButton, {}, Local(1));
    EXPECT_EQ(c.GetTimeval().seconds, 1078099200 + 3600);
}

}  // namespace
}  // namespace nw
