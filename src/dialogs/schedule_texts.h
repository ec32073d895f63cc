// The record schedule's texts: times of day, short dates and the line of a
// schedule entry, all in local time (also used by the time ruler's tips).
#pragma once

#include <string>

#include "connection/record_schedule_entry.h"
#include "connection/time_values.h"

namespace nw {

// Local time at a fixed offset of minutes west of UTC.
struct ScheduleZone {
    int minutesWest = 0;

    CalendarTime Local(const Timeval &t) const;
    // The local calendar fields back to a time (the milliseconds become
    // microseconds); fields outside the calendar give seconds 0.
    Timeval FromLocal(const CalendarTime &ct) const;
};

// "%d:%02d %s": the 12-hour clock, hour 0 shown as 12, "PM" from 12 on.
std::string FormatTimeOfDay(const CalendarTime &t);
// "%s %s %d, %d": abbreviated weekday and month, day, year ("Mon. Jan. 1, 2024").
std::string FormatShortDate(const CalendarTime &t);
// The schedule list's line of an entry.
std::string FormatScheduleEntry(const RecordScheduleEntry &e, const ScheduleZone &zone);

extern const char *const kFullWeekdays[7];

}  // namespace nw
