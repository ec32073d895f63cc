// The month page of a skinned calendar, without a window: 6 rows of 7 day
// cells, weeks starting on Sunday, the selected day and today marked, and
// which cell a click falls in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "connection/time_values.h"

namespace nw {

inline constexpr int kCalendarColumns = 7;
inline constexpr int kCalendarRows = 6;
inline constexpr int kCalendarCells = kCalendarColumns * kCalendarRows;
// The dates a calendar shows are those a Timeval holds in every zone.
inline constexpr int kCalendarFirstYear = 1970;
inline constexpr int kCalendarLastYear = 2037;

struct CalendarCell {
    uint8_t day = 0;  // 1..31, 0 for an empty cell
    uint8_t selected = 0;
    uint8_t innerMark = 0;
    uint8_t fullMark = 0;
    uint8_t today = 0;
};

struct CalendarMonth {
    int year = kCalendarFirstYear;
    int month = 1;
    std::array<CalendarCell, kCalendarCells> cells{};
    int selectedCell = -1;
    int selectedDay = 1;
};

// "January" .. "December" for 1..12; "" otherwise.
const char *MonthName(int month);
// "<month name> <year>", e.g. "March 2004".
std::string CalendarTitle(int year, int month);
// The day of the week of the first of the month, 0 for Sunday.
int FirstWeekday(int year, int month);

// The page of a month (year and month held within the calendar's range) with
// the given day selected; a day the month lacks selects the first.
CalendarMonth BuildMonth(int year, int month, int day, const CalendarTime &today);

// One month on or back, across years, within the calendar's range.
void StepMonth(int &year, int &month, int delta);

// The cell under a click at (x, y): the nearer column and row of a grid whose
// first cell is centred at (gridX, gridY). None outside the grid, or when a
// cell has no size.
std::optional<int> CalendarCellAt(int x, int y, int gridX, int gridY, int cellWidth, int cellHeight);

}  // namespace nw
