/*
 * Reads the clock and converts between 32-bit second and microsecond times, 64-bit file times and
 * calendar fields. Calendar work goes through a day count relative to 1970, shifted to start at
 * 1601 for file times. The Timeval conversions apply one shared zone offset, while the offset
 * lookup and the calendar text ask the system's local zone. Input that cannot be converted gives a
 * marker value such as 0, -1 or an empty string.
 */
#include "connection/time_values.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <limits>

namespace nw {

namespace {

// Days from 1970-01-01 to the proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years run from March here, so a leap day falls at the very end of a year and January and
    // February count towards the year before.
    y -= m <= 2;
    // Division truncates towards zero; taking off 399 first makes it round down for negative
    // years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: 1 March gives 0, 31 December 305 and 1 January 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01, so that date comes out as 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int &year, int &month, int &day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days so that 365 divides evenly. On the last day of an era, 146096 - 100
    // + 4 - 1 = 145999 gives year 399; without the last term it would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February get back the year that the March-based count took from them.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table unchecked, so callers must pass 1..12.
int daysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

const int64_t kDays1601To1970 = -daysFromCivil(1601, 1, 1);  // 134774

std::atomic<int> gCalendarZone{0};

// File time of a possibly negative count of seconds since 1970; 0 before 1601.
FileTime fileTimeOfSeconds(int64_t seconds) {
    const int64_t epochSeconds = static_cast<int64_t>(kFileTimeUnixEpoch / kFileTimeUnitsPerSecond);
    // Tested while still signed: a negative sum would turn into a huge value in the unsigned cast
    // below.
    if (seconds < -epochSeconds) return 0;
    return static_cast<FileTime>(seconds + epochSeconds) * kFileTimeUnitsPerSecond;
}

}  // namespace

FileTime FileTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fileTimeOfSeconds(ts.tv_sec) + static_cast<FileTime>(ts.tv_nsec / 100);
}

int ZoneMinutesWestAt(int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    // tm_gmtoff counts seconds east of UTC, hence the sign change: 3600 gives -60.
    return static_cast<int>(-local.tm_gmtoff / 60);
}

void getTimeOfDay(Timeval &tv, ZonePair *zone) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tv.seconds = static_cast<int32_t>(ts.tv_sec);
    // Cut to whole milliseconds: 123456789 ns becomes 123000 microseconds.
    tv.microseconds = static_cast<int32_t>(ts.tv_nsec / 1000000) * 1000;
    if (zone != nullptr) {
        zone->minutesWest = ZoneMinutesWestAt(ts.tv_sec);
        zone->dstFlag = 0;
    }
}

int32_t FileTimeToUnixSeconds(FileTime ft) {
    // Also keeps the unsigned subtraction below from wrapping.
    if (ft <= kFileTimeUnixEpoch) return 0;
    const FileTime seconds = (ft - kFileTimeUnixEpoch) / kFileTimeUnitsPerSecond;
    if (seconds > static_cast<FileTime>(std::numeric_limits<int32_t>::max())) return -1;
    return static_cast<int32_t>(seconds);
}

FileTime UnixSecondsToFileTime(int32_t seconds) {
    // The step through uint32_t prevents sign extension: -1 counts as 4294967295 seconds.
    return static_cast<FileTime>(static_cast<uint32_t>(seconds)) * kFileTimeUnitsPerSecond +
           kFileTimeUnixEpoch;
}

int DaysInMonth(int year, int month) { return month < 1 || month > 12 ? 0 : daysInMonth(year, month); }

FileTime CalendarToFileTime(const CalendarTime &ct) {
    // The month is tested before the day because daysInMonth indexes its table with it. The day of
    // the week is not looked at.
    if (ct.year < 1601 || ct.year > 30827 || ct.month < 1 || ct.month > 12 || ct.day < 1 ||
        ct.day > daysInMonth(ct.year, ct.month) || ct.hour < 0 || ct.hour > 23 || ct.minute < 0 ||
        ct.minute > 59 || ct.second < 0 || ct.second > 59 || ct.milliseconds < 0 || ct.milliseconds > 999) {
        return 0;
    }
    const int64_t days = daysFromCivil(ct.year, ct.month, ct.day) + kDays1601To1970;
    const int64_t seconds = days * 86400 + ct.hour * 3600 + ct.minute * 60 + ct.second;
    return static_cast<FileTime>(seconds) * kFileTimeUnitsPerSecond +
           static_cast<FileTime>(ct.milliseconds) * 10000;
}

CalendarTime FileTimeToCalendar(FileTime ft) {
    CalendarTime ct;
    const FileTime totalSeconds = ft / kFileTimeUnitsPerSecond;
    ct.milliseconds = static_cast<int>((ft % kFileTimeUnitsPerSecond) / 10000);
    const int64_t days = static_cast<int64_t>(totalSeconds / 86400) - kDays1601To1970;
    const int64_t secondOfDay = static_cast<int64_t>(totalSeconds % 86400);
    civilFromDays(days, ct.year, ct.month, ct.day);
    // Day 0 was a Thursday, hence the 4. The second remainder handles days before 1970: file time
    // 0 is day -134774, where -134770 % 7 is -6, giving 1, Monday.
    ct.dayOfWeek = static_cast<int>(((days + 4) % 7 + 7) % 7);
    ct.hour = static_cast<int>(secondOfDay / 3600);
    ct.minute = static_cast<int>(secondOfDay / 60 % 60);
    ct.second = static_cast<int>(secondOfDay % 60);
    return ct;
}

void SetCalendarZoneMinutesWest(int minutesWest) { gCalendarZone.store(minutesWest); }
int CalendarZoneMinutesWest() { return gCalendarZone.load(); }

// Subtracts the zone offset that TimevalToSystemTime adds, so both must run under the same zone to
// undo each other. The milliseconds are carried over separately because the seconds conversion
// drops them.
Timeval SystemTimeToTimeval(const CalendarTime &ct) {
    const int64_t seconds = FileTimeToUnixSeconds(CalendarToFileTime(ct));
    Timeval tv;
    tv.seconds = static_cast<int32_t>(seconds - static_cast<int64_t>(CalendarZoneMinutesWest()) * 60);
    tv.microseconds = ct.milliseconds * 1000;
    return tv;
}

void TimevalToSystemTime(const Timeval &tv, CalendarTime &ct) {
    // Widened to 64 bits so the zone shift cannot overflow. Negative seconds are valid: -1 with
    // zone 0 gives 1969-12-31 23:59:59.
    const int64_t seconds =
        static_cast<int64_t>(tv.seconds) + static_cast<int64_t>(CalendarZoneMinutesWest()) * 60;
    ct = FileTimeToCalendar(fileTimeOfSeconds(seconds));
    ct.milliseconds = tv.microseconds / 1000;
}

std::string CalendarText(int64_t unixSeconds, bool withLineEnd) {
    static const char *const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t t = static_cast<time_t>(unixSeconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::string();
    char text[64];
    // The day is padded with a blank to two places, so the text keeps its length for four-digit
    // years.
    std::snprintf(text, sizeof text, "%.3s %.3s %2d %.2d:%.2d:%.2d %d%s", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900, withLineEnd ? "\n" : "");
    return text;
}

}  // namespace nw
