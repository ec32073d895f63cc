#include <gtest/gtest.h>

#include "skinning/calendar_month.h"

namespace nw {
namespace {

CalendarTime Day(int y, int m, int d) {
    CalendarTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    return t;
}

// First weekday (0 Sunday) and length of each month, from a printed calendar.
struct MonthCase {
    int year, month, firstWeekday, days;
};

TEST(CalendarMonth, DaysFillTheCellsFromTheFirstWeekday) {
    const MonthCase cases[] = {
        {2004, 2, 0, 29},                     // leap February starting on the week's first day
        {2005, 10, 6, 31},                    // starts on the week's last day: cells 6..36
        {2000, 2, 2, 29},                     // a century leap year
        {2001, 2, 4, 28},  {2015, 2, 0, 28},  // exactly four rows
        {2004, 4, 4, 30},  {1970, 1, 4, 31},  // the first month a calendar shows
        {2037, 12, 2, 31},                    // the last
    };
    CalendarTime elsewhere = Day(1999, 1, 1);
    for (const MonthCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        EXPECT_EQ(FirstWeekday(c.year, c.month), c.firstWeekday);
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days);
        CalendarMonth m = BuildMonth(c.year, c.month, 1, elsewhere);
        for (int i = 0; i < kCalendarCells; ++i) {
            int expected = i >= c.firstWeekday && i < c.firstWeekday + c.days ? i - c.firstWeekday + 1 : 0;
            EXPECT_EQ(m.cells[i].day, expected) << "cell " << i;
            EXPECT_EQ(m.cells[i].today, 0);
        }
        EXPECT_EQ(m.selectedCell, c.firstWeekday);
    }
}

TEST(CalendarMonth, SelectionTodayAndMissingDays) {
    CalendarMonth feb = BuildMonth(2004, 2, 29, Day(2004, 2, 10));
    EXPECT_EQ(feb.selectedCell, 28);
    EXPECT_EQ(feb.selectedDay, 29);
    EXPECT_EQ(feb.cells[28].selected, 1);
    EXPECT_EQ(feb.cells[9].today, 1);
    int todays = 0, selected = 0;
    for (const CalendarCell &c : feb.cells) {
        todays += c.today;
        selected += c.selected;
    }
    EXPECT_EQ(todays, 1);
    EXPECT_EQ(selected, 1);
    // Today's day in another month or year is not marked.
    EXPECT_EQ(BuildMonth(2004, 3, 1, Day(2004, 2, 10)).cells[9 + 1].today, 0);
    EXPECT_EQ(BuildMonth(2005, 2, 1, Day(2004, 2, 10)).cells[9].today, 0);

    // A day the month lacks selects the first: 31 April, 29 February 2001.
    CalendarMonth april = BuildMonth(2004, 4, 31, Day(1999, 1, 1));
    EXPECT_EQ(april.selectedDay, 1);
    EXPECT_EQ(april.selectedCell, 4);
    EXPECT_EQ(BuildMonth(2001, 2, 29, Day(1999, 1, 1)).selectedDay, 1);
    // Months and years outside the range are held to it.
    CalendarMonth wild = BuildMonth(99999, 40, 5, Day(1999, 1, 1));
    EXPECT_EQ(wild.year, kCalendarLastYear);
    EXPECT_EQ(wild.month, 12);
    EXPECT_EQ(wild.selectedDay, 5);
}

TEST(CalendarMonth, StepsAcrossYearsWithinTheRange) {
    struct Step {
        int year, month, delta, year2, month2;
    } steps[] = {
        {2004, 12, 1, 2005, 1},  {2004, 1, -1, 2003, 12}, {2004, 6, 1, 2004, 7},
        {2037, 12, 1, 2037, 12}, {1970, 1, -1, 1970, 1},  {2004, 3, -27, 2001, 12},
    };
    for (const Step &s : steps) {
        int y = s.year, m = s.month;
        StepMonth(y, m, s.delta);
        EXPECT_EQ(y, s.year2) << s.year << "-" << s.month << " " << s.delta;
        EXPECT_EQ(m, s.month2) << s.year << "-" << s.month << " " << s.delta;
    }
    EXPECT_EQ(CalendarTitle(2004, 3), "March 2004");
    EXPECT_EQ(CalendarTitle(2026, 12), "December 2026");
}

TEST(CalendarMonth, ClicksFallInTheNearerCell) {
    // First cell centred at (10, 10), cells 20 x 10.
    struct Hit {
        int x, y;
        int cell;  // -1: none
    } hits[] = {
        {10, 10, 0},  {19, 14, 0}, {20, 10, 1},   {29, 15, 8}, {130, 60, 6 * 7 - 1}, {140, 10, -1},
        {10, 65, -1}, {-5, 10, 0}, {-20, 10, -1}, {10, -4, 0}, {10, -10, -1},
    };
    for (const Hit &h : hits) {
        std::optional<int> cell = CalendarCellAt(h.x, h.y, 10, 10, 20, 10);
        EXPECT_EQ(cell.value_or(-1), h.cell) << h.x << "," << h.y;
    }
    // A grid without a cell size takes no click; extreme points do not overflow.
    EXPECT_FALSE(CalendarCellAt(10, 10, 10, 10, 0, 10));
    EXPECT_FALSE(CalendarCellAt(10, 10, 10, 10, 20, 0));
    EXPECT_FALSE(CalendarCellAt(INT_MAX, INT_MIN, INT_MIN, INT_MAX, 20, 10));
}

}  // namespace
}  // namespace nw
