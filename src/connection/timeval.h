// Times in the client, its files and on the wire: seconds since 1970 plus
// microseconds, both 32-bit (8 bytes little-endian wherever stored or sent).
#pragma once

#include <compare>
#include <cstdint>
#include <limits>

namespace nw {

struct Timeval {
    int32_t seconds = 0;
    int32_t microseconds = 0;

    friend constexpr bool operator==(const Timeval &, const Timeval &) = default;
    friend constexpr std::strong_ordering operator<=>(const Timeval &a, const Timeval &b) {
        if (auto c = a.seconds <=> b.seconds; c != 0) return c;
        return a.microseconds <=> b.microseconds;
    }
};

// Total microseconds of a time.
constexpr int64_t ToMicroseconds(const Timeval &t) {
    return static_cast<int64_t>(t.seconds) * 1000000 + t.microseconds;
}

// A total of microseconds as a time: the microseconds normalised into
// 0..999,999, the seconds saturated at the int32 limits.
constexpr Timeval FromMicroseconds(int64_t us) {
    int64_t s = us / 1000000;
    int64_t m = us % 1000000;
    if (m < 0) {
        m += 1000000;
        --s;
    }
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    if (s < lo) s = lo;
    if (s > hi) s = hi;
    return Timeval{static_cast<int32_t>(s), static_cast<int32_t>(m)};
}

}  // namespace nw
