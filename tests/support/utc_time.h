// Times for tests worked out apart from the code under test: seconds of a
// UTC calendar time by timegm.
#pragma once

#include <cstdint>
#include <ctime>

#include "connection/time_values.h"

namespace nwtest {

inline int64_t Utc(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<int64_t>(timegm(&tm));
}

inline nw::Timeval At(int64_t seconds, int micros = 0) {
    return nw::Timeval{static_cast<int32_t>(seconds), micros};
}

}  // namespace nwtest
