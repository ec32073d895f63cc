/*
 * Builds the display text for POS results, dates and headings. Times pass through one local-time
 * conversion, so result lines, date lines and day numbers agree on where a day begins.
 */
#include "pos/pos_lines.h"

#include <cstdio>

#include "connection/time_values.h"
#include "display/pos_overlay.h"

namespace nw {

namespace {

CalendarTime LocalTime(int32_t seconds) {
    CalendarTime ct;
    TimevalToSystemTime(Timeval{seconds, 0}, ct);
    return ct;
}

// Text beyond 699 characters is cut. The values go through C varargs, so they must match the
// format, and a std::string has to be passed as c_str().
std::string Printed(const char *format, auto... values) {
    char text[700];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::string FormatPosResultLine(const PosResult &r) {
    const CalendarTime t = LocalTime(r.seconds);
    const std::string time = Printed("%.2d:%.2d:%.2d", t.hour, t.minute, t.second);
    // Indexed by the distance from kPosKindVoid, so the names must stay in the order of the kinds.
    static const char *const kKinds[] = {"Void",   "Cancel", "Change",   "Total", "Refund",
                                         "Credit", "Cash",   "Negative", "Zero"};
    if (r.kind == kPosKindPrice)
        return Printed("%s   Price $%.2f", time.c_str(), static_cast<double>(r.price));
    if (r.kind >= kPosKindVoid && r.kind <= kPosKindZeroSale)
        return Printed("%s %s", time.c_str(), kKinds[r.kind - kPosKindVoid]);
    // The text is joined directly, not through Printed, so its buffer size does not limit it.
    if (r.kind >= kPosKindString) return time + " " + compactPosLine(r.text.data(), kPosTextSize);
    return {};
}

std::string FormatPosDateLine(const PosResult &r) {
    const CalendarTime t = LocalTime(r.seconds);
    // The precision is a minimum of two digits: month 3 prints as 03, while a four-digit year
    // prints whole.
    return Printed("                - %.2d/%.2d/%.2d -", t.month, t.day, t.year);
}

int PosDayOfMonth(int32_t seconds) { return LocalTime(seconds).day; }

std::string PosDeviceHeading(int32_t device) { return Printed("       -- Report For Device %d -- ", device); }

std::string PosKindHeading(int32_t kind) {
    if (kind == kPosKindPrice) return "       -- Price Matches -- ";
    // Kind 14 still gets the predefined heading, and 15 is the first to get the string heading.
    if (kind < 15) return "         -- Predefined Matches -- ";
    return "         -- String Matches -- ";
}

}  // namespace nw
