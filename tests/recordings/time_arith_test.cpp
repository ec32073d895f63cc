/*
 * Checks arithmetic on pairs of seconds and microseconds: ordering, adding a signed microsecond
 * count, and differences given as one number or as a magnitude with a flag. Expected results keep
 * microseconds within 0 to 999999 and let the seconds alone go negative. Differences too large for
 * 32 bits are expected at the limit instead of wrapping.
 */
#include <gtest/gtest.h>

#include <limits>

#include "recordings/time_arith.h"

namespace nw {
namespace {

TEST(TimeArith, ComparesSecondsThenMicroseconds) {
    EXPECT_TRUE(TimeIsAfter({5, 1}, {5, 0}));
    EXPECT_TRUE(TimeIsAfter({6, 0}, {5, 999999}));
    EXPECT_FALSE(TimeIsAfter({5, 0}, {5, 0}));
    EXPECT_TRUE(TimeIsBefore({5, 0}, {5, 1}));
    EXPECT_FALSE(TimeIsBefore({5, 1}, {5, 1}));
    EXPECT_TRUE(TimeIsEqual({5, 1}, {5, 1}));
    EXPECT_FALSE(TimeIsEqual({5, 1}, {5, 2}));
}

TEST(TimeArith, AddNormalisesBothWays) {
    struct Case {
        Timeval a;
        int64_t n;
        Timeval out;
    };
    // Ten seconds less 10000001 microseconds is -0.000001 s, written as second -1 plus 999999;
    // division rounding toward zero would give {0, -1}.
    const Case cases[] = {
        {{10, 999999}, 1, {11, 0}},
        {{10, 0}, -1, {9, 999999}},
        {{10, 500000}, -2500000, {8, 0}},
        {{10, 0}, -10000001, {-1, 999999}},
        {{0, 0}, 3 * 1000000LL * 3600, {10800, 0}},
    };
    for (const Case &c : cases) {
        Timeval out;
        AddMicroseconds(out, c.a, c.n);
        EXPECT_EQ(out, c.out) << c.a.seconds << " " << c.n;
    }
}

TEST(TimeArith, DifferencesAreExactFarBeyondThirtyFiveMinutes) {
    EXPECT_EQ(DiffMicroseconds({5, 0}, {4, 999999}), 1);
    EXPECT_EQ(DiffMicroseconds({4, 999999}, {5, 0}), -1);
    // One hour: past the reach of 32-bit microseconds.
    EXPECT_EQ(DiffMicroseconds64({3600, 0}, {0, 0}), 3600000000LL);
    // 3600000000 exceeds 2147483647, so the 32-bit form saturates, in either direction.
    EXPECT_EQ(DiffMicroseconds({3600, 0}, {0, 0}), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(DiffMicroseconds({0, 0}, {3600, 0}), std::numeric_limits<int32_t>::min());
}

TEST(TimeArith, SignedDifferenceAndOffsetGiveTheTimeBack) {
    struct Case {
        Timeval a, b;
        Timeval diff;
        int flag;
    };
    const Case cases[] = {
        {{100, 0}, {100, 0}, {0, 0}, 1},
        {{100, 200}, {90, 900000}, {9, 100200}, 0},
        {{90, 900000}, {100, 200}, {9, 100200}, 1},
        {{2000000000, 0}, {-2000000000, 0}, {std::numeric_limits<int32_t>::max(), 0}, 0},
    };
    for (const Case &c : cases) {
        Timeval out;
        int flag = -1;
        TimeDifferenceSigned(out, c.a, c.b, flag);
        EXPECT_EQ(out, c.diff);
        EXPECT_EQ(flag, c.flag);
        // A clamped difference has lost the real distance of 4000000000 seconds, so it cannot lead
        // back to a.
        if (c.diff.seconds == std::numeric_limits<int32_t>::max()) continue;
        Timeval back;
        // Flag 1 marks a as not later than b, equality included, so the magnitude is subtracted
        // from b.
        ApplyTimeOffset(back, c.b, out, flag == 1);
        EXPECT_EQ(back, c.a);
    }
    Timeval out;
    ApplyTimeOffset(out, {10, 100}, {0, 200}, true);
    EXPECT_EQ(out, (Timeval{9, 999900}));
}

}  // namespace
}  // namespace nw
