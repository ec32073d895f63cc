// What the POS search window keeps between searches, the request fields and
// the month marks.
#include "pos/pos_search_state.h"

#include <gtest/gtest.h>

#include "pos/pos_jump.h"
#include "pos_test_support.h"

namespace nw {
namespace {

PosSearchCriteria C(int kind, int device, int price, const std::string &text = "") {
    return PosSearchCriteria{kind, device, price, text};
}

TEST(PosCriteria, ChangeByKindDeviceAndTheFieldTheKindUses) {
    struct Case {
        std::optional<PosSearchCriteria> before;
        PosSearchCriteria now;
        bool changed;
    };
    const std::string long1 = std::string(127, 'a') + "X", long2 = std::string(127, 'a') + "Y";
    const Case cases[] = {
        {std::nullopt, C(0, 0, 0), true},
        {C(0, 0, 0), C(0, 0, 0), false},
        {C(0, 0, 0), C(1, 0, 0), true},
        {C(0, 0, 0), C(0, 1, 0), true},
        {C(0, 0, 0), C(0, 0, 2), true},   // price matters for "Price"
        {C(3, 0, 0), C(3, 0, 2), false},  // not for "Change"
        {C(3, 0, 0, "a"), C(3, 0, 0, "b"), false},
        {C(10, 0, 0, "a"), C(10, 0, 0, "b"), true},  // text matters for "Text"
        {C(10, 0, 1, "a"), C(10, 0, 2, "a"), false},
        {C(10, 0, 0, long1), C(10, 0, 0, long2), false},  // only 127 characters are sent
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CriteriaChanged(cases[i].before, cases[i].now), cases[i].changed) << i;
}

TEST(PosCriteria, AskForTheMonthMarksWhenTheCriteriaOrTheMonthChange) {
    PosSearchState s;
    EXPECT_EQ(BeginPosSearch(s, C(0, 0, 0), 2026, 12, 1), 1);
    EXPECT_EQ(BeginPosSearch(s, C(0, 0, 0), 2026, 12, 5), 0);
    EXPECT_EQ(BeginPosSearch(s, C(0, 0, 0), 2026, 11, 5), 1);
    EXPECT_EQ(BeginPosSearch(s, C(0, 1, 0), 2026, 11, 5), 1);
    EXPECT_EQ(s.searched.day, 5);
    s.previous.reset();  // the window shown again
    EXPECT_EQ(BeginPosSearch(s, C(0, 1, 0), 2026, 11, 5), 1);
}

TEST(PosRequests, PriceThresholdsAndKindMasks) {
    const float prices[] = {0.0f, 5.0f, 10.0f, 20.0f, 100.0f, 1000.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PosPriceThreshold(i), prices[i]);
    EXPECT_EQ(PosPriceThreshold(6), 0.0f);
    const int32_t masks[] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x2000000};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(PosKindMask(i), masks[i]) << i;
    // The criteria text is cut to 127 characters and a NUL.
    const auto bytes = EncodePosSearch(1, 0, C(10, 0, 0, std::string(200, 'z')));
    ASSERT_EQ(bytes.size(), 148u);
    EXPECT_EQ(bytes[8 + 126], 'z');
    EXPECT_EQ(bytes[8 + 127], 0);
}

TEST(PosMonthMarks, FallOnTheCellsFromTheWeekdayOfTheFirst) {
    // 1 August 2026 is a Saturday: day 1 is cell 6.
    const auto cells = PosMonthMarkCells(2026, 8, 0x80000001u);
    for (int k = 0; k < 42; ++k) EXPECT_EQ(cells[k], k == 6 || k == 6 + 31) << k;
    // 1 February 2026 is a Sunday.
    const auto feb = PosMonthMarkCells(2026, 2, 0x4u);
    EXPECT_TRUE(feb[2]);
    EXPECT_EQ(std::count(feb.begin(), feb.end(), true), 1);
}

TEST(PosDayStarts, AreLocalMidnight) {
    test::CalendarZone zone(0);
    EXPECT_EQ(PosDayStart(2023, 11, 14), 1699920000);
}

RecordedFileEntry Recording(int32_t start, int32_t end) {
    RecordedFileEntry e;
    e.start = {start, 0};
    e.end = {end, 0};
    e.type = kEntryRecording;
    return e;
}

TEST(PosJumps, FindTheRecordingThatStartedMoreThanFiveSecondsBefore) {
    PosJumpInput in;
    in.node.seconds = 1000;
    in.node.microseconds = 250;
    in.device = 2;
    in.numPos = 4;
    in.posCameras[8] = 5;  // device 2 -> camera 5
    in.recordings = {Recording(997, 2000)};
    EXPECT_EQ(FindPosJump(in), std::nullopt);  // started only 3 s before
    in.recordings.push_back(Recording(994, 1001));
    const auto jump = FindPosJump(in);
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->camera, 5);
    EXPECT_EQ(jump->posSource, 3);
    EXPECT_EQ(jump->seconds, 995);
    EXPECT_EQ(jump->microseconds, 250);
    // A device beyond the server's count still jumps, leaving the source.
    in.numPos = 2;
    ASSERT_TRUE(FindPosJump(in));
    EXPECT_EQ(FindPosJump(in)->posSource, 0);
    // A recording still open ends at the server's time.
    in.recordings = {Recording(900, 0)};
    in.serverNow = 1000;
    EXPECT_EQ(FindPosJump(in), std::nullopt);
    in.serverNow = 1001;
    EXPECT_TRUE(FindPosJump(in));
    // Motion entries are no recordings.
    in.recordings = {Recording(900, 2000)};
    in.recordings[0].type = kEntryMotion;
    EXPECT_EQ(FindPosJump(in), std::nullopt);
}

TEST(PosJumps, DevicesAndCamerasOutsideTheTablesFindNothing) {
    PosJumpInput in;
    in.node.seconds = 1000;
    in.recordings = {Recording(1, 5000)};
    for (int device : {-1, 16, 1000}) {
        in.device = device;
        EXPECT_EQ(FindPosJump(in), std::nullopt) << device;
    }
    in.device = 0;
    in.posCameras[0] = 20;  // camera 20 is beyond the 20 a display holds
    EXPECT_EQ(FindPosJump(in), std::nullopt);
    in.posCameras = {0xff, 0xff, 0xff, 0xff};  // -1
    EXPECT_EQ(FindPosJump(in), std::nullopt);
    in.posCameras = {};
    EXPECT_TRUE(FindPosJump(in));
}

}  // namespace
}  // namespace nw
