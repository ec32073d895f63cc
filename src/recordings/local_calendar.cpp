/*
 * Converts between seconds since 1970 and calendar fields, using the C library's local-time calls
 * in one class and its UTC calls in the other.
 */
#include "recordings/local_calendar.h"

namespace nw {

std::tm SystemLocalCalendar::Break(int64_t seconds) const {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

// mktime normalises the fields it is given, here the by-value copy.
int64_t SystemLocalCalendar::Make(std::tm fields) const { return static_cast<int64_t>(std::mktime(&fields)); }

std::tm UtcCalendar::Break(int64_t seconds) const {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

int64_t UtcCalendar::Make(std::tm fields) const { return static_cast<int64_t>(timegm(&fields)); }

}  // namespace nw
