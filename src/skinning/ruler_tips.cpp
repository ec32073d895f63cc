/*
 * Builds the markup shown in the tooltips over a ruler's recording and schedule bars. Both tips
 * start with a coloured title and the source line, then add labelled lines ending in the start
 * time and duration. Start times are read in the machine's local zone, and the item's own flags
 * choose the status and type words.
 */
#include "skinning/ruler_tips.h"

#include <algorithm>
#include <cstdio>

#include "connection/record_schedule_entry.h"
#include "connection/recorded_file_entry.h"

namespace nw {

namespace {

const char *const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Closes the bold and the alignment that both tips open before their title, with a rule between
// the title and the body.
const char kTitleEnd[] = "</b><ct=0x00C000><br><hr=100%><br></ct></al>";

std::string SourceLine(const std::string &source, int channel) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "<ct=0x990000>Source:</ct> <ct=0x000099>%s</ct> <ct=0x009900>Channel %d</ct><br>",
                  source.c_str(), channel);
    return text;
}

// 12-hour clock, hour 0 as 12, "PM" from hour 12 on.
std::string TimeOfDayText(const CalendarTime &t) {
    const int hour = std::clamp(t.hour, 0, 23);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour % 12 == 0 ? 12 : hour % 12,
                  std::clamp(t.minute, 0, 59), hour >= 12 ? "PM" : "AM");
    return text;
}

// Abbreviated weekday and month, day, year.
std::string ShortDateText(const CalendarTime &t) {
    char text[48];
    // The clamps keep the table indexes in bounds; month counts from 1, weekday from 0 as Sunday.
    std::snprintf(text, sizeof text, "%s %s %d, %d", kShortDays[std::clamp(t.dayOfWeek, 0, 6)],
                  kShortMonths[std::clamp(t.month, 1, 12) - 1], t.day, t.year);
    return text;
}

}  // namespace

std::string TipStartText(const Timeval &t) {
    const CalendarTime c = LocalCalendarOf(t.seconds);
    return ShortDateText(c) + " " + TimeOfDayText(c);
}

std::string FormatDuration(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    char text[64];
    // The two largest units are kept and the rest is cut: 3725 seconds read "1 hours, 2 minutes",
    // and 3599 read "59 minutes, 59 seconds".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%d hours, %d minutes", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds % 3600 / 60));
    else if (seconds >= 60)
        std::snprintf(text, sizeof text, "%d minutes, %d seconds", static_cast<int>(seconds / 60),
                      static_cast<int>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%d seconds", static_cast<int>(seconds));
    return text;
}

std::string RecordingTip(const TimeNavEntry &item, const Timeval &end, const std::string &source,
                         int channel) {
    // New outranks viewed when both flags are set.
    const char *status = (item.eventFlags & kEntryNew)      ? "<ct=0x00FF00>New</ct>"
                         : (item.eventFlags & kEntryViewed) ? "Viewed"
                                                            : "<ct=0x000099>Unviewed</ct>";
    std::string tip =
        std::string("<al_c><ct=0xFF0000><b>Recorded File") + kTitleEnd + SourceLine(source, channel);
    tip += std::string("<ct=0x990000>Status:</ct> ") + status + "<br>";
    tip += std::string("<ct=0x990000>File Name:</ct> <ct=0x009900>") + item.name + "</ct><br>";
    if (item.kind == kEntryMotion) tip += "<ct=0x990000>Type:</ct> Motion<br>";
    tip += "<ct=0x990000>Starts:</ct> " + TipStartText(item.start) + "<br>";
    // The end comes from the caller, since a recording still being made has end seconds 0;
    // widening before the subtraction keeps the difference from overflowing 32 bits.
    tip += "<ct=0x990000>Duration:</ct> " + FormatDuration(int64_t{end.seconds} - item.start.seconds);
    return tip;
}

std::string ScheduleTip(const TimeNavEntry &item, const std::string &source, int channel) {
    // For schedule items kind holds flag bits, not an event type; daily wins over weekly, and
    // neither bit means once.
    std::string type = (item.kind & kScheduleDaily)    ? "Daily"
                       : (item.kind & kScheduleWeekly) ? "Weekly"
                                                       : "Once";
    if (item.kind & kScheduleMotionOnly) type += " On Motion";
    std::string tip =
        std::string("<al_c><ct=0xFF0000><b>Scheduled Record") + kTitleEnd + SourceLine(source, channel);
    tip += "<ct=0x990000>Type:</ct> " + type + "<br>";
    tip += "<ct=0x990000>Starts:</ct> " + TipStartText(item.start) + "<br>";
    tip += "<ct=0x990000>Duration:</ct> " + FormatDuration(int64_t{item.end.seconds} - item.start.seconds);
    return tip;
}

}  // namespace nw
