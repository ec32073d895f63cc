/*
 * Converts schedule times between UTC and a fixed local offset and writes them as text. Local and
 * FromLocal go by way of file times, which count from 1601, and undo each other's offset. The
 * formatting functions take calendar fields, and FormatScheduleEntry gets these through Local
 * before it joins the pieces.
 */
#include "dialogs/schedule_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nw {
namespace {

const char *const kShortWeekdays[7] = {"Sun.", "Mon.", "Tue.", "Wed.", "Thu.", "Fri.", "Sat."};
const char *const kShortMonths[12] = {"Jan.", "Feb.", "Mar.", "Apr.", "May",  "Jun.",
                                      "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};

constexpr int64_t kSeconds1601To1970 = 11644473600LL;

// An index outside the table gives an empty text, so odd calendar fields cannot read past the
// array.
const char *Pick(const char *const *table, int count, int index) {
    return index >= 0 && index < count ? table[index] : "";
}

}  // namespace

const char *const kFullWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

CalendarTime ScheduleZone::Local(const Timeval &t) const {
    // West is positive: 480 minutes puts local time 8 hours behind UTC. The sum is done in 64 bits
    // so that it cannot overflow.
    int64_t local = int64_t{t.seconds} - int64_t{minutesWest} * 60;
    // Earlier times are held at 1601, so the value cast to FileTime is never negative.
    if (local < -kSeconds1601To1970) local = -kSeconds1601To1970;
    CalendarTime ct =
        FileTimeToCalendar(static_cast<FileTime>(local + kSeconds1601To1970) * kFileTimeUnitsPerSecond);
    // Clamping first keeps the result within 0 to 999; anything finer than a millisecond is lost.
    ct.milliseconds = std::clamp(t.microseconds, 0, 999999) / 1000;
    return ct;
}

Timeval ScheduleZone::FromLocal(const CalendarTime &ct) const {
    const FileTime ft = CalendarToFileTime(ct);
    if (ft == 0) return {};
    const int64_t local = static_cast<int64_t>(ft / kFileTimeUnitsPerSecond) - kSeconds1601To1970;
    const int64_t seconds = local + int64_t{minutesWest} * 60;
    Timeval t;
    // Times beyond the 32-bit seconds are held at the limit and do not wrap round.
    t.seconds = static_cast<int32_t>(std::clamp<int64_t>(seconds, INT32_MIN, INT32_MAX));
    t.microseconds = ct.milliseconds * 1000;
    return t;
}

std::string FormatTimeOfDay(const CalendarTime &t) {
    // 0:05 becomes "12:05 AM" and 13:05 becomes "1:05 PM".
    int hour = t.hour;
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, t.minute, t.hour >= 12 ? "PM" : "AM");
    return text;
}

std::string FormatShortDate(const CalendarTime &t) {
    char text[48];
    std::snprintf(text, sizeof text, "%s %s %d, %d", Pick(kShortWeekdays, 7, t.dayOfWeek),
                  Pick(kShortMonths, 12, t.month - 1), t.day, t.year);
    return text;
}

std::string FormatScheduleEntry(const RecordScheduleEntry &e, const ScheduleZone &zone) {
    const char *suffix = (e.flags & kScheduleMotionOnly) ? " (Motion)" : "";
    const CalendarTime start = zone.Local(e.start);
    const CalendarTime end = zone.Local(e.end);
    // An infinite rate or one that is no number is shown as 0.0.
    const double fps = std::isfinite(e.fps) ? e.fps : 0.0;
    char text[160];
    if (e.flags & kScheduleDaily) {
        std::snprintf(text, sizeof text, "Every Day %s - %s at %.1f fps%s", FormatTimeOfDay(start).c_str(),
                      FormatTimeOfDay(end).c_str(), fps, suffix);
    } else if (e.flags & kScheduleWeekly) {
        // Only the start's weekday is named, even if the end falls on the next day.
        std::snprintf(text, sizeof text, "Every %s %s - %s at %.1f fps%s",
                      Pick(kFullWeekdays, 7, start.dayOfWeek), FormatTimeOfDay(start).c_str(),
                      FormatTimeOfDay(end).c_str(), fps, suffix);
    } else {
        std::snprintf(text, sizeof text, "%s @ %s -- %s @ %s at %.1f fps%s", FormatShortDate(start).c_str(),
                      FormatTimeOfDay(start).c_str(), FormatShortDate(end).c_str(),
                      FormatTimeOfDay(end).c_str(), fps, suffix);
    }
    return text;
}

}  // namespace nw
