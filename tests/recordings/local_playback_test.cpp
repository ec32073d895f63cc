#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "playback_fixtures.h"
#include "recordings/channel_recorder.h"
#include "recordings/movie_reader.h"

namespace nw {
namespace {

using nwtest::FakePlaybackClock;

const Timeval kT0{1700000000, 0};

Timeval At(int64_t micros) {
    Timeval t;
    AddMicroseconds(t, kT0, micros);
    return t;
}

std::string Text(const PlaybackFrame &f) { return std::string(f.image.begin(), f.image.end()); }

std::string Image(int i) {
    return "picture " + std::to_string(i) + std::string(40, static_cast<char>('a' + i % 26));
}

std::vector<std::string> PlayAll(ReaderPtr r, FakePlaybackClock &clock) {
    std::atomic<bool> abort{false};
    std::vector<std::string> seen;
    PlaybackFrame f;
    while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, {clock, abort})) && seen.size() < 1000)
        seen.push_back(Text(f));
    return seen;
}

TEST(JpegRecording, RecordedFramesPlayBackForwardAndBackwardAcrossSplits) {
    nwtest::ScratchDir dir;
    UtcCalendar calendar;
    Timeval now = kT0;
    {
        ChannelRecorder rec(0, 4000005, nullptr, calendar, [&] { return now; });
        rec.SetMaxFileSize(400);
        ASSERT_TRUE(rec.StartInstantRecording(now));
        for (int i = 0; i < 30; ++i) {
            now = At(i * 100000);
            std::string image = Image(i);
            ASSERT_TRUE(rec.RecordFrame(reinterpret_cast<const uint8_t *>(image.data()),
                                        static_cast<int32_t>(image.size()), now, nullptr, 0)
                            .written);
        }
        rec.StopInstantRecording(now);
    }
    ASSERT_TRUE(std::filesystem::exists("video0/00000004.jmv"));
    std::vector<std::string> forward, backward;
    // The first frame of a recording holds its start and is not shown.
    for (int i = 1; i < 30; ++i) forward.push_back(Image(i));
    backward.assign(forward.rbegin(), forward.rend());

    FakePlaybackClock clock;
    clock.now = At(60000000);
    const PlaybackSource source = PlaybackSource::Local();
    EXPECT_EQ(PlayAll(JumpToTime(nullptr, source, 0, kT0, clock.Now(), 1.0f), clock), forward);
    ReaderPtr r = JumpToTime(nullptr, source, 0, At(2850000), clock.Now(), 1.0f);
    ASSERT_TRUE(r);
    SetPlaybackSpeed(*r, clock.Now(), -4.0f);
    // At four times the speed backwards every fourth frame or so is shown.
    std::vector<std::string> fast = PlayAll(std::move(r), clock);
    ASSERT_GE(fast.size(), 7u);
    EXPECT_EQ(fast.front(), Image(29));
    for (size_t i = 1; i < fast.size(); ++i) {
        auto a = std::find(backward.begin(), backward.end(), fast[i - 1]);
        auto b = std::find(backward.begin(), backward.end(), fast[i]);
        EXPECT_LT(a, b) << fast[i];
    }
}

// The folder of a recording set, listed with every file's bytes.
std::map<std::string, std::string> Snapshot(const std::string &folder) {
    std::map<std::string, std::string> out;
    for (const auto &e : std::filesystem::recursive_directory_iterator(folder))
        out[e.path().string()] = e.is_regular_file() ? nwtest::ReadFileBytes(e.path().string()) : "/";
    return out;
}

TEST(RecordingSet, PlaysInPlaceWithTheZoneFoldedInAndChangesNothing) {
    nwtest::ScratchDir dir;
    // Recorded at 60 minutes east (we are at UTC): the set's times shift by
    // the zone difference of an hour; its offsets file moves this movie 10 s
    // later as well.
    nwtest::WriteHandMovie("set/video0/00000007", 4002004, nwtest::TenthFrames(kT0, 10, "S"));
    nwtest::WriteFileBytes("set/timeLabels0.dat", nwtest::HandKeyEvents({{7, kT0, At(900000)}}));
    nwtest::Hand offsets;
    offsets.i32(kT0.seconds).i32(0).i32(10).i32(0).i32(0);
    nwtest::WriteFileBytes("set/timeOffsets0.dat", offsets.str());
    nwtest::WriteFileBytes("set/minuteswest", "-60");
    // A movie whose index is torn and one without a trailer stay as they are.
    nwtest::WriteFileBytes("set/video0/00000009.seek", std::string(9, '\x02'));
    nwtest::WriteFileBytes("set/video0/00000009.jmv", "not closed");
    const auto before = Snapshot("set");

    PlaybackSource source = PlaybackSource::RecordingSet("set", 0);
    EXPECT_EQ(source.zoneShiftSeconds, 3600);
    FakePlaybackClock clock;
    // Key events are shifted by the zone, movie times by the zone and offset.
    const Timeval local = At(3600 * int64_t{1000000} + 250000);
    ReaderPtr r = JumpToTime(nullptr, source, 0, local, clock.Now(), 1.0f);
    ASSERT_TRUE(r);
    std::atomic<bool> abort{false};
    PlaybackFrame f;
    r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, {clock, abort});
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "S#1");
    EXPECT_EQ(r->current, At((3600 + 10) * int64_t{1000000} + 100000));
    std::vector<std::string> rest = PlayAll(std::move(r), clock);
    EXPECT_EQ(rest.size(), 8u);
    EXPECT_FALSE(OpenMovie("set/video0/00000009", 0, source));

    EXPECT_EQ(Snapshot("set"), before);
    // Nothing was written next to the set either.
    size_t entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename() != "set";
    EXPECT_EQ(entries, 0u);
}

TEST(RecordingSet, ZoneShiftFoldsIntoTheOffsetWithItsSign) {
    struct Case {
        Timeval offset;
        int direction;
        int32_t zone;
        Timeval want;
        int wantDirection;
    } cases[] = {
        {{10, 0}, 0, 3600, {3610, 0}, 0},             // adding, zone ahead
        {{10, 0}, 1, 3600, {3590, 0}, 0},             // subtracting less than the zone: turns
        {{4000, 0}, 1, 3600, {400, 0}, 1},            // subtracting more than the zone
        {{10, 250000}, 0, -3600, {3589, 750000}, 1},  // adding less than a negative zone: turns
        {{3700, 0}, 0, -3600, {100, 0}, 0},
        {{0, 0}, 0, 0, {0, 0}, 0},
    };
    for (const Case &c : cases) {
        TimeOffsetEntry e;
        e.offset = c.offset;
        e.direction = c.direction;
        TimeOffsetEntry out = FoldZoneShift(e, c.zone);
        EXPECT_EQ(out.offset, c.want) << c.offset.seconds << " " << c.zone;
        EXPECT_EQ(out.subtract(), c.wantDirection != 0) << c.offset.seconds << " " << c.zone;
    }
}

}  // namespace
}  // namespace nw
