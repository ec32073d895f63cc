/*
 * Checks how a CTimeNavigator turns recorded events and schedule entries into ruler bars, calendar
 * marks and texts, and how shuttle, jog, wheel, picker and day choice move its time and zoom. The
 * usual path is to fill a RecordingListSource or a CameraDisplay, hand it to BuildRecordingList or
 * LoadSchedule, set the time, then read back the items. An item's sourceIndex leads back to the
 * event or entry it came from. Tests about local days fix the time zone before anything else is
 * built, and the last two share a navigator between threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "app/time_navigator.h"
#include "connection/camera_display.h"
#include "recordings/key_events.h"
#include "support/scratch_dir.h"
#include "support/utc_time.h"
#include "support/zone_scope.h"

namespace nw {
namespace {

using nwtest::ScratchDir;
using nwtest::ZoneScope;

using nwtest::At;
using nwtest::Utc;

// The number ends up in the item's name, so 1 reads back as "VID00000001", or as a MOTION name for
// type 4. An end of Timeval{} stands for a recording still running.
RecordedFileEntry Event(uint8_t type, Timeval start, Timeval end, int number, uint8_t flags = 0) {
    RecordedFileEntry e = MakeKeyEventEntry(number, start, type);
    e.end = end;
    e.viewerFlags = flags;
    return e;
}

// Times are whole UTC seconds. In flags, 0x04 is motion, 0x10 repeats daily and 0x20 weekly; with
// neither repeat bit the entry happens once, as TextsOfItems shows.
RecordScheduleEntry Entry(int64_t start, int64_t end, float fps, uint8_t flags) {
    RecordScheduleEntry e;
    e.start = At(start);
    e.end = At(end);
    e.fps = fps;
    e.flags = flags;
    return e;
}

// Both navigators hold the same lock, which is declared first because members are initialised in
// order and each navigator is given it on construction. Keep that order when adding members.
struct Fixture {
    CTimedMutex lock;
    CTimeNavigator playback{lock, CTimeNavigator::Kind::Playback};
    CTimeNavigator record{lock, CTimeNavigator::Kind::Record};
    Fixture() {
        playback.Attach(720);
        record.Attach(720);
    }
    // The source only points at the caller's vector. Callers here pass temporaries, which live
    // until the full call ends, so the pointer is good for the build; the result is a copy that
    // later builds do not alter.
    std::vector<TimeNavEntry> Build(const std::vector<RecordedFileEntry> &events) {
        RecordingListSource s;
        s.localList = &events;
        playback.BuildRecordingList(s);
        return playback.recordings();
    }
};

// Puts the entries in the camera's row of the schedule table and sets the row's count, which
// LoadSchedule goes by. Entry i keeps place i, so an item's sourceIndex equals its position in the
// braces. The camera number is not range-checked.
std::unique_ptr<CameraDisplay> DisplayWithSchedule(const std::vector<RecordScheduleEntry> &entries,
                                                   int camera = 0) {
    auto d = std::make_unique<CameraDisplay>();
    d->channel = camera;
    for (size_t i = 0; i < entries.size(); ++i) d->schedules[static_cast<size_t>(camera)][i] = entries[i];
    d->scheduleCounts[static_cast<size_t>(camera)] = static_cast<int>(entries.size());
    return d;
}

TEST(TimeNavigator, RecordingsThatTouchBecomeOneBar) {
    Fixture f;
    const int64_t t = 1700000000;
    // Exactly touching: one bar from the first start to the second end.
    auto items = f.Build({Event(1, At(t), At(t + 60), 1), Event(1, At(t + 60), At(t + 120), 2)});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].start, At(t));
    EXPECT_EQ(items[0].end, At(t + 120));
    EXPECT_STREQ(items[0].name, "VID00000001");
    // One microsecond apart: two bars.
    items = f.Build({Event(1, At(t), At(t + 60), 1), Event(1, At(t + 60, 1), At(t + 120), 2)});
    ASSERT_EQ(items.size(), 2u);
    // sourceIndex counts from 0 in the event list, so the second bar points at event 1.
    EXPECT_EQ(items[1].sourceIndex, 1);
}

TEST(TimeNavigator, BarCodesFollowTheViewerFlags) {
    Fixture f;
    const int64_t t = 1700000000;
    struct Case {
        uint8_t type, flags;
        int32_t code;
    };
    // Bit 0x04 gives the viewed code and its absence adds 0x200; type 4 adds 0x100, so an unviewed
    // motion event is 0x301. Bit 0x10 overrides the rest and gives 0, as 0x14 shows even with 0x04
    // set. Bit 0x08 alone changes nothing here.
    const Case cases[] = {
        {1, 0x04, 1},     {1, 0x00, 0x201}, {1, 0x08, 0x201}, {1, 0x14, 0},
        {4, 0x04, 0x101}, {4, 0x00, 0x301}, {4, 0x10, 0},
    };
    for (const Case &c : cases) {
        // A recording first (the first event is never a motion item), the event inside it.
        auto items =
            f.Build({Event(1, At(t), At(t + 100), 1, 0x04), Event(c.type, At(t + 20), At(t + 30), 2, c.flags),
                     Event(1, At(t + 300), At(t + 400), 3, 0x04)});
        // The item is looked up by its event, since its place in the list is not the event's
        // place. A type 1 event lying inside the first recording must still have its own bar, even
        // when both carry the same flags.
        const TimeNavEntry *item = nullptr;
        for (const TimeNavEntry &e : items)
            if (e.sourceIndex == 1) item = &e;
        ASSERT_NE(item, nullptr) << int(c.type) << " " << int(c.flags);
        EXPECT_EQ(item->code, c.code) << int(c.type) << " " << int(c.flags);
        EXPECT_EQ(item->kind, c.type);
    }
    // A recording still being made is open.
    auto items = f.Build({Event(1, At(t), Timeval{}, 1)});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].open, 1);
}

TEST(TimeNavigator, MotionAcrossTwoRecordingsNeedsThemCloseTogether) {
    Fixture f;
    const int64_t t = 1700000000;
    struct Case {
        int gap;  // seconds from the first recording's end to the second's start
        bool kept;
    };
    // The limit lies between 5 and 6 seconds. With a gap of 5 the second recording runs from 105
    // to 205 and the motion from 50 to 115, so it begins in one recording, ends in the other and
    // is kept.
    for (const Case c : {Case{5, true}, Case{6, false}, Case{0, true}}) {
        // Recording 0..100, motion 50..(inside the second recording), recording after the gap.
        const int64_t second = t + 100 + c.gap;
        auto items = f.Build({Event(1, At(t), At(t + 100), 1), Event(4, At(t + 50), At(second + 10), 2),
                              Event(1, At(second), At(second + 100), 3)});
        int motions = 0;
        // The comparison counts as 1 or 0, so this adds up the motion items.
        for (const TimeNavEntry &e : items) motions += e.kind == 4;
        EXPECT_EQ(motions, c.kept ? 1 : 0) << c.gap;
    }
    // A motion inside one recording is kept; the very first event never is a motion item.
    auto items = f.Build({Event(4, At(t - 10), At(t - 5), 1), Event(1, At(t), At(t + 100), 2),
                          Event(4, At(t + 10), At(t + 20), 3)});
    // Three events leave two items: the leading motion is dropped, so the recording is item 0 and
    // the later motion item 1, still pointing at event 2.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].kind, 4);
    EXPECT_EQ(items[1].sourceIndex, 2);
    EXPECT_STREQ(items[1].name, "MOTION00000003");
    // A motion that starts before the event ahead of it is not shown.
    items = f.Build({Event(1, At(t), At(t + 100), 1), Event(4, At(t - 50), At(t + 20), 2)});
    EXPECT_EQ(items.size(), 1u);
}

TEST(TimeNavigator, ScheduleIsSortedByRateKeepingRepeatsTogether) {
    Fixture f;
    const int64_t t = Utc(2024, 6, 12, 12, 0, 0);
    // Set before loading, because the occurrences chosen for a repeating entry depend on the
    // visible span around this time.
    f.playback.SetTime(At(t));
    // fps 5, 2, 10 are listed 2, 5, 10.
    auto d = DisplayWithSchedule({Entry(t, t + 60, 5, 1), Entry(t, t + 60, 2, 1), Entry(t, t + 60, 10, 1)});
    EXPECT_EQ(f.playback.LoadSchedule(d.get()), 3);
    auto items = f.playback.schedules();
    EXPECT_EQ(items[0].fps, 2);
    EXPECT_EQ(items[1].fps, 5);
    EXPECT_EQ(items[2].fps, 10);
    // A daily entry at 5 fps, a single one at 5 and one at 2: the daily
    // entry's two occurrences stay side by side and nothing is lost.
    d = DisplayWithSchedule(
        {Entry(t - 3600, t - 1800, 5, 0x11), Entry(t + 100, t + 200, 5, 1), Entry(t + 300, t + 400, 2, 1)});
    // Three entries give four items, as the daily one is listed twice. Its first occurrence ends
    // at t - 1800, exactly the visible start, and still counts.
    EXPECT_EQ(f.playback.LoadSchedule(d.get()), 4);
    items = f.playback.schedules();
    ASSERT_EQ(items.size(), 4u);
    // Order is by rate first: the 2 fps entry leads although it is last in the table. Entries of
    // equal rate keep their table order, so the daily entry's pair comes before the single one.
    EXPECT_EQ(items[0].sourceIndex, 2);
    EXPECT_EQ(items[1].sourceIndex, 0);
    EXPECT_EQ(items[2].sourceIndex, 0);
    EXPECT_EQ(items[3].sourceIndex, 1);
    EXPECT_EQ(items[3].start, At(t + 100));
    // The daily entry: the first occurrence not ending before the visible
    // start (level 4: t - 30 min) is today's, then tomorrow's.
    EXPECT_EQ(items[1].start, At(t - 3600));
    EXPECT_EQ(items[2].start, At(t - 3600 + 86400));
    EXPECT_EQ(items[1].code, kBarSchedule);
    // No display, or a count beyond the table: no schedule.
    EXPECT_EQ(f.playback.LoadSchedule(nullptr), 0);
    // The entries themselves are untouched; the count alone makes the load refuse the whole row
    // instead of reading part of it.
    d->scheduleCounts[0] = 1001;
    EXPECT_EQ(f.playback.LoadSchedule(d.get()), 0);
}

// Repeats must step by local calendar days, not by multiples of 86400 seconds. Two weeks of fixed
// seconds after 4 March 18:00 UTC would give 18:00 UTC on 18 March, which is 11:00 PDT, an hour
// late.
TEST(TimeNavigator, RepeatsKeepTheirClockTimeAcrossDaylightSaving) {
    ZoneScope zone("America/Los_Angeles");
    Fixture f;
    // Weekly, Monday 4 March 2024 10:00-11:00 PST (18:00-19:00 UTC); clocks
    // go forward on 10 March. Viewed on Monday 18 March at 10:30 PDT.
    auto d = DisplayWithSchedule({Entry(Utc(2024, 3, 4, 18, 0, 0), Utc(2024, 3, 4, 19, 0, 0), 5, 0x21),
                                  // Daily 23:30-00:30 PDT from 30 October; clocks go back on 3 November.
                                  Entry(Utc(2024, 10, 31, 6, 30, 0), Utc(2024, 10, 31, 7, 30, 0), 6, 0x11)});
    f.record.SetTime(At(Utc(2024, 3, 18, 17, 30, 0)));
    f.record.LoadSchedule(d.get());
    // The rates 5 and 6 fix the order: items 0 and 1 are the weekly entry, 2 and 3 the daily one.
    auto items = f.record.schedules();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].start, At(Utc(2024, 3, 18, 17, 0, 0)));  // 10:00 PDT
    EXPECT_EQ(items[0].end, At(Utc(2024, 3, 18, 18, 0, 0)));
    EXPECT_EQ(items[1].start, At(Utc(2024, 3, 25, 17, 0, 0)));
    // The daily entry seen on 5 November at 23:45 PST (6 Nov 07:45 UTC).
    f.record.SetTime(At(Utc(2024, 11, 6, 7, 45, 0)));
    // No second LoadSchedule is made: moving the time is enough to choose the occurrences anew. At
    // 23:45 the one begun at 23:30 is still running past midnight, so it comes first.
    items = f.record.schedules();
    EXPECT_EQ(items[2].start, At(Utc(2024, 11, 6, 7, 30, 0)));  // 23:30 PST
    EXPECT_EQ(items[2].end, At(Utc(2024, 11, 6, 8, 30, 0)));    // 00:30 PST
    EXPECT_EQ(items[3].start, At(Utc(2024, 11, 7, 7, 30, 0)));
}

// Both events sit where a fixed 24-hour day goes wrong. 10 March has 23 hours, so 24 hours from
// its midnight reach 01:00 on the 11th and would claim the 00:30 event. 3 November has 25, so 24
// hours end at 23:00 and would push the 23:30 event to the 4th.
TEST(TimeNavigator, CalendarMarksFollowLocalDaysOf23And25Hours) {
    ZoneScope zone("America/Los_Angeles");
    Fixture f;
    // 11 March 2024 00:30 PDT (07:30 UTC), 3 November 2024 23:30 PST (4 Nov 07:30 UTC).
    const std::vector<RecordedFileEntry> events = {
        Event(1, At(Utc(2024, 3, 11, 7, 30, 0)), At(Utc(2024, 3, 11, 7, 40, 0)), 1),
        Event(1, At(Utc(2024, 11, 4, 7, 30, 0)), At(Utc(2024, 11, 4, 7, 40, 0)), 2),
    };
    f.Build(events);
    // Builds a fresh month on each call, so marks from one month cannot show up in the next.
    // Recordings set fullMark; schedules set innerMark.
    auto marked = [&](int year, int month) {
        CalendarMonth m = BuildMonth(year, month, 1, CalendarTime{});
        f.playback.MarkCalendarDays(m.cells, year, month);
        std::vector<int> days;
        for (const CalendarCell &c : m.cells)
            if (c.fullMark) days.push_back(c.day);
        return days;
    };
    EXPECT_EQ(marked(2024, 3), std::vector<int>{11});
    EXPECT_EQ(marked(2024, 11), std::vector<int>{3});
    EXPECT_TRUE(marked(2024, 4).empty());
}

TEST(TimeNavigator, CalendarMarksScheduleDays) {
    ZoneScope zone("America/Los_Angeles");
    Fixture f;
    // Weekly on Monday 3 June 2024 10:00-11:00 PDT; once on 20 June.
    auto d = DisplayWithSchedule({Entry(Utc(2024, 6, 3, 17, 0, 0), Utc(2024, 6, 3, 18, 0, 0), 5, 0x21),
                                  Entry(Utc(2024, 6, 20, 17, 0, 0), Utc(2024, 6, 20, 18, 0, 0), 5, 0x01)});
    f.record.SetTime(At(Utc(2024, 6, 3, 17, 0, 0)));
    f.record.LoadSchedule(d.get());
    CalendarMonth m = BuildMonth(2024, 6, 1, CalendarTime{});
    f.record.MarkCalendarDays(m.cells, 2024, 6);
    std::vector<int> days;
    for (const CalendarCell &c : m.cells)
        if (c.innerMark) days.push_back(c.day);
    // Mondays from the 3rd, and the 20th.
    EXPECT_EQ(days, (std::vector<int>{3, 10, 17, 20, 24}));
}

TEST(TimeNavigator, ShuttleMovesOnceEveryTenUnits) {
    Fixture f;
    const int64_t t = 1700000000;
    CameraDisplay local;
    local.localFile = 1;
    std::vector<RecordedFileEntry> events = {Event(1, At(t), At(t + 10), 1),
                                             Event(1, At(t + 1000), At(t + 1010), 2),
                                             Event(1, At(t + 2000), At(t + 2010), 3)};
    RecordingListSource s;
    s.display = &local;
    s.localList = &events;
    f.playback.BuildRecordingList(s);
    f.playback.SetTime(At(t + 500));
    // Four turns of 2 add up to 8, short of ten, so the time stays. The fifth reaches 10 and moves
    // to the next recording start after t + 500.
    for (int i = 0; i < 4; ++i) f.playback.OnShuttle(2);
    EXPECT_EQ(f.playback.current(), At(t + 500));
    f.playback.OnShuttle(2);
    EXPECT_EQ(f.playback.selectedRecording(), 1);
    EXPECT_EQ(f.playback.current(), At(t + 1000));
    // The move forward used up its ten units. Had they stayed in the sum, -9 would leave 1 and the
    // following -10 would leave -9, and no move back would happen.
    f.playback.OnShuttle(-9);
    EXPECT_EQ(f.playback.current(), At(t + 1000));
    f.playback.OnShuttle(-10);  // sum -9 -10 = -19: one move back
    EXPECT_EQ(f.playback.selectedRecording(), 0);
    EXPECT_EQ(f.playback.current(), At(t));
}

TEST(TimeNavigator, ShuttleMeasuresGapsIn64Bits) {
    Fixture f;
    CameraDisplay local;
    local.localFile = 1;
    // Entries at both ends of the 32-bit range: the far one is not the nearest.
    std::vector<RecordedFileEntry> events = {Event(1, At(100), At(110), 1),
                                             Event(1, At(2147480000), At(2147480010), 2)};
    RecordingListSource s;
    s.display = &local;
    s.localList = &events;
    f.playback.BuildRecordingList(s);
    f.playback.SetTime(At(2147483000));
    // The near entry starts 3000 s back and the far one 2147482900 s back; the near one must win.
    f.playback.OnShuttle(-10);
    EXPECT_EQ(f.playback.selectedRecording(), 1);
    f.playback.OnShuttle(-10);  // 2147479900 s back: too far
    // A move that finds nothing within reach clears the selection instead of keeping entry 1.
    EXPECT_EQ(f.playback.selectedRecording(), -1);
}

// The picker takes local clock values and compares them with the current time. The smallest field
// that changed sets the least zoom level: a minute needs 6, a second needs 9. A finer level
// already in use is kept.
TEST(TimeNavigator, PickerAndZoomRules) {
    ZoneScope zone("America/Los_Angeles");
    Fixture f;
    const int64_t t = Utc(2024, 6, 12, 19, 34, 56);  // 12:34:56 PDT
    f.playback.SetTime(At(t));
    f.playback.SetZoom(4);
    f.playback.OnDateTimeChanged(12, 35, 56);  // a new minute: level 6
    EXPECT_EQ(f.playback.zoomLevel(), 6);
    EXPECT_EQ(f.playback.current(), At(t + 60));
    f.playback.SetZoom(7);
    f.playback.OnDateTimeChanged(12, 36, 56);  // finer already
    EXPECT_EQ(f.playback.zoomLevel(), 7);
    f.playback.OnDateTimeChanged(12, 36, 57);  // a new second: the finest level
    EXPECT_EQ(f.playback.zoomLevel(), 9);
    EXPECT_TRUE(f.playback.IsMaxZoom());
    f.playback.ZoomIn();
    EXPECT_EQ(f.playback.zoomLevel(), 9);
    f.playback.SetZoom(0);
    EXPECT_TRUE(f.playback.IsMinZoom());
    f.playback.ZoomOut();
    EXPECT_EQ(f.playback.zoomLevel(), 0);
    // The wheel zooms in about the point: the time under it stays.
    const RulerScale before = f.playback.scale();
    // Taken before the wheel turns. Zooming about a point also moves the centre, so the check
    // below must use the new scale together with the new current time.
    const Timeval under = before.TimeAtPoint(f.playback.current(), 100);
    f.playback.OnRulerWheel(120, 100);
    EXPECT_EQ(f.playback.zoomLevel(), 1);
    EXPECT_EQ(f.playback.scale().PointOfTime(f.playback.current(), under), 100);
    f.playback.OnRulerWheel(-120, 100);
    EXPECT_EQ(f.playback.zoomLevel(), 0);
    // The jog: one step is one division of the level.
    f.playback.SetZoom(4);
    const Timeval c = f.playback.current();
    f.playback.OnJog(-3);
    // A division at level 4 is 600 s, so three steps back make 1800 s. The microseconds, which the
    // wheel may have left uneven, carry over unchanged.
    EXPECT_EQ(f.playback.current(), At(c.seconds - 1800, c.microseconds));
}

TEST(TimeNavigator, MarkersHoldTheSelectedInterval) {
    Fixture f;
    f.playback.SetTime(At(1700000000, 5));
    f.playback.SetZoom(4);
    // Turning the markers on starts the interval at the current time, microseconds included, and
    // makes it one division long at the present zoom.
    f.playback.SetMarkers(true);
    SelectedInterval i = f.playback.interval();
    EXPECT_TRUE(i.on);
    EXPECT_EQ(i.start, At(1700000000, 5));
    EXPECT_EQ(i.end, At(1700000000 + 600, 5));  // 60 s a tick, 10 ticks a division
    // Given back to front on purpose: the interval is stored with the earlier time first.
    f.playback.SetInterval(At(1700000900), At(1700000100));
    i = f.playback.interval();
    EXPECT_EQ(i.start, At(1700000100));
    EXPECT_EQ(i.end, At(1700000900));
    f.playback.SetMarkers(false);
    EXPECT_FALSE(f.playback.interval().on);
}

TEST(TimeNavigator, ChosenDayGoesToItsFirstRecording) {
    ZoneScope zone("America/Los_Angeles");
    Fixture f;
    // The list is not in time order, so the earliest start within the day has to be searched for.
    // The first event runs from 23:50 on 11 June to 00:10 on the 12th; it began the day before and
    // is passed over for the one at 09:00 PDT.
    f.Build({Event(1, At(Utc(2024, 6, 12, 6, 50, 0)), At(Utc(2024, 6, 12, 7, 10, 0)), 1),  // across midnight
             Event(1, At(Utc(2024, 6, 12, 20, 0, 0)), At(Utc(2024, 6, 12, 20, 5, 0)), 2),
             Event(1, At(Utc(2024, 6, 12, 16, 0, 0)), At(Utc(2024, 6, 12, 16, 5, 0)), 3)});
    f.playback.SetTime(At(Utc(2024, 6, 1, 22, 15, 0)));  // 1 June 15:15 PDT
    f.playback.JumpToSelectedDay(2024, 6, 12);
    EXPECT_EQ(f.playback.current(), At(Utc(2024, 6, 12, 16, 0, 0)));
    EXPECT_EQ(f.playback.zoomLevel(), 0);
    // A day without one keeps the time of day.
    f.playback.JumpToSelectedDay(2024, 6, 20);
    // The time of day kept is 09:00 PDT, where the previous jump landed, not the 15:15 set at the
    // start.
    EXPECT_EQ(f.playback.current(), At(Utc(2024, 6, 20, 16, 0, 0)));
}

TEST(TimeNavigator, TextsOfItems) {
    Fixture f;
    const int64_t t = 1700000000;
    auto d = DisplayWithSchedule(
        {Entry(t, t + 60, 30.7f, 0x01), Entry(t, t + 60, 5, 0x15), Entry(t, t + 60, 1e30f, 0x24)});
    f.record.LoadSchedule(d.get());
    EXPECT_EQ(f.record.ScheduleText(-1), "");
    std::vector<std::string> texts;
    // Texts are numbered by item, not by entry. Sorted by rate, the daily 5 fps entry fills 0 and
    // 1, the single one 2 and the weekly one 3 and 4.
    for (int i = 0; i < 5; ++i) texts.push_back(f.record.ScheduleText(i));
    EXPECT_EQ(texts[0], "Rec Motion Daily at 5 fps");
    // The fraction is cut, not rounded, so 30.7 reads 30. Without motion the word is left empty
    // and two spaces remain. The 1e30 rate below is held at 1000000, since it would not fit an
    // int.
    EXPECT_EQ(texts[2], "Rec  Once at 30 fps");
    EXPECT_EQ(texts[3], "Rec Motion Weekly at 1000000 fps");
    CalendarTime c;
    c.year = 2004;
    c.month = 3;
    c.day = 7;
    c.dayOfWeek = 0;
    c.hour = 9;
    c.minute = 5;
    c.second = 3;
    EXPECT_EQ(CTimeNavigator::DateText(c), "Sunday March 7, 2004  09:05:03");
    f.Build({Event(1, At(t), At(t + 1), 42)});
    EXPECT_EQ(f.playback.RecordingName(0), "VID00000042");
    // The record navigator was given no recordings, so index 0 is out of range and yields an empty
    // name. The two navigators share the lock but not their lists.
    EXPECT_EQ(f.record.RecordingName(0), "");
}

TEST(TimeNavigator, MarkViewedRewritesOnlyTheMatchingRecords) {
    ScratchDir dir;
    Fixture f;
    const int64_t t = 1700000000;
    std::vector<RecordedFileEntry> events = {Event(1, At(t), At(t + 10), 1),
                                             Event(4, At(t + 2), At(t + 4), 2),
                                             Event(1, At(t + 100), At(t + 110), 3)};
    RecordingListSource s;
    s.name = "__cd__";
    s.channel = 3;  // the camera chosen in the channel list
    s.localList = &events;
    // Asks the build to write the events to disk as well. The file is named by server name and
    // channel, here "__cd__3", and MarkViewed later changes it in place.
    s.rewrite = true;
    const RecordingCounts counts = f.playback.BuildRecordingList(s);
    // The counts take in the two recordings and leave out the motion event.
    EXPECT_EQ(counts.newCount, 2);
    EXPECT_EQ(counts.unviewed, 2);
    const std::string path = "keyEventFiles/__cd__3";
    std::string bytes = nwtest::ReadFileBytes(path);
    // Each event is a fixed record of 44 bytes, the motion event included, so record r starts at r
    // * 44.
    ASSERT_EQ(bytes.size(), 3u * 44);
    // The reserved bytes of each record carry marks that must survive.
    for (size_t r = 0; r < 3; ++r) bytes[r * 44 + 42] = static_cast<char>(0x5A + r);
    nwtest::WriteFileBytes(path, bytes);
    ASSERT_TRUE(f.playback.MarkViewed(1));  // the recording at t + 100
    const std::string after = nwtest::ReadFileBytes(path);
    ASSERT_EQ(after.size(), bytes.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // Item 1 stands for event 2, so the flags byte to change is at offset 40 of the third
        // record. Using the item number as the record number would mark the motion event instead.
        if (i == 2 * 44 + 40) {
            // Sets 0x04 and clears 0x08, leaving the other bits as they were: 0x00 becomes 0x04,
            // and 0x08 would too.
            EXPECT_EQ(static_cast<uint8_t>(after[i]), (static_cast<uint8_t>(bytes[i]) & ~0x08) | 0x04);
        } else {
            EXPECT_EQ(after[i], bytes[i]) << i;
        }
    }
    EXPECT_EQ(f.playback.recordings()[1].code, kBarRecordingViewed);
    EXPECT_EQ(nwtest::ReadFileBytes("keyEventFiles/__cd__0"), "");
    // A server name that would leave the folder keeps no copy.
    s.name = "../escape";
    f.playback.BuildRecordingList(s);
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape3"));
    EXPECT_TRUE(f.playback.MarkViewed(0));
}

TEST(TimeNavigator, ListsFromANetworkDisplay) {
    ScratchDir dir;
    Fixture f;
    const int64_t t = 1700000000;
    CameraDisplay d;
    d.channel = 2;
    d.keyEventLists[2] = std::make_shared<std::vector<RecordedFileEntry>>(
        std::vector<RecordedFileEntry>{Event(1, At(t), At(t + 10), 1), Event(1, At(t + 20), At(t + 30), 2),
                                       Event(1, At(t + 40), At(t + 50), 3)});
    d.keyEventCounts[2] = 2;  // the count bounds what is read
    // With no localList set, the events come from the display's list for its own channel, 2, and
    // that channel also ends the file name.
    RecordingListSource s;
    s.name = "yard";
    s.display = &d;
    s.rewrite = true;
    f.playback.BuildRecordingList(s);
    EXPECT_EQ(f.playback.recordings().size(), 2u);
    EXPECT_EQ(f.playback.display(), &d);
    EXPECT_EQ(nwtest::ReadFileBytes("keyEventFiles/yard2").size(), 2u * 44);
    d.keyEventCounts[2] = 1000;  // more than the list holds
    f.playback.BuildRecordingList(s);
    // The smaller of the count and the list's size is used, so a count of 1000 still reads just
    // three.
    EXPECT_EQ(f.playback.recordings().size(), 3u);
    // The display is declared after the fixture and so is destroyed before it; the navigator must
    // let go of the pointer first. The bars already built do not depend on the display and stay.
    f.playback.DisplayEnded(&d);
    EXPECT_EQ(f.playback.display(), nullptr);
    EXPECT_EQ(f.playback.recordings().size(), 3u);
}

TEST(TimeNavigator, SetTimeGivesWayToAHeldLock) {
    Fixture f;
    f.playback.SetTime(At(1000));
    // The two flags make the order certain: held is set only once the lock is taken, and the
    // holder keeps it until release is set.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        f.lock.Lock();
        held = true;
        while (!release) std::this_thread::yield();
        f.lock.Unlock();
    });
    while (!held) std::this_thread::yield();
    // A false result means the time was not changed. The snapshot below gives way in the same
    // manner, so the caller has to try again later.
    EXPECT_FALSE(f.playback.SetTime(At(2000)));
    RulerPicture p;
    EXPECT_FALSE(f.playback.RulerSnapshot(p));
    // Must come before join, or the holder would spin forever and the join would never return.
    release = true;
    holder.join();
    EXPECT_TRUE(f.playback.SetTime(At(2000)));
    EXPECT_EQ(f.playback.current(), At(2000));
    EXPECT_TRUE(f.playback.RulerSnapshot(p));
    EXPECT_EQ(p.centre, At(2000));
}

TEST(TimeNavigator, ListsChangeOnOneThreadWhileAnotherDraws) {
    Fixture f;
    const int64_t t = 1700000000;
    std::vector<RecordedFileEntry> events;
    // Ten-second recordings with ten-second gaps never touch, so none are joined and a finished
    // list has exactly as many bars as events.
    for (int i = 0; i < 200; ++i) events.push_back(Event(1, At(t + i * 20), At(t + i * 20 + 10), i));
    std::atomic<bool> stop{false};
    std::thread session([&] {
        RecordingListSource s;
        s.localList = &events;
        for (int i = 0; i < 200; ++i) {
            f.playback.BuildRecordingList(s);
            f.playback.SetTime(At(t + i));
        }
        stop = true;
    });
    size_t drawn = 0;
    while (!stop) {
        RulerPicture p;
        if (f.playback.RulerSnapshot(p)) {
            // A snapshot may come before the first build and be empty; after that it must hold the
            // full list. Any other size would mean a list was seen half replaced.
            EXPECT_TRUE(p.recordings.empty() || p.recordings.size() == events.size());
            ++drawn;
        }
        // Ten units at once make each call try a move, so this thread changes the time and
        // selection while the other rebuilds the list they refer to.
        f.playback.OnShuttle(10);
    }
    session.join();
    EXPECT_EQ(f.playback.recordings().size(), events.size());
    (void)drawn;
}

}  // namespace
}  // namespace nw
