// Time-zone offsets as they arrive from a DVR or a recording folder, in
// minutes west of UTC. Real zones lie between UTC-12 and UTC+14; no offset
// can be more than a day, so anything beyond 24 hours either way is taken as
// no zone at all and the caller's default holds. Shifts are worked out in 64
// bits from bounded offsets, so they always fit a 32-bit seconds value.
#pragma once

#include <cstdint>

namespace nw {

constexpr int32_t kZoneMinutesLimit = 24 * 60;

constexpr bool IsZoneMinutes(int64_t minutesWest) {
    return minutesWest >= -kZoneMinutesLimit && minutesWest <= kZoneMinutesLimit;
}

// The offset when it is one a zone can be, the fallback otherwise.
constexpr int32_t ZoneMinutesOr(int64_t minutesWest, int32_t fallback) {
    return IsZoneMinutes(minutesWest) ? static_cast<int32_t>(minutesWest) : fallback;
}

constexpr int64_t ClampZoneMinutes(int64_t minutesWest) {
    return minutesWest < -kZoneMinutesLimit  ? -kZoneMinutesLimit
           : minutesWest > kZoneMinutesLimit ? kZoneMinutesLimit
                                             : minutesWest;
}

// (a - b) minutes in seconds, an hour taken off a first when its daylight
// saving is in force. Each offset is held to the limit first, so the result
// is within two days and fits any 32-bit seconds value.
constexpr int32_t ZoneDifferenceSeconds(int64_t aMinutesWest, int64_t bMinutesWest,
                                        bool aDaylightSaving = false) {
    const int64_t minutes =
        ClampZoneMinutes(aMinutesWest) - (aDaylightSaving ? 60 : 0) - ClampZoneMinutes(bMinutesWest);
    return static_cast<int32_t>(minutes * 60);
}

}  // namespace nw
