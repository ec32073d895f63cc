/*
 * Checks the recording schedule, its file and its movement through time, together with two small
 * lookups: time offsets per channel and the minutes west of a recording set. Expected files are
 * laid out by hand with Hand, so the reader and writer are compared with fixed bytes and not only
 * with each other. Schedules are read from and written to record_schedule<channel>.dat in a
 * scratch directory, and several tests delete or reread that file to tell a change in memory from
 * one on disk. Rolling forward runs once with a UTC calendar and once in a zone with daylight
 * saving time.
 */
#include <gtest/gtest.h>

#include <limits>

#include "hand_bytes.h"
#include "recording_fakes.h"
#include "recordings/record_schedule.h"
#include "recordings/time_offsets.h"
#include "support/scratch_dir.h"
#include "support/zone_scope.h"

namespace nw {
namespace {

using nwtest::Hand;

constexpr int32_t kDay0 = 1700006400;  // a midnight, UTC

// One entry is 24 bytes: four 32-bit times, the rate, the flags and three zero bytes. Returns h so
// that calls can be chained.
Hand &HandEntry(Hand &h, int32_t s, int32_t su, int32_t e, int32_t eu, float rate, int flags) {
    return h.i32(s).i32(su).i32(e).i32(eu).f32(rate).u8(flags).zeros(3);
}

// Builds an entry in memory on whole seconds; the default rate is there for tests that do not look
// at it.
RecordScheduleEntry Entry(int32_t start, int32_t end, uint8_t flags, float rate = 5.0f) {
    RecordScheduleEntry e;
    e.start = {start, 0};
    e.end = {end, 0};
    e.flags = flags;
    e.fps = rate;
    return e;
}

TEST(RecordSchedule, FileRoundTripsTheHandMadeLayout) {
    nwtest::ScratchDir dir;
    Hand h;
    h.i32(2);
    HandEntry(h, 100, 5, 200, 6, 7.5f, 0x11);
    HandEntry(h, 300, 0, 400, 999999, 30.0f, 0x41);
    nwtest::WriteFileBytes("record_schedule3.dat", h.str());

    RecordSchedule s;
    // The channel picks the file, here record_schedule3.dat.
    s.channel = 3;
    ASSERT_TRUE(ReadRecordSchedule(s));
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[0].start, (Timeval{100, 5}));
    EXPECT_EQ(s.entries[0].end, (Timeval{200, 6}));
    EXPECT_EQ(s.entries[0].fps, 7.5f);
    EXPECT_EQ(s.entries[0].flags, 0x11);
    EXPECT_EQ(s.entries[1].end, (Timeval{400, 999999}));

    // With the hand-made file gone, the bytes compared below can only come from
    // WriteRecordSchedule. The comparison covers the three zero bytes after each entry's flags
    // too.
    std::remove("record_schedule3.dat");
    ASSERT_TRUE(WriteRecordSchedule(s));
    EXPECT_EQ(nwtest::ReadFileBytes("record_schedule3.dat"), h.str());
}

TEST(RecordSchedule, CountsOutsideTheLimitOrShortEntriesGiveAnEmptySchedule) {
    nwtest::ScratchDir dir;
    struct Case {
        std::string bytes;
        bool ok;
        size_t entries;
    };
    Hand one;
    HandEntry(one, 1, 0, 2, 0, 1.0f, 0x01);
    // The count has to match what follows: two announced entries with one present, or 23 bytes of
    // a 24-byte entry, fail the whole read and do not return a partial list. The last case is
    // shorter than the 4-byte count itself.
    const Case cases[] = {
        {Hand().i32(0).str(), true, 0},
        {Hand().i32(1).raw(one.str()).str(), true, 1},
        {Hand().i32(1001).raw(one.str()).str(), false, 0},
        {Hand().i32(-1).str(), false, 0},
        {Hand().i32(2).raw(one.str()).str(), false, 0},
        {Hand().i32(1).raw(one.str().substr(0, 23)).str(), false, 0},
        {"\x01\x00", false, 0},
    };
    for (const Case &c : cases) {
        nwtest::WriteFileBytes("record_schedule0.dat", c.bytes);
        RecordSchedule s;
        // An entry left from earlier shows that the read empties the schedule, even when it fails.
        s.entries.push_back(Entry(5, 6, 1));
        EXPECT_EQ(ReadRecordSchedule(s), c.ok) << c.bytes.size();
        EXPECT_EQ(s.entries.size(), c.entries);
    }
    std::remove("record_schedule0.dat");
    // A missing file is a valid empty schedule, unlike a damaged one, which returns false.
    RecordSchedule absent;
    EXPECT_TRUE(ReadRecordSchedule(absent));
    EXPECT_TRUE(absent.entries.empty());
}

// An entry moves by the fewest whole periods that bring its end past now. Bit 0x10 repeats daily
// and 0x20 weekly.
TEST(RecordSchedule, RollForwardMovesRepeatingEntriesByWholePeriods) {
    nwtest::ScratchDir dir;
    const int32_t h8 = 8 * 3600, h9 = 9 * 3600;
    UtcCalendar utc;
    struct Case {
        RecordScheduleEntry entry;
        Timeval now;
        int32_t newStart;
    };
    // In the weekly cases now is day 10: one week on, the window ends on day 7, still in the past,
    // so it takes two. In the last case one day on would end 3600 s before the 32-bit maximum,
    // still earlier than now at 1000 s before it, and a second day would overflow.
    const Case cases[] = {
        // daily three days ago, today's window not ended yet: today
        {Entry(kDay0 - 3 * kDaySeconds + h8, kDay0 - 3 * kDaySeconds + h9, 0x11),
         {kDay0 + h8 + 1800, 0},
         kDay0 + h8},
        // today's window over: tomorrow
        {Entry(kDay0 - 3 * kDaySeconds + h8, kDay0 - 3 * kDaySeconds + h9, 0x11),
         {kDay0 + h9 + 1800, 0},
         kDay0 + kDaySeconds + h8},
        // an end equal to now is not later than now
        {Entry(kDay0 + h8, kDay0 + h9, 0x14), {kDay0 + h9, 0}, kDay0 + kDaySeconds + h8},
        // weekly (and both bits set counts as weekly)
        {Entry(kDay0, kDay0 + 60, 0x21), {kDay0 + 10 * kDaySeconds, 0}, kDay0 + 2 * kWeekSeconds},
        {Entry(kDay0, kDay0 + 60, 0x31), {kDay0 + 10 * kDaySeconds, 0}, kDay0 + 2 * kWeekSeconds},
        // one-shot entries never move
        {Entry(kDay0, kDay0 + 60, 0x01), {kDay0 + 10 * kDaySeconds, 0}, kDay0},
        // a move past 2038 would leave the file's 32-bit range: it stays
        {Entry(std::numeric_limits<int32_t>::max() - 100000, std::numeric_limits<int32_t>::max() - 90000,
               0x11),
         {std::numeric_limits<int32_t>::max() - 1000, 0},
         std::numeric_limits<int32_t>::max() - 100000},
    };
    for (const Case &c : cases) {
        // A missing file reads back as an empty schedule, so after this an entry on disk proves
        // that the roll wrote it.
        std::remove("record_schedule0.dat");
        RecordSchedule s;
        s.entries.push_back(c.entry);
        bool moved = RollScheduleForward(s, c.now, utc);
        EXPECT_EQ(s.entries[0].start.seconds, c.newStart);
        // Start and end move together, so the window keeps its length.
        EXPECT_EQ(s.entries[0].end.seconds - s.entries[0].start.seconds,
                  c.entry.end.seconds - c.entry.start.seconds);
        EXPECT_EQ(moved, c.newStart != c.entry.start.seconds);
        // the file is written exactly when something moved
        RecordSchedule back;
        ASSERT_TRUE(ReadRecordSchedule(back));
        EXPECT_EQ(back.entries.size(), moved ? 1u : 0u);
    }
}

// Repeating entries move by local calendar days, so that they keep their
// local times of day when daylight saving time begins (2026-03-08) or ends
// (2026-11-01) in between: a day across the change is 23 or 25 hours long.
TEST(RecordSchedule, RollForwardKeepsTheLocalTimeOfDayAcrossDaylightSavingChanges) {
    nwtest::ScratchDir dir;
    // The zone has to be in force while the schedule rolls, since the calendar works with the
    // system's local time.
    nwtest::ZoneScope zone("America/Los_Angeles");
    SystemLocalCalendar local;
    constexpr int32_t kHourS = 3600;
    // 2026-03-01 08:00 PST = 16:00 UTC (day 20513 since 1970).
    constexpr int32_t kMar1At8 = 20513 * kDaySeconds + 16 * kHourS;
    // 2026-10-20 22:00 PDT = 10-21 05:00 UTC (day 20747).
    constexpr int32_t kOct20At22 = 20747 * kDaySeconds + 5 * kHourS;
    // 2026-10-30 08:00 PDT, a Friday = 15:00 UTC (day 20756).
    constexpr int32_t kOct30At8 = 20756 * kDaySeconds + 15 * kHourS;
    // 2026-02-28 08:00 PST, a Saturday = 16:00 UTC (day 20512).
    constexpr int32_t kFeb28At8 = 20512 * kDaySeconds + 16 * kHourS;
    struct Case {
        const char *name;
        RecordScheduleEntry entry;
        int32_t now;
        int32_t start, end;
    };
    // Expected times are in UTC seconds, so a kept local time shows up as an hour's shift. 08:00
    // PST is 16:00 UTC but 08:00 PDT is 15:00, hence 20 days minus an hour; plain 24-hour steps
    // would land on 09:00 PDT. In the overnight case the window that now falls into is chosen, as
    // its end is still to come.
    const Case cases[] = {
        // now 03-20 12:00 PDT: the window of 03-21, 20 days on, an hour less
        {"daily into summer time", Entry(kMar1At8, kMar1At8 + kHourS, 0x11),
         kMar1At8 + 19 * kDaySeconds + 3 * kHourS, kMar1At8 + 20 * kDaySeconds - kHourS,
         kMar1At8 + 20 * kDaySeconds},
        // now 03-08 10:00 PDT, the day of the change, 03-07's window long over
        {"daily over the change itself",
         Entry(kMar1At8 + 6 * kDaySeconds, kMar1At8 + 6 * kDaySeconds + kHourS, 0x11),
         kMar1At8 + 7 * kDaySeconds + kHourS, kMar1At8 + 8 * kDaySeconds - kHourS,
         kMar1At8 + 8 * kDaySeconds},
        // 22:00-06:00, now 11-10 03:00 PST inside the window of 11-09, 20 days on, an hour more
        {"daily overnight into winter time", Entry(kOct20At22, kOct20At22 + 8 * kHourS, 0x14),
         kOct20At22 + 20 * kDaySeconds + 6 * kHourS, kOct20At22 + 20 * kDaySeconds + kHourS,
         kOct20At22 + 20 * kDaySeconds + 9 * kHourS},
        // Fridays 08:00-09:00, now Friday 11-20 12:00 PST: 11-27, four weeks on
        {"weekly into winter time", Entry(kOct30At8, kOct30At8 + kHourS, 0x21),
         kOct30At8 + 3 * kWeekSeconds + 5 * kHourS, kOct30At8 + 4 * kWeekSeconds + kHourS,
         kOct30At8 + 4 * kWeekSeconds + 2 * kHourS},
        // Saturdays 08:00-09:00, now Tuesday 03-10: Saturday 03-14
        {"weekly into summer time", Entry(kFeb28At8, kFeb28At8 + kHourS, 0x24),
         kFeb28At8 + 10 * kDaySeconds + 3 * kHourS, kFeb28At8 + 2 * kWeekSeconds - kHourS,
         kFeb28At8 + 2 * kWeekSeconds},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordSchedule s;
        s.entries.push_back(c.entry);
        ASSERT_TRUE(RollScheduleForward(s, {c.now, 0}, local));
        // Start and end are checked separately, so a shift in just one of them cannot hide.
        EXPECT_EQ(s.entries[0].start.seconds, c.start);
        EXPECT_EQ(s.entries[0].end.seconds, c.end);
    }
}

// The rate serves as a label for each entry. The one at 10 s goes to the front, the second one at
// 50 s goes behind the first, and 50 s plus 1 µs comes after both, as microseconds count in the
// order.
TEST(RecordSchedule, InsertKeepsStartOrderAndEqualStartsInInsertionOrder) {
    nwtest::ScratchDir dir;
    nwtest::CountingObserver observer;
    RecordSchedule s;
    s.channel = 2;
    ASSERT_TRUE(InsertScheduleEntry(s, {50, 0}, {60, 0}, 0x01, 1.0f, &observer));
    ASSERT_TRUE(InsertScheduleEntry(s, {10, 0}, {20, 0}, 0x01, 2.0f, &observer));
    ASSERT_TRUE(InsertScheduleEntry(s, {50, 0}, {70, 0}, 0x01, 3.0f, &observer));
    ASSERT_TRUE(InsertScheduleEntry(s, {50, 1}, {70, 0}, 0x01, 4.0f, &observer));
    std::vector<float> order;
    for (const auto &e : s.entries) order.push_back(e.fps);
    EXPECT_EQ(order, (std::vector<float>{2.0f, 1.0f, 3.0f, 4.0f}));
    EXPECT_EQ(observer.changes, 4);

    // Removes the entry labelled 1.0 and leaves three, so index 3 is now just past the end. That
    // failed delete must not notify the observer, which is why the count rises only from 4 to 5.
    ASSERT_TRUE(DeleteScheduleEntry(s, 1, &observer));
    EXPECT_FALSE(DeleteScheduleEntry(s, 3, &observer));
    EXPECT_EQ(observer.changes, 5);
    // A fresh schedule read from disk shows that inserting and deleting save the file without a
    // separate write.
    RecordSchedule back;
    back.channel = 2;
    ASSERT_TRUE(ReadRecordSchedule(back));
    ASSERT_EQ(back.entries.size(), 3u);
    EXPECT_EQ(back.entries[1].fps, 3.0f);

    // Fills the schedule to its limit in memory only. The insert has to be refused and must not
    // push out an existing entry to make room.
    s.entries.assign(kMaxScheduleEntries, Entry(1, 2, 1));
    EXPECT_FALSE(InsertScheduleEntry(s, {0, 0}, {1, 0}, 0x01, 1.0f, &observer));
    EXPECT_EQ(s.entries.size(), static_cast<size_t>(kMaxScheduleEntries));
}

TEST(RecordSchedule, ValidEntriesHaveKnownFlagsARateAndAnOrderedWindow) {
    // Each accepted value has exactly one of the bits 0x01 and 0x04, alone or with repeat or
    // higher bits.
    for (int f : {0x01, 0x04, 0x11, 0x14, 0x21, 0x24, 0x41, 0x84, 0x94, 0xA4})
        EXPECT_TRUE(IsValidScheduleEntry(Entry(1, 2, static_cast<uint8_t>(f)))) << f;
    // Rejected are values with neither or both of those two bits, and 0x31, which repeats daily
    // and weekly at once. RollScheduleForward still treats 0x31 as weekly, so it does not depend
    // on this check.
    for (int f : {0x00, 0x02, 0x05, 0x31, 0x40, 0x80, 0xC1})
        EXPECT_FALSE(IsValidScheduleEntry(Entry(1, 2, static_cast<uint8_t>(f)))) << f;
    EXPECT_FALSE(IsValidScheduleEntry(Entry(1, 2, 0x01, -1.0f)));
    EXPECT_FALSE(IsValidScheduleEntry(Entry(3, 2, 0x01)));
    // A window may be empty, with its end equal to its start, but may not run backwards as in the
    // line above.
    EXPECT_TRUE(IsValidScheduleEntry(Entry(3, 3, 0x01)));
}

TEST(TimeOffsets, ExactKeyFindsItsEntryAndOthersGetZeros) {
    nwtest::ScratchDir dir;
    Hand h;
    // An entry is 20 bytes: the key time, the offset and a flag word. Only the low byte of that
    // word decides the sign, so 0x100 still means add.
    h.i32(1000).i32(5).i32(3600).i32(0).i32(0x100);  // low byte 0: added
    h.i32(2000).i32(0).i32(60).i32(7).i32(1);        // subtracted
    h.i32(1);                                        // short tail
    nwtest::WriteFileBytes("timeOffsets4.dat", h.str());
    TimeOffsetTables tables;
    TimeOffsetEntry e = tables.GetTimeOffset({1000, 5}, 4);
    EXPECT_EQ(e.offset, (Timeval{3600, 0}));
    EXPECT_FALSE(e.subtract());
    e = tables.GetTimeOffset({2000, 0}, 4);
    EXPECT_EQ(e.offset, (Timeval{60, 7}));
    EXPECT_TRUE(e.subtract());
    // The key must match to the microsecond; there is no nearest entry. A zero entry also answers
    // for channels 5 and 16, which have no file here, so callers get a zero offset and not an
    // error.
    EXPECT_EQ(tables.GetTimeOffset({1000, 6}, 4), TimeOffsetEntry{});
    EXPECT_EQ(tables.GetTimeOffset({1000, 5}, 5), TimeOffsetEntry{});
    EXPECT_EQ(tables.GetTimeOffset({1000, 5}, 16), TimeOffsetEntry{});
    // The file has 44 bytes: two whole entries and 4 bytes that are dropped.
    EXPECT_EQ(LoadTimeOffsets(4).size(), 2u);
}

TEST(MinutesWest, ZoneFileBesideTheStemElseTheDefault) {
    nwtest::ScratchDir dir;
    // A bare stem is taken as the directory that holds the file, while a stem with a path has its
    // last part replaced. A backslash counts as a separator as well, though the file name is
    // joined on with a slash.
    EXPECT_EQ(MinutesWestPath("video"), "video/minuteswest");
    EXPECT_EQ(MinutesWestPath("/mnt/cd/set/video"), "/mnt/cd/set/minuteswest");
    EXPECT_EQ(MinutesWestPath("d:\\set\\video"), "d:\\set/minuteswest");
    // Without a file, the second argument chooses between the two defaults.
    EXPECT_EQ(ReadMinutesWest("video", true), 420);
    EXPECT_EQ(ReadMinutesWest("video", false), 480);
    std::filesystem::create_directory("video");
    // A readable value takes precedence over both defaults; a minus sign and a trailing newline
    // are accepted.
    nwtest::WriteFileBytes("video/minuteswest", "-60\n");
    EXPECT_EQ(ReadMinutesWest("video", true), -60);
    std::filesystem::create_directory("set");
    // Text that is not a number counts as no file, so the default applies.
    nwtest::WriteFileBytes("set/minuteswest", "junk");
    EXPECT_EQ(ReadMinutesWest("set/video", false), 480);
}

TEST(MinutesWest, AZoneBeyondADayIsNoZone) {
    nwtest::ScratchDir dir;
    std::filesystem::create_directory("video");
    // The limit of 24 * 60 = 1440 minutes is itself allowed in both directions. Anything beyond
    // it, including a number too large for 32 bits, gives the default of 480 and is not clamped to
    // the limit.
    const struct {
        const char *text;
        int expected;
    } cases[] = {{"1440", 1440},       {"-1440", -1440},    {"1441", 480},       {"-1441", 480},
                 {"-2147483647", 480}, {"2147483647", 480}, {"99999999999", 480}};
    for (const auto &c : cases) {
        nwtest::WriteFileBytes("video/minuteswest", c.text);
        EXPECT_EQ(ReadMinutesWest("video", false), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace nw
