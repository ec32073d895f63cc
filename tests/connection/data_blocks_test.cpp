// The data blocks a DVR sends in the handshake and in frame messages, read
// from a socket pair.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "connection/key_event_wire.h"
#include "connection/login_list.h"
#include "connection/motion_wire.h"
#include "connection/schedule_wire.h"
#include "fake_dvr/wire_blocks.h"
#include "socket_pair.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::LE32;
using nwtest::SocketPair;

// The names flag is not detected from the data: sender and reader must agree on it, or the reader
// would lose its place in the stream.
TEST(KeyEventWire, WholeListWithAndWithoutNamesShiftsNonZeroSeconds) {
    for (bool names : {true, false}) {
        SocketPair p;
        p.write(nwtest::KeyEventListBlock(
            3, {{"rec", 1000, 5, 2000, 6, 42, 0x04, 1}, {"open", 3000, 0, 0, 0, 7, 0, 4}}, names, 12.5f));
        // A byte written after the block must still be there at the end, which shows that the
        // reader took exactly the block and no more. Other tests here use the same check.
        p.write({0xAB});  // the next field of the stream
        std::vector<RecordedFileEntry> list;
        uint8_t camera = 0;
        float disk = 0;
        ASSERT_TRUE(ReceiveKeyEvents(p.reader(), names, 100, list, camera, disk));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(camera, 3);
        EXPECT_FLOAT_EQ(disk, 12.5f);
        // The shift of 100 seconds applies to seconds only: 1000 becomes 1100 and 2000 becomes
        // 2100, while the microseconds 5 and 6 stay.
        EXPECT_EQ(list[0].start, (Timeval{1100, 5}));
        EXPECT_EQ(list[0].end, (Timeval{2100, 6}));
        EXPECT_EQ(list[1].end, (Timeval{0, 0}));  // still open: not shifted
        EXPECT_EQ(list[0].fileNumber, 42);
        EXPECT_EQ(list[0].viewerFlags, 0x04);
        EXPECT_EQ(list[1].type, 4);
        // When no names are sent, the name is made from the file number, padded with zeros to
        // eight digits.
        EXPECT_STREQ(list[0].name, names ? "rec" : "00000042");
        EXPECT_EQ(p.rest(), Bytes{0xAB});
    }
}

// The block lacks its last three bytes. The five old entries and the camera number 9 must stay, so
// the outputs may change only after a complete read.
TEST(KeyEventWire, ListCutShortFailsAndKeepsTheOldList) {
    SocketPair p;
    Bytes block = nwtest::KeyEventListBlock(0, {{"", 1, 0, 2, 0, 1, 0, 1}}, false, 0.0f);
    block.resize(block.size() - 3);
    p.write(block);
    // Closing the writer turns the missing bytes into an end of stream, so the read fails instead
    // of waiting for more.
    p.closeWriter();
    std::vector<RecordedFileEntry> list(5);
    uint8_t camera = 9;
    float disk = 0;
    EXPECT_FALSE(ReceiveKeyEvents(p.reader(), false, 0, list, camera, disk));
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(camera, 9);
}

// Positions 0 to 1 of 3 arrive first and leave the list incomplete, so the first call answers
// false. Position 2 then fills it, and the second call answers true.
TEST(KeyEventWire, RangesFillTheListUntilComplete) {
    SocketPair p;
    p.write(nwtest::KeyEventRangeBlock(0, 1, 3, 2, {{"", 10, 0, 20, 0, 1, 0, 1}, {"", 30, 0, 40, 0, 2, 0, 1}},
                                       false, 1.0f));
    p.write(nwtest::KeyEventRangeBlock(2, 2, 3, 2, {{"", 50, 0, 0, 0, 3, 0, 4}}, false, 2.0f));
    std::vector<RecordedFileEntry> list;
    KeyEventRange range;
    ASSERT_TRUE(ReceiveKeyEventRange(p.reader(), false, 0, range));
    EXPECT_EQ(range.camera, 2);
    EXPECT_FALSE(ApplyKeyEventRange(list, range));
    ASSERT_TRUE(ReceiveKeyEventRange(p.reader(), false, 0, range));
    EXPECT_TRUE(ApplyKeyEventRange(list, range));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].start.seconds, 30);
    EXPECT_EQ(list[2].fileNumber, 3);
    EXPECT_STREQ(list[2].name, "00000003");
    EXPECT_FLOAT_EQ(range.diskUsage, 2.0f);
}

// Entries are told apart by file number alone, so each row can state the held, arrived and
// expected lists as plain numbers.
TEST(KeyEventWire, RangesGrowTheListByWhatArrivedWithinItsRoom) {
    auto entry = [](int32_t number) {
        RecordedFileEntry e;
        e.fileNumber = number;
        return e;
    };
    auto numbers = [](const std::vector<RecordedFileEntry> &list) {
        std::vector<int32_t> n;
        for (const auto &e : list) n.push_back(e.fileNumber);
        return n;
    };
    struct Case {
        const char *what;
        std::vector<int32_t> held;
        int32_t first, last, total;
        std::vector<int32_t> arrived;
        size_t room;
        std::vector<int32_t> expected;
        bool complete;
    };
    // Positions count from 0. In the row sent again, positions 1 to 2 of {1, 2, 3} are
    // overwritten, giving {1, 8, 9}. In the gap row, position 3 arrives while one entry is held,
    // so storing it would leave 1 and 2 undefined, and nothing is stored. In the last row the new
    // total of 2 removes what lies beyond it.
    const Case cases[] = {
        {"a million announced, two sent", {}, 0, 1, 1000000, {1, 2}, 1000000, {1, 2}, false},
        {"continues at the end", {1, 2}, 2, 3, 4, {3, 4}, 1000000, {1, 2, 3, 4}, true},
        {"sent again over held entries", {1, 2, 3}, 1, 2, 3, {8, 9}, 1000000, {1, 8, 9}, true},
        {"a gap stores nothing", {1}, 3, 3, 4, {4}, 1000000, {1}, false},
        {"the room ends the list", {}, 0, 2, 3, {1, 2, 3}, 2, {1, 2}, false},
        {"no room", {}, 0, 0, 1, {1}, 0, {}, false},
        {"a smaller total cuts the list", {1, 2, 3, 4}, 0, 1, 2, {5, 6}, 1000000, {5, 6}, true},
    };
    for (const Case &c : cases) {
        std::vector<RecordedFileEntry> list;
        for (int32_t n : c.held) list.push_back(entry(n));
        KeyEventRange range;
        range.first = c.first;
        range.last = c.last;
        range.total = c.total;
        for (int32_t n : c.arrived) range.entries.push_back(entry(n));
        EXPECT_EQ(ApplyKeyEventRange(list, range, c.room), c.complete) << c.what;
        EXPECT_EQ(numbers(list), c.expected) << c.what;
        // The announced total must not decide how much memory is taken: a million announced with
        // two sent may reserve room for only a handful of entries.
        EXPECT_LE(list.capacity(), 8u) << c.what;
    }
}

TEST(KeyEventWire, ChangesAddNoEntryBeyondTheRoom) {
    std::vector<RecordedFileEntry> list(2);
    // Two entries are held and the room is 3, so file 7 is added and file 8 is left out.
    ApplyKeyEventChanges(list, {{1, 7, {100, 0}}, {1, 8, {200, 0}}}, 3);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].fileNumber, 7);
}

TEST(KeyEventWire, BadRangesFail) {
    struct Case {
        int32_t first, last, total;
        uint8_t camera;
    };
    // In order: a last position equal to the total, a negative first position, a negative total,
    // camera 17, and a first position after the last.
    for (Case c :
         {Case{0, 3, 3, 0}, Case{-1, 0, 3, 0}, Case{0, 0, -1, 0}, Case{0, 0, 1, 17}, Case{2, 0, 3, 0}}) {
        SocketPair p;
        p.write(nwtest::KeyEventRangeBlock(c.first, c.last, c.total, c.camera, {}, false, 0.0f));
        p.closeWriter();
        KeyEventRange range;
        EXPECT_FALSE(ReceiveKeyEventRange(p.reader(), false, 0, range)) << c.first << " " << c.last;
    }
    // An empty list is a complete empty range.
    SocketPair p;
    // Here the last position is one below the first, which is accepted because the total is 0.
    // Applying it removes the four entries held before.
    p.write(nwtest::KeyEventRangeBlock(0, -1, 0, 1, {}, false, 0.0f));
    KeyEventRange range;
    ASSERT_TRUE(ReceiveKeyEventRange(p.reader(), false, 0, range));
    std::vector<RecordedFileEntry> list(4);
    EXPECT_TRUE(ApplyKeyEventRange(list, range));
    EXPECT_TRUE(list.empty());
}

// With a shift of 60, file 6 is added with start 360 and file 1 is added after it. The change of
// type 8 then closes file 1 at 320 + 60 = 380 and leaves file 6 open. Type 64 deletes the old file
// 5, which moves file 6 to the front, and type 0x20 adds no entry.
TEST(KeyEventWire, ChangeListAppendsClosesAndDeletes) {
    std::vector<RecordedFileEntry> list(1);
    list[0].fileNumber = 5;
    list[0].start = {100, 0};
    list[0].end = {200, 0};
    SocketPair p;
    p.write(nwtest::KeyEventChangeBlock(
        4, 3.5f, {{1, 6, 300, 1}, {0x84, 1, 310, 0}, {8, 0, 320, 0}, {64, 5, 40, 0}, {0x20, 9, 1, 1}}));
    KeyEventChangeList changes;
    ASSERT_EQ(GetKeyEventsChange(p.reader(), 60, changes), ChangeListResult::Ok);
    EXPECT_EQ(changes.camera, 4);
    ApplyKeyEventChanges(list, changes.changes);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fileNumber, 6);
    EXPECT_EQ(list[0].start, (Timeval{360, 1}));
    EXPECT_EQ(list[0].end.seconds, 0);
    EXPECT_EQ(list[1].type, 0x84);
    EXPECT_EQ(list[1].end, (Timeval{380, 0}));
    EXPECT_STREQ(list[1].name, "00000001");
}

// Camera 20 is the highest number accepted. A higher one gets its own result value, so the caller
// can tell it from the other outcomes.
TEST(KeyEventWire, ChangeListForCameraAbove20IsRefused) {
    for (uint8_t camera : {20, 21}) {
        SocketPair p;
        p.write(nwtest::KeyEventChangeBlock(camera, 0.0f, {}));
        KeyEventChangeList changes;
        EXPECT_EQ(GetKeyEventsChange(p.reader(), 0, changes),
                  camera == 20 ? ChangeListResult::Ok : ChangeListResult::BadCamera);
    }
}

// Ten characters of a name are kept, so the long one ends at "operator-w". The shift gives 5000 -
// 60 = 4940, while a login time of 0 stays 0 instead of becoming -60.
TEST(LoginListWire, NamesAreCutToTenAndTimesShifted) {
    SocketPair p;
    p.write(nwtest::LoginListBlock({{"operator-with-long-name", 1, 5000, 2}, {"x", 3, 0, 4}}));
    p.write({0x5A});
    std::vector<LoginRecord> list;
    ASSERT_TRUE(ReceiveLoginList(p.reader(), -60, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].name, "operator-w");
    EXPECT_EQ(list[0].loginTime, 4940);
    EXPECT_EQ(list[0].a, 1);
    EXPECT_EQ(list[0].b, 2);
    EXPECT_EQ(list[1].loginTime, 0);
    EXPECT_EQ(p.rest(), Bytes{0x5A});
}

// The last two bytes are missing, so the read fails and the caller's list keeps its one old entry.
TEST(LoginListWire, ClosedInTheMiddleFails) {
    SocketPair p;
    Bytes b = nwtest::LoginListBlock({{"a", 1, 2, 3}});
    b.resize(b.size() - 2);
    p.write(b);
    p.closeWriter();
    std::vector<LoginRecord> list(1);
    EXPECT_FALSE(ReceiveLoginList(p.reader(), 0, list));
    EXPECT_EQ(list.size(), 1u);
}

// Receiving adds the 3600 seconds and sending takes them off again, so the bytes written back must
// equal those received. Zero seconds stay zero in both directions: the first entry's end remains
// {0, 2}.
TEST(ScheduleWire, ReceivesShiftsAndSendsBack) {
    SocketPair p;
    p.write(nwtest::ScheduleBlock({{1000, 1, 0, 2, 5.0f, 0x11}, {2000, 0, 3000, 0, 1.5f, 0x24}}));
    std::vector<RecordScheduleEntry> entries(kMaxScheduleEntries);
    int count = 0;
    ASSERT_TRUE(ReceiveRecordSchedule(p.reader(), entries.data(), count, 3600));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[0].start, (Timeval{4600, 1}));
    EXPECT_EQ(entries[0].end, (Timeval{0, 2}));
    EXPECT_FLOAT_EQ(entries[1].fps, 1.5f);
    EXPECT_EQ(entries[1].flags, 0x24);

    ASSERT_TRUE(SendRecordSchedule(p.writer(), entries.data(), count, 3600));
    // The block is a 4-byte count followed by 21 bytes for each entry, 46 bytes in all.
    EXPECT_EQ(p.readWritten(4 + 2 * 21),
              nwtest::ScheduleBlock({{1000, 1, 0, 2, 5.0f, 0x11}, {2000, 0, 3000, 0, 1.5f, 0x24}}));
}

// A count of 1001 fails and leaves the caller's 7 as it was, a negative count is read as an empty
// schedule, and exactly 1000 is still accepted.
TEST(ScheduleWire, CountLimits) {
    std::vector<RecordScheduleEntry> entries(kMaxScheduleEntries);
    {
        SocketPair p;
        p.write(LE32(1001));
        int count = 7;
        EXPECT_FALSE(ReceiveRecordSchedule(p.reader(), entries.data(), count, 0));
        EXPECT_EQ(count, 7);
    }
    {
        SocketPair p;
        p.write(LE32(-4));
        int count = 7;
        EXPECT_TRUE(ReceiveRecordSchedule(p.reader(), entries.data(), count, 0));
        EXPECT_EQ(count, 0);
    }
    {
        SocketPair p;
        std::vector<nwtest::FakeScheduleEntry> many(1000, {1, 0, 2, 0, 1.0f, 1});
        p.write(nwtest::ScheduleBlock(many));
        int count = 0;
        EXPECT_TRUE(ReceiveRecordSchedule(p.reader(), entries.data(), count, 0));
        EXPECT_EQ(count, 1000);
    }
}

// All 25 blobs are taken off the stream but only 20 are stored. Stopping after 20 would leave the
// other five to be read as the next field.
TEST(MotionWire, BlobsBeyondTwentyAreReadAndDropped) {
    std::vector<nwtest::FakeBlob> blobs;
    for (int i = 0; i < 25; ++i) blobs.push_back({i + 1, 10 * i, 20 * i, 1, 2, 3, static_cast<uint8_t>(i)});
    SocketPair p;
    p.write(nwtest::BlobBlock(blobs));
    p.write({0x77});
    std::array<MotionBlob, kMaxBlobsPerFrame> got{};
    got[0].reserved = 99;
    int count = 0;
    ASSERT_TRUE(ReceiveMotionBlobs(p.reader(), got, count));
    EXPECT_EQ(count, 20);
    // The preset 99 survives, so the reader fills in the single fields that are sent and does not
    // overwrite the whole record.
    EXPECT_EQ(got[0].reserved, 99);
    EXPECT_EQ(got[19].pixelCount, 20);
    EXPECT_EQ(got[19].sumY, 380);
    EXPECT_EQ(got[19].bottom, 19);
    EXPECT_EQ(p.rest(), Bytes{0x77});
}

TEST(MotionWire, RegionSetRoundTripAndSurplusRegions) {
    WireMotionRegionSet set;
    set.selected = 1;
    set.regions.push_back({40, 1, 200, {{1, 2, 3, 4}, {5, 6, 7, 8}}});
    set.regions.push_back({10, 0, 7, {{9, 9, 9, 9}}});
    SocketPair p;
    ASSERT_TRUE(WriteRegionSet(p.writer(), set));
    WireMotionRegionSet back;
    ASSERT_TRUE(ReadRegionSet(p.reader(), back));
    EXPECT_EQ(back, set);

    WireMotionRegionSet big;
    // The selected region 104 is among the five dropped beyond the first 100, so the selection
    // becomes -1 rather than an index past the end.
    big.selected = 104;
    for (int i = 0; i < 105; ++i) big.regions.push_back({i, 0, 1, {{i, i, 1, 1}}});
    SocketPair q;
    q.write(EncodeRegionSet(big));
    q.write({0x11});
    ASSERT_TRUE(ReadRegionSet(q.reader(), back));
    EXPECT_EQ(back.regions.size(), 100u);
    EXPECT_EQ(back.selected, -1);
    EXPECT_EQ(q.rest(), Bytes{0x11});

    SocketPair r;
    // A negative region count fails, and the 100 regions of the previous read stay in place.
    r.write(Cat({LE32(-1), LE32(0)}));
    EXPECT_FALSE(ReadRegionSet(r.reader(), back));
    EXPECT_EQ(back.regions.size(), 100u);
}

// The limit of 1000 rectangles applies to the whole set, not to each region: the first region uses
// 700, so the second keeps 300 of its 500, ending with y = 299.
TEST(MotionWire, RectanglesBeyondTheCapAreReadAndDroppedAndNegativeCountsFail) {
    WireMotionRegionSet many;
    many.selected = 1;
    many.regions.push_back({3, 0, 9, {}});
    many.regions.push_back({4, 0, 9, {}});
    for (int i = 0; i < 700; ++i) many.regions[0].rects.push_back({i, 0, 1, 1});
    for (int i = 0; i < 500; ++i) many.regions[1].rects.push_back({0, i, 1, 1});
    SocketPair p;
    p.write(EncodeRegionSet(many));
    p.write({0x22});
    WireMotionRegionSet back;
    ASSERT_TRUE(ReadRegionSet(p.reader(), back));
    ASSERT_EQ(back.regions.size(), 2u);
    EXPECT_EQ(back.regions[0].rects.size(), 700u);
    EXPECT_EQ(back.regions[1].rects.size(), 300u);
    EXPECT_EQ(back.regions[1].rects.back(), (WireMotionRect{0, 299, 1, 1}));
    // Both regions remain even though rectangles were dropped, so the selection is still valid and
    // is kept.
    EXPECT_EQ(back.selected, 1);
    EXPECT_EQ(p.rest(), Bytes{0x22});

    // One region announcing -5 rectangles: the read fails and keeps the old set.
    SocketPair q;
    q.write(Cat({LE32(1), LE32(0), LE32(-5), LE32(8), Bytes{0, 128}}));
    EXPECT_FALSE(ReadRegionSet(q.reader(), back));
    EXPECT_EQ(back.regions.size(), 2u);
}

}  // namespace
}  // namespace nw
