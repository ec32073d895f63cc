// Reading the time of day, conversions between Timeval, the 64-bit file time
// (100-nanosecond units since 1601-01-01) and calendar time, the calendar
// text of a time, and the program-wide calendar zone.
#pragma once

#include <cstdint>
#include <string>

#include "connection/timeval.h"

namespace nw {

using FileTime = uint64_t;
constexpr FileTime kFileTimeUnixEpoch = 116444736000000000ULL;
constexpr FileTime kFileTimeUnitsPerSecond = 10000000ULL;

// A broken-down time, proleptic Gregorian, in whatever zone the value was made for.
struct CalendarTime {
    int year = 1970;
    int month = 1;      // 1..12
    int dayOfWeek = 4;  // 0 Sunday..6 Saturday
    int day = 1;        // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;

    friend bool operator==(const CalendarTime &, const CalendarTime &) = default;
};

// Minutes west of UTC (east of Greenwich is negative), daylight saving
// included, then a second value that is always 0.
struct ZonePair {
    int minutesWest = 0;
    int dstFlag = 0;
};

// The current time to the millisecond; the zone pair when asked for.
void getTimeOfDay(Timeval &tv, ZonePair *zone = nullptr);
// The local zone offset in minutes west at the given time, daylight saving included.
int ZoneMinutesWestAt(int64_t unixSeconds);

FileTime FileTimeNow();
// 0 at or before 1970; -1 when the seconds do not fit a signed 32-bit value.
int32_t FileTimeToUnixSeconds(FileTime ft);
// The seconds are taken as unsigned.
FileTime UnixSecondsToFileTime(int32_t seconds);

// The number of days of a month (1..12) of the proleptic Gregorian calendar;
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// 0 when the calendar time is invalid or before 1601.
FileTime CalendarToFileTime(const CalendarTime &ct);
CalendarTime FileTimeToCalendar(FileTime ft);

// The program-wide calendar zone (minutes west) used by the two conversions below.
void SetCalendarZoneMinutesWest(int minutesWest);
int CalendarZoneMinutesWest();

Timeval SystemTimeToTimeval(const CalendarTime &ct);
void TimevalToSystemTime(const Timeval &tv, CalendarTime &ct);

// The local time of the seconds as "Thu Dec 17 10:46:15 2026" (24 characters)
// followed by a line end unless withLineEnd is false.
std::string CalendarText(int64_t unixSeconds, bool withLineEnd = true);

}  // namespace nw
