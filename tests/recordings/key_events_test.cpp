/*
 * Tests the key event list of a channel: reading and writing its 44-byte entries, the rules for
 * appending a start or stop, deleting recordings with their files, and merging a received list
 * into a stored copy. Files are built by hand and compared byte for byte, so reader and writer
 * cannot share a mistake unnoticed. KeyEventState carries the next recording and motion numbers
 * and the trailer events from one append to the next, so the order of the appends in a test
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "hand_bytes.h"
#include "recording_fakes.h"
#include "recordings/key_events.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using nwtest::Hand;

constexpr Timeval kNow{1700000000, 0};

// Counts backwards from kNow: a larger argument is an earlier time, and At(-1) lies one second in
// the future.
Timeval At(int32_t secondsBeforeNow) { return Timeval{kNow.seconds - secondsBeforeNow, 0}; }

// A 44-byte entry as it lies in a file.
Hand &HandEntry(Hand &h, const std::string &name, int32_t s, int32_t e, int32_t number, int flags, int type) {
    // The name is padded to 20 bytes and may not be longer, since the unsigned subtraction would
    // wrap to a huge count. The sum 20 + 16 + 4 + 1 + 1 + 2 gives the 44.
    h.text(name).zeros(20 - name.size());
    return h.i32(s).i32(0).i32(e).i32(0).i32(number).u8(flags).u8(type).zeros(2);
}

TEST(KeyEvents, HandMadeIndexFileIsReadAndRewrittenByteForByte) {
    nwtest::ScratchDir dir;
    Hand h;
    HandEntry(h, "00000007", 1000, 2000, 7, 0, 1);
    HandEntry(h, "00000003", 1100, 1200, 3, 0, 4);
    // An end of 0 means the entry is open, and 0x84 is the second kind of motion.
    HandEntry(h, "00000009", 1300, 0, 9, 0, 0x84);
    // The four extra bytes are no whole entry; the reader has to ignore them, and they are absent
    // from the serialized list below.
    nwtest::WriteFileBytes("timeLabels2.dat", h.str() + "torn");
    KeyEventState rec;
    rec.channel = 2;
    KeyEventList list = LoadKeyEvents(&rec, 2);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].name, "00000007");
    EXPECT_EQ(list[0].end, (Timeval{2000, 0}));
    EXPECT_EQ(list[2].type, kEntrySecondMotion);
    // The 9 comes from the second-motion entry, so both motion kinds share one sequence, while
    // recording 7 has no part in it.
    EXPECT_EQ(rec.nextMotionNumber, 10);  // one more than the highest motion number
    EXPECT_EQ(SerializeKeyEvents(list), Hand().raw(h.str()).vec());

    // A recording set's times move into local time; open ends stay open.
    list = ReadKeyEventFile(nullptr, "timeLabels2.dat", -3600);
    EXPECT_EQ(list[2].start.seconds, 1300 - 3600);
    EXPECT_EQ(list[2].end.seconds, 0);
    // 480 - 300 is 180 minutes; with the flag set, an hour less is expected.
    EXPECT_EQ(RecordingSetShiftSeconds(480, true, 300), 120 * 60);

    // A channel without an index file gives an empty list, not an error.
    EXPECT_TRUE(LoadKeyEvents(nullptr, 5).empty());
}

// Times at the ends of the 32-bit range shifted by a zone, and numbers at its
// top, stay in range instead of wrapping.
TEST(KeyEvents, ShiftsAndNumbersAtTheLimitsOfTheirRangeSaturate) {
    nwtest::ScratchDir dir;
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    Hand h;
    HandEntry(h, "00000001", kMax - 10, kMax - 5, 1, 0, 1);
    HandEntry(h, "00000002", kMin + 10, kMin + 20, kMax, 0, 4);
    nwtest::WriteFileBytes("timeLabels0.dat", h.str());
    struct Case {
        int32_t shift;
        int32_t start0, end0, start1, end1;
    };
    // A shift of 3600 pushes kMax - 10 over the top, so it stops at kMax, while kMin + 10 moves
    // freely. With -3600 the roles swap. In the last row kMin + 10 + kMax is 9, because kMin +
    // kMax is -1.
    const Case cases[] = {
        {3600, kMax, kMax, kMin + 3610, kMin + 3620},
        {-3600, kMax - 3610, kMax - 3605, kMin, kMin},
        {kMax, kMax, kMax, 9, 19},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shift);
        KeyEventState rec;
        KeyEventList list = ReadKeyEventFile(&rec, "timeLabels0.dat", c.shift);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].start.seconds, c.start0);
        EXPECT_EQ(list[0].end.seconds, c.end0);
        EXPECT_EQ(list[1].start.seconds, c.start1);
        EXPECT_EQ(list[1].end.seconds, c.end1);
        EXPECT_EQ(rec.nextMotionNumber, kMax);  // the highest motion number has no successor
    }

    // With both counters at the top, an append still succeeds and uses kMax, but the counter stays
    // where it is instead of turning negative.
    KeyEventState rec;
    rec.nextRecordingNumber = kMax;
    rec.nextMotionNumber = kMax;
    KeyEventList list;
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(20), kActionStartRecording, kNow));
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(10), kActionMotionStarted, kNow));
    EXPECT_EQ(list[0].fileNumber, kMax);
    EXPECT_EQ(list[1].fileNumber, kMax);
    EXPECT_EQ(rec.nextRecordingNumber, kMax);
    EXPECT_EQ(rec.nextMotionNumber, kMax);
}

TEST(KeyEvents, AppendRulesKeepTheListConsistent) {
    KeyEventState rec;
    // Recordings are numbered from here and motions from their own counter, which starts at 0; the
    // file numbers checked at the end show the two are separate.
    rec.nextRecordingNumber = 40;
    KeyEventList list;
    // stop with nothing open: refused
    EXPECT_FALSE(TimeLabelAppendKeyEvent(rec, list, At(500), kActionStopRecording, kNow));
    // a future time: refused
    EXPECT_FALSE(TimeLabelAppendKeyEvent(rec, list, At(-1), kActionStartRecording, kNow));
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(400), kActionStartRecording, kNow));
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(390), kActionSecondMotionStarted, kNow));
    // a motion stop closes only a plain motion entry
    EXPECT_FALSE(TimeLabelAppendKeyEvent(rec, list, At(385), kActionMotionStopped, kNow));
    // a motion start of either kind closes any open motion entry
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(380), kActionMotionStarted, kNow));
    // The open second-motion entry ends exactly where the plain one begins, so the two leave no
    // gap and do not overlap.
    EXPECT_EQ(list[1].end, At(380));
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(370), kActionMotionStopped, kNow));
    EXPECT_EQ(list[2].end, At(370));
    // Motion starts and stops leave the recording around them open.
    EXPECT_EQ(list[0].end.seconds, 0);
    EXPECT_FALSE(TimeLabelAppendKeyEvent(rec, list, At(360), kActionMotionStopped, kNow));
    // 3 is not an action the list knows, so it is refused like a stop with nothing to close.
    EXPECT_FALSE(TimeLabelAppendKeyEvent(rec, list, At(360), 3, kNow));
    // a new recording while one is open: the open one ends at the new time
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(300), kActionStartRecording, kNow));
    EXPECT_EQ(list[0].end, At(300));
    ASSERT_EQ(list.size(), 4u);
    // The first recording took 40, so the second gets 41 and the counter moves on to 42. The
    // refused calls used up no numbers.
    EXPECT_EQ(list[3].fileNumber, 40 + 1);
    EXPECT_STREQ(list[3].name, "00000041");
    EXPECT_EQ(rec.nextRecordingNumber, 42);
    EXPECT_EQ(list[1].fileNumber, 0);
    EXPECT_EQ(list[2].fileNumber, 1);
    // the trailer of the current movie holds the motion starts and stops
    ASSERT_EQ(rec.trailer.events.size(), 3u);
    EXPECT_EQ(rec.trailer.events[0], (TrailerEvent{kActionSecondMotionStarted, At(390)}));
    EXPECT_EQ(rec.trailer.events[2], (TrailerEvent{kActionMotionStopped, At(370)}));
    EXPECT_EQ(rec.trailer.flags, kTrailerMotionStarted | kTrailerMotionStopped);
}

TEST(KeyEvents, OlderOpenRecordingsCloseAtTheStartOfTheRecordingAfterThem) {
    KeyEventState rec;
    KeyEventList list = {MakeKeyEventEntry(1, At(900), kEntryRecording),
                         MakeKeyEventEntry(2, At(800), kEntryRecording)};
    // The second entry is already closed while the older first one is still open.
    list[1].end = At(700);
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(600), kActionStartRecording, kNow));
    // The older entry ends at the next recording's start, At(800), not at the new one's At(600),
    // which would overlap it. An end that is already set stays.
    EXPECT_EQ(list[0].end, At(800));
    EXPECT_EQ(list[1].end, At(700));
}

TEST(KeyEvents, AStepBackOfThirtySecondsPullsTheNewestEntryBackOneOfOneThirtyIsRefused) {
    KeyEventState rec;
    KeyEventList list;
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(200), kActionStartRecording, kNow));
    // The stop comes 30 seconds before the start, as after a clock set back. The start moves to
    // the same time, so the entry does not end before it begins.
    ASSERT_TRUE(TimeLabelAppendKeyEvent(rec, list, At(230), kActionStopRecording, kNow));
    EXPECT_EQ(list[0].start, At(230));
    EXPECT_EQ(list[0].end, At(230));
    // The newest entry now stands at At(230), so this is a step back of 130 seconds.
    EXPECT_FALSE(TimeLabelAppendKeyEvent(rec, list, At(360), kActionStartRecording, kNow));
    EXPECT_EQ(list.size(), 1u);
}

TEST(KeyEvents, RefusedAppendLeavesTheFileAloneAcceptedOneRewritesAndTells) {
    nwtest::ScratchDir dir;
    nwtest::CountingObserver observer;
    KeyEventState rec;
    rec.channel = 1;
    EXPECT_FALSE(AppendKeyEvent(rec, At(100), kActionStopRecording, kNow, &observer));
    // A refusal must not create an index file or notify the observer.
    EXPECT_FALSE(std::filesystem::exists("timeLabels1.dat"));
    EXPECT_EQ(observer.changes, 0);
    ASSERT_TRUE(AppendKeyEvent(rec, At(100), kActionStartRecording, kNow, &observer));
    ASSERT_TRUE(AppendKeyEvent(rec, At(50), kActionStopRecording, kNow, &observer));
    EXPECT_EQ(observer.changes, 2);
    Hand h;
    // One entry, not two: the stop fills in the end of the entry that the start wrote.
    HandEntry(h, "00000000", At(100).seconds, At(50).seconds, 0, 0, 1);
    EXPECT_EQ(nwtest::ReadFileBytes("timeLabels1.dat"), h.str());
}

void MakeMovieFiles(int channel, int number) {
    std::filesystem::create_directories("video" + std::to_string(channel));
    std::string p = MoviePath("video", channel, number);
    nwtest::WriteFileBytes(p + ".jmv", "j");
    nwtest::WriteFileBytes(p + ".seek", "s");
}

bool MovieExists(int channel, int number) {
    std::string p = MoviePath("video", channel, number);
    // True if either half is left, so a false result proves that both files are gone.
    return std::filesystem::exists(p + ".jmv") || std::filesystem::exists(p + ".seek");
}

TEST(KeyEvents, DeleteRecordingDropsItsEntryOverlapsAndFiles) {
    nwtest::ScratchDir dir;
    nwtest::CountingObserver observer;
    Hand h;
    HandEntry(h, "00000005", 100, 0, 5, 0, 1);  // open: never deleted
    HandEntry(h, "00000006", 200, 300, 6, 0, 1);
    HandEntry(h, "00000001", 250, 260, 1, 0, 4);  // inside 6
    HandEntry(h, "00000007", 300, 400, 7, 0, 1);  // touches 6 only at its end
    HandEntry(h, "00000008", 500, 600, 8, 0, 1);
    nwtest::WriteFileBytes("timeLabels0.dat", h.str());
    for (int n : {5, 6, 7, 8}) MakeMovieFiles(0, n);

    // With no path and a zero time, the flag asks for the first closed recording. Entry 5 is open
    // and is passed over, so 6 goes, along with the motion inside it.
    ASSERT_TRUE(DeleteRecording(0, nullptr, {}, true, &observer));
    KeyEventList list = LoadKeyEvents(nullptr, 0);
    ASSERT_EQ(list.size(), 3u);
    // Recording 7 starts at 300, the moment 6 ends; touching is not overlapping, so it stays.
    EXPECT_EQ(list[1].fileNumber, 7);
    EXPECT_FALSE(MovieExists(0, 6));
    EXPECT_TRUE(MovieExists(0, 5));

    std::string path = MoviePath("video", 0, 8);
    // Here the path picks the recording; the next call finds number 7 by its start time, 300.
    ASSERT_TRUE(DeleteRecording(0, &path, {}, false, &observer));
    EXPECT_FALSE(MovieExists(0, 8));
    ASSERT_TRUE(DeleteRecording(0, nullptr, {300, 0}, false, &observer));
    EXPECT_FALSE(MovieExists(0, 7));
    EXPECT_EQ(LoadKeyEvents(nullptr, 0).size(), 1u);
    EXPECT_EQ(observer.changes, 3);

    // No recording starts at this time and the flag is off, so nothing is deleted and the observer
    // is not told.
    EXPECT_FALSE(DeleteRecording(0, nullptr, {12345, 0}, false, &observer));
    EXPECT_EQ(observer.changes, 3);

    // A path that no closed recording entry names deletes nothing: not the
    // movie still being recorded, not a movie the index does not list.
    MakeMovieFiles(0, 9);
    for (int number : {5, 9}) {
        SCOPED_TRACE(number);
        const std::string other = MoviePath("video", 0, number);
        EXPECT_FALSE(DeleteRecording(0, &other, {12345, 0}, false, &observer));
        EXPECT_TRUE(MovieExists(0, number));
        EXPECT_EQ(LoadKeyEvents(nullptr, 0).size(), 1u);
    }
    EXPECT_EQ(observer.changes, 3);
}

TEST(KeyEvents, MergeCarriesViewerFlagsAndCountsNewAndUnviewed) {
    nwtest::ScratchDir dir;
    auto path = KeyEventCopyPath("dvr1", 3);
    ASSERT_TRUE(path);
    // The channel number is appended straight to the name: "dvr1" and 3 give "dvr13".
    EXPECT_EQ(*path, "keyEventFiles/dvr13");
    // Names with a slash and the empty name are refused, so a copy cannot land outside
    // keyEventFiles.
    EXPECT_FALSE(KeyEventCopyPath("../etc", 0));
    EXPECT_FALSE(KeyEventCopyPath("a/b", 0));
    EXPECT_FALSE(KeyEventCopyPath("", 0));

    std::filesystem::create_directory("keyEventFiles");
    Hand stored;
    HandEntry(stored, "00000001", 100, 200, 1, kEntryViewed | kEntryNew | kEntryNavMark, 1);
    HandEntry(stored, "00000009", 150, 160, 9, kEntryNew, 4);
    HandEntry(stored, "00000002", 300, 400, 2, 0, 1);
    nwtest::WriteFileBytes(*path, stored.str());

    KeyEventList list = {MakeKeyEventEntry(1, {100, 0}, kEntryRecording),
                         MakeKeyEventEntry(9, {150, 0}, kEntryMotion),
                         MakeKeyEventEntry(2, {300, 0}, kEntryRecording),
                         MakeKeyEventEntry(3, {400, 0}, kEntryRecording),  // continues 2
                         MakeKeyEventEntry(4, {700, 0}, kEntryRecording)};
    list[0].end = {200, 0};
    list[1].end = {160, 0};
    list[2].end = {400, 0};
    list[3].end = {450, 0};
    // Starting at -1 shows that the merge really sets both counts.
    int unviewed = -1, fresh = -1;
    ASSERT_TRUE(MergeKeyEvents(*path, list, unviewed, fresh, false));
    // The stored copy also has the new and navigation marks; only the viewed flag is carried over.
    EXPECT_EQ(list[0].viewerFlags, kEntryViewed);
    // Its own stored flag was just "new"; it counts as viewed because it lies at 150, inside
    // recording 1, which runs from 100 to 200.
    EXPECT_EQ(list[1].viewerFlags, kEntryViewed);  // behind a viewed recording
    EXPECT_EQ(list[2].viewerFlags, 0);
    EXPECT_EQ(list[3].viewerFlags, 0);  // continuation: as received
    // Starts at 700, well after 450 where the entry before it ends, and is not in the stored copy,
    // so it is new.
    EXPECT_EQ(list[4].viewerFlags, kEntryNew);
    EXPECT_EQ(fresh, 1);
    // Entries 2, 3 and 4 all lack the viewed flag, but 3 continues 2, so two are counted.
    EXPECT_EQ(unviewed, 2);
    // appended: only the entries beyond the three stored ones
    KeyEventList back = ReadKeyEventFile(nullptr, *path);
    ASSERT_EQ(back.size(), 5u);
    // Appending leaves the stored entries as they were, including the marks that the merged list
    // no longer has.
    EXPECT_EQ(back[0].viewerFlags, kEntryViewed | kEntryNew | kEntryNavMark);
    EXPECT_EQ(back[3].fileNumber, 3);
    EXPECT_EQ(back[4].fileNumber, 4);

    // rewriting stores the whole list as merged
    ASSERT_TRUE(MergeKeyEvents(*path, list, unviewed, fresh, true));
    back = ReadKeyEventFile(nullptr, *path);
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[0].viewerFlags, kEntryViewed);
}

}  // namespace
}  // namespace nw
