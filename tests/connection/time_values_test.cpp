/*
 * Checks the conversions between the time forms in use: 100-nanosecond file times counted from
 * 1601, Unix seconds, calendar fields and text, and also the packed version numbers. Two separate
 * zone settings matter: the process's TZ, changed through ZoneScope, and the calendar zone in
 * minutes west, changed through CalendarZoneScope. Both are shared by the whole process, so tests
 * change them inside scope objects.
 */
#include "connection/time_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "connection/version_number.h"
#include "support/scratch_dir.h"
#include "support/zone_scope.h"

namespace nw {
namespace {

// The file time of 1970-01-01 00:00: 11644473600 seconds after the start of 1601, times 10,000,000
// units a second.
constexpr FileTime kEpoch = 116444736000000000ULL;

using nwtest::ZoneScope;

// Puts the calendar zone back when a test ends, even if a failed assertion leaves it early. The
// old value is read in the initializer list, before the constructor body overwrites it.
class CalendarZoneScope {
public:
    explicit CalendarZoneScope(int west) : old_(CalendarZoneMinutesWest()) {
        SetCalendarZoneMinutesWest(west);
    }
    ~CalendarZoneScope() { SetCalendarZoneMinutesWest(old_); }

private:
    int old_;
};

TEST(FileTime, ToUnixSeconds) {
    struct Case {
        FileTime ft;
        int32_t seconds;
    };
    const Case cases[] = {
        {0, 0},                    // 1601
        {kEpoch - 10'000'000, 0},  // 1969-12-31 23:59:59
        {kEpoch, 0},               // 1970-01-01 00:00:00
        {kEpoch + 9'999'999, 0},   // truncated
        {kEpoch + 10'000'000, 1},  // 00:00:01
        {kEpoch + 2147483647ULL * 10'000'000, 2147483647},
        {kEpoch + 2147483648ULL * 10'000'000, -1},  // past 2038: does not fit
        {~0ULL, -1},
    };
    // Times before 1970 give 0, and those beyond the signed 32-bit range give -1: 2147483647
    // seconds still fits, one more does not.
    for (const Case &c : cases) EXPECT_EQ(FileTimeToUnixSeconds(c.ft), c.seconds) << c.ft;
    EXPECT_EQ(UnixSecondsToFileTime(0), kEpoch);
    EXPECT_EQ(UnixSecondsToFileTime(1), kEpoch + 10'000'000);
    EXPECT_EQ(UnixSecondsToFileTime(-1), kEpoch + 4294967295ULL * 10'000'000);  // taken as unsigned
}

TEST(FileTime, CalendarRoundTrip) {
    struct Case {
        CalendarTime ct;
        FileTime ft;
    };
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 1, 0}, kEpoch + 10'000'000},
        {{2000, 2, 2, 29, 12, 0, 0, 500}, kEpoch + (951825600ULL * 10'000'000) + 5'000'000},
        {{2026, 12, 4, 17, 10, 46, 15, 999}, kEpoch + 1797504375ULL * 10'000'000 + 9'990'000},
    };
    // The third field is the day of the week, 0 for Sunday. Half a second is 500 ms * 10,000 =
    // 5,000,000 units, as in the row for 29 February 2000.
    for (const Case &c : cases) {
        EXPECT_EQ(CalendarToFileTime(c.ct), c.ft) << c.ct.year;
        EXPECT_EQ(FileTimeToCalendar(c.ft), c.ct) << c.ct.year;
    }
    // Dates that cannot be converted give 0, which is also the value of the first instant of 1601,
    // so 0 alone does not tell a caller which it was.
    EXPECT_EQ(CalendarToFileTime({2023, 2, 0, 29, 0, 0, 0, 0}), 0u);  // no 29 February
    EXPECT_EQ(CalendarToFileTime({1600, 12, 0, 31, 0, 0, 0, 0}), 0u);
    EXPECT_EQ(CalendarToFileTime({2000, 1, 0, 1, 0, 0, 0, 1000}), 0u);
}

TEST(SystemTime, ConvertsThroughTheCalendarZone) {
    CalendarZoneScope zone(0);
    CalendarTime ct{1970, 1, 4, 1, 0, 0, 1, 999};
    Timeval tv = SystemTimeToTimeval(ct);
    EXPECT_EQ(tv.seconds, 1);
    EXPECT_EQ(tv.microseconds, 999000);

    CalendarTime back;
    TimevalToSystemTime(Timeval{1, 999999}, back);
    EXPECT_EQ(back.milliseconds, 999);
    EXPECT_EQ(back.second, 1);

    SetCalendarZoneMinutesWest(480);
    tv = SystemTimeToTimeval({2026, 12, 4, 17, 10, 46, 15, 0});
    // Going to seconds takes the zone off, 1797504375 - 28800 = 1797475575, and going back adds it
    // again, so the round trip ends at the same fields.
    EXPECT_EQ(tv.seconds, 1797504375 - 480 * 60);
    TimevalToSystemTime(tv, back);
    EXPECT_EQ(back, (CalendarTime{2026, 12, 4, 17, 10, 46, 15, 0}));

    // East of Greenwich a time near 1970 lands before it, not in 2106.
    SetCalendarZoneMinutesWest(-60);
    // 0 seconds plus 60 minutes is 3600 when the zone is -60 west by the sign used above, but the
    // fields expected are 23:00 of the day before.
    TimevalToSystemTime(Timeval{0, 0}, back);
    EXPECT_EQ(back, (CalendarTime{1969, 12, 3, 31, 23, 0, 0, 0}));
}

TEST(TimeOfDay, MillisecondResolutionAndZonePair) {
    ZoneScope tz("PST8PDT,M3.2.0,M11.1.0");
    Timeval tv;
    ZonePair zone{99, 99};
    getTimeOfDay(tv, &zone);
    EXPECT_EQ(tv.microseconds % 1000, 0);
    EXPECT_LT(tv.microseconds, 1000000);
    EXPECT_LE(std::llabs(static_cast<long long>(tv.seconds) - std::time(nullptr)), 2);
    // Either offset may be in force, depending on the time of year the test runs. The daylight
    // flag stays 0 in both cases.
    EXPECT_TRUE(zone.minutesWest == 480 || zone.minutesWest == 420);
    EXPECT_EQ(zone.dstFlag, 0);
    EXPECT_EQ(ZoneMinutesWestAt(1797504375), 480);  // December
    EXPECT_EQ(ZoneMinutesWestAt(1781700000), 420);  // June: daylight saving
    // POSIX zone text counts hours west as positive, so CET-1 is one hour east and gives -60.
    ZoneScope east("CET-1");
    EXPECT_EQ(ZoneMinutesWestAt(0), -60);
}

TEST(CalendarText, TwentyFourCharactersAndALineEnd) {
    ZoneScope tz("UTC0");
    EXPECT_EQ(CalendarText(1797504375), "Thu Dec 17 10:46:15 2026\n");
    // A one-digit day is padded with a space, which keeps the text at 24 characters.
    EXPECT_EQ(CalendarText(1796637600, false), "Mon Dec  7 10:00:00 2026");
    EXPECT_EQ(CalendarText(0, false).size(), 24u);
}

TEST(Version, ParseAndCompare) {
    uint32_t v = 0;
    ASSERT_TRUE(ParseVersion("4.4.8", v));
    EXPECT_EQ(v, 4004008u);
    // Packing as major * 1000000 + minor * 1000 + patch makes plain number comparison follow
    // version order. This holds while the lower parts stay below 1000, and "4.1000.0" is refused.
    EXPECT_GT(v, MakeVersion(4, 4, 7));
    EXPECT_LT(v, MakeVersion(4, 5, 0));
    EXPECT_EQ(MakeVersion(4, 5, 1), 4005001u);
    EXPECT_EQ(MakeVersion(2, 5, 0), 2005000u);
    EXPECT_EQ(VersionText(4005011), "4.5.11");
    ASSERT_TRUE(ParseVersion("4.5.11\nbuild 7", v));
    EXPECT_EQ(v, 4005011u);
    for (const char *bad : {"", "4.5", "x4.5.1", "4.-1.0", "4.1000.0"}) {
        EXPECT_FALSE(ParseVersion(bad, v)) << bad;
    }
}

TEST(Version, FileWithFallback) {
    nwtest::ScratchDir dir;
    EXPECT_EQ(ReadClientVersion(), 4000005u);
    nwtest::WriteFileBytes("version", "4.6.2\n");
    EXPECT_EQ(ReadClientVersion(), 4006002u);
    // The number has to stand at the start of the file; otherwise the fallback is used, as when
    // there is no file.
    nwtest::WriteFileBytes("version", "release 4.6.2\n");
    EXPECT_EQ(ReadClientVersion(), 4000005u);
}

}  // namespace
}  // namespace nw
