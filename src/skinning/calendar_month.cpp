/*
 * Does the date and grid arithmetic of a month page. BuildMonth lays the days out from the weekday
 * that FirstWeekday finds, StepMonth moves a year and month pair along, and CalendarCellAt turns a
 * point into an index that fits the cells array of the built page. No state is kept between calls.
 * Years and months out of range are clamped, not refused.
 */
#include "skinning/calendar_month.h"

#include <algorithm>

namespace nw {

const char *MonthName(int month) {
    static const char *const kNames[12] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
    return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

std::string CalendarTitle(int year, int month) {
    return std::string(MonthName(month)) + " " + std::to_string(year);
}

int FirstWeekday(int year, int month) {
    CalendarTime first;
    first.year = year;
    first.month = month;
    first.day = 1;
    FileTime ft = CalendarToFileTime(first);
    // A zero file time is taken as a failed conversion and answered with Sunday.
    return ft == 0 ? 0 : FileTimeToCalendar(ft).dayOfWeek;
}

CalendarMonth BuildMonth(int year, int month, int day, const CalendarTime &today) {
    CalendarMonth m;
    m.year = std::clamp(year, kCalendarFirstYear, kCalendarLastYear);
    m.month = std::clamp(month, 1, 12);
    int first = FirstWeekday(m.year, m.month);
    // At most 31 days after at most 6 leading blanks end at cell 36, inside the 42 cells.
    int days = std::min(DaysInMonth(m.year, m.month), 31);
    bool shownIsCurrent = today.year == m.year && today.month == m.month;
    for (int d = 1; d <= days; ++d) {
        // Cells before the first day keep day 0. If the month starts on a Wednesday, first is 3
        // and day 31 lands in cell 33.
        CalendarCell &cell = m.cells[first + d - 1];
        cell.day = static_cast<uint8_t>(d);
        if (d == day) {
            cell.selected = 1;
            m.selectedCell = first + d - 1;
            m.selectedDay = d;
        }
        cell.today = shownIsCurrent && d == today.day ? 1 : 0;
    }
    // Reached when the month has no such day, such as 31 in April or 0.
    if (m.selectedCell < 0) {
        m.selectedCell = first;
        m.selectedDay = 1;
        m.cells[first].selected = 1;
    }
    return m;
}

void StepMonth(int &year, int &month, int delta) {
    // Months are counted in one run so that a step carries across years: December 2004 is 24059,
    // and one more gives 24060, which is January 2005.
    int64_t index = int64_t{std::clamp(year, kCalendarFirstYear, kCalendarLastYear)} * 12 +
                    (std::clamp(month, 1, 12) - 1) + delta;
    // Stepping past either end stays on the first or last month of the range.
    index =
        std::clamp<int64_t>(index, int64_t{kCalendarFirstYear} * 12, int64_t{kCalendarLastYear} * 12 + 11);
    year = static_cast<int>(index / 12);
    month = static_cast<int>(index % 12) + 1;
}

std::optional<int> CalendarCellAt(int x, int y, int gridX, int gridY, int cellWidth, int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0) return std::nullopt;
    // The division truncates toward zero, so the first column and row reach
    // one cell further out than the grid's edge.
    int64_t column = (int64_t{x} - gridX + cellWidth / 2) / cellWidth;
    // Half a cell is added because the grid origin is a cell's centre. With gridY 100 and
    // cellHeight 20, y 110 is row 1, while 71 to 109 give row 0.
    int64_t row = (int64_t{y} - gridY + cellHeight / 2) / cellHeight;
    if (column < 0 || column >= kCalendarColumns || row < 0 || row >= kCalendarRows) return std::nullopt;
    return static_cast<int>(row * kCalendarColumns + column);
}

}  // namespace nw
