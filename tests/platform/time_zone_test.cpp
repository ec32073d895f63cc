/*
 * Checks two functions on zone offsets in minutes: one replaces an offset of more than a day by a
 * fallback, the other turns two offsets and a daylight flag into seconds.
 */
#include "platform/time_zone.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace nw {
namespace {

TEST(TimeZone, OffsetsBeyondADayAreNoZone) {
    EXPECT_EQ(ZoneMinutesOr(-720, 480), -720);
    EXPECT_EQ(ZoneMinutesOr(1440, 480), 1440);
    EXPECT_EQ(ZoneMinutesOr(-1440, 480), -1440);
    // 1440 minutes either way is the last value accepted.
    EXPECT_EQ(ZoneMinutesOr(1441, 480), 480);
    EXPECT_EQ(ZoneMinutesOr(-1441, 0), 0);
    EXPECT_EQ(ZoneMinutesOr(INT32_MIN, 480), 480);
    EXPECT_EQ(ZoneMinutesOr(INT64_MAX, 480), 480);
}

TEST(TimeZone, DifferenceInSecondsFromBoundedOffsets) {
    const struct {
        int64_t a, b;
        bool daylight;
        int32_t seconds;
    } cases[] = {
        {480, 300, false, 10800},  // three hours
        {480, 300, true, 7200},    // daylight saving takes an hour off
        {300, 480, false, -10800},
        {-2147483647, 480, false, -115200},  // held to a day east: (-1440 - 480) * 60
        {INT32_MAX, INT32_MIN, false, 172800},
        {INT64_MIN, 0, true, -90000},  // (-1440 - 60) * 60
    };
    // Both offsets are held to a day before subtracting, so INT32_MAX against INT32_MIN gives
    // (1440 + 1440) * 60 = 172800.
    for (const auto &c : cases)
        EXPECT_EQ(ZoneDifferenceSeconds(c.a, c.b, c.daylight), c.seconds) << c.a << " " << c.b;
}

}  // namespace
}  // namespace nw
