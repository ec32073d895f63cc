// Times in the client, its files and on the wire: seconds since 1970 plus
// microseconds, both 32-bit (8 bytes little-endian wherever stored or sent).
#pragma once

#include <compare>
#include <cstdint>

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

}  // namespace nw
