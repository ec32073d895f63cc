// Arithmetic on Timeval pairs. Every difference is computed in 64 bits, so a
// result is right whatever the distance between the two times; the int32
// forms saturate only where a 32-bit value leaves the interface.
#pragma once

#include <cstdint>

#include "connection/timeval.h"

namespace nw {

constexpr int64_t kMicrosPerSecond = 1000000;

bool TimeIsAfter(const Timeval &a, const Timeval &b);
bool TimeIsBefore(const Timeval &a, const Timeval &b);
bool TimeIsEqual(const Timeval &a, const Timeval &b);

// a - b in microseconds, exact.
int64_t DiffMicroseconds64(const Timeval &a, const Timeval &b);
// a - b in microseconds as int32, saturated at the int32 limits.
int32_t DiffMicroseconds(const Timeval &a, const Timeval &b);

// out = a + n microseconds (n may be negative), normalised.
void AddMicroseconds(Timeval &out, const Timeval &a, int64_t n);
// out = a - offset when subtract, else a + offset, normalised.
void ApplyTimeOffset(Timeval &out, const Timeval &a, const Timeval &offset, bool subtract);
// When a is after b: out = a - b and laterFlag 0; otherwise out = b - a and
// laterFlag 1. ApplyTimeOffset(b, out, subtract = laterFlag) gives a back.
void TimeDifferenceSigned(Timeval &out, const Timeval &a, const Timeval &b, int &laterFlag);

}  // namespace nw
