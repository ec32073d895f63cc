/*
 * Compares and calculates with times held as seconds and microseconds. Comparisons work on the
 * fields directly; arithmetic goes through one 64-bit microsecond count and back, which takes care
 * of carries.
 */
#include "recordings/time_arith.h"

#include <limits>

namespace nw {

bool TimeIsAfter(const Timeval &a, const Timeval &b) {
    // Correct only while microseconds stay below one second, as they are compared just for equal
    // seconds.
    return a.seconds > b.seconds || (a.seconds == b.seconds && a.microseconds > b.microseconds);
}

bool TimeIsBefore(const Timeval &a, const Timeval &b) { return TimeIsAfter(b, a); }

bool TimeIsEqual(const Timeval &a, const Timeval &b) {
    return a.seconds == b.seconds && a.microseconds == b.microseconds;
}

int64_t DiffMicroseconds64(const Timeval &a, const Timeval &b) {
    return ToMicroseconds(a) - ToMicroseconds(b);
}

int32_t DiffMicroseconds(const Timeval &a, const Timeval &b) {
    int64_t d = DiffMicroseconds64(a, b);
    // Clamps instead of wrapping: one hour is 3600000000 microseconds and yields 2147483647.
    if (d > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (d < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

void AddMicroseconds(Timeval &out, const Timeval &a, int64_t n) {
    // The sum is complete before out is assigned, so out and a may be the same object.
    out = FromMicroseconds(ToMicroseconds(a) + n);
}

void ApplyTimeOffset(Timeval &out, const Timeval &a, const Timeval &offset, bool subtract) {
    int64_t o = ToMicroseconds(offset);
    out = FromMicroseconds(ToMicroseconds(a) + (subtract ? -o : o));
}

void TimeDifferenceSigned(Timeval &out, const Timeval &a, const Timeval &b, int &laterFlag) {
    if (TimeIsAfter(a, b)) {
        out = FromMicroseconds(DiffMicroseconds64(a, b));
        laterFlag = 0;
    } else {
        // Equal times land here, with difference 0 and flag 1.
        out = FromMicroseconds(DiffMicroseconds64(b, a));
        laterFlag = 1;
    }
}

}  // namespace nw
