/*
 * Exercises playback of recorded movies through small files built byte by byte in a scratch
 * directory. A recording is a .jmv data file, a .seek index of its records and an entry in the
 * channel's timeLabels file, by which JumpToTime finds it. The reader moves into each play or step
 * call and comes back from it, and a null result means playback has ended. Time is a fake clock
 * that advances only when the code sleeps or a test pushes it, so waits are measured exactly and
 * cost no real time. Damage tests rewrite the files first and then check which frames still come
 * out.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "playback_fixtures.h"
#include "recordings/movie_reader.h"

namespace nw {
namespace {

using nwtest::FakePlaybackClock;
using nwtest::HandEntry;
using nwtest::HandFrame;
using nwtest::TenthFrames;
using nwtest::WriteHandMovie;

// Goes in as the first word of the .seek file, where the reader looks for the version of the
// movie's record form.
constexpr int32_t kJpegWord = 4002004;
const Timeval kT0{1700000000, 0};

// Negative offsets work too: At(-5000000) is five seconds before the first recording.
Timeval At(int64_t micros) {
    Timeval t;
    AddMicroseconds(t, kT0, micros);
    return t;
}

// The hand-made images are plain text, so a frame can be recognised by its name, such as "A#3".
std::string Text(const PlaybackFrame &f) { return std::string(f.image.begin(), f.image.end()); }

// Two adjacent recordings of channel 0, ten frames each, 100 ms apart:
// "A#0".."A#9" from kT0 and "B#0".."B#9" from kT0 + 1 s.
struct TwoMovies : ::testing::Test {
    // Declared first, so it is destroyed last, after the other members.
    nwtest::ScratchDir dir;
    FakePlaybackClock clock;
    std::atomic<bool> abort{false};
    PlaybackSource source = PlaybackSource::Local();

    // Also called again inside a test to restore both movies and the index after damage. The index
    // entries run 0 to 0.9 s and 1.0 to 1.9 s, so the 100 ms between them belongs to no recording.
    void SetUp() override {
        WriteHandMovie("video0/00000000", kJpegWord, TenthFrames(kT0, 10, "A"));
        WriteHandMovie("video0/00000001", kJpegWord, TenthFrames(At(1000000), 10, "B"));
        nwtest::WriteFileBytes("timeLabels0.dat",
                               nwtest::HandKeyEvents({{0, kT0, At(900000)}, {1, At(1000000), At(1900000)}}));
    }
    PlaybackPacing pacing() { return PlaybackPacing{clock, abort}; }

    // Plays until the reader ends; the frames' images and the clock at each.
    std::vector<std::string> PlayOut(ReaderPtr r, std::vector<int64_t> *times = nullptr) {
        // Ownership of the reader goes into each call and returns with the result; the null that
        // ends playback also ends the loop. The times count from 1700000000 s, which is both kT0
        // and the fake clock's starting value.
        std::vector<std::string> seen;
        PlaybackFrame f;
        while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, pacing()))) {
            seen.push_back(Text(f));
            if (times) times->push_back(DiffMicroseconds64(clock.Now(), Timeval{1700000000, 0}));
            // The two movies can show 18 frames at most in one pass, so passing 100 means playback
            // is going round in circles; the break turns a hang into a failed comparison.
            if (seen.size() > 100) break;
        }
        return seen;
    }
};

// Both ends are included, and the order follows the arguments: Names("B", 9, 1) counts down from
// "B#9" to "B#1", while equal ends give one name.
std::vector<std::string> Names(const std::string &tag, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        out.push_back(tag + "#" + std::to_string(i));
    return out;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The pace check compares times[0] to times[8], which are A#1 to A#9, so the change to the second
// movie is outside it.
TEST_F(TwoMovies, PlaysForwardAtWallClockPaceIntoTheNextRecording) {
    ReaderPtr r = JumpToTime(nullptr, source, 0, kT0, clock.Now(), 1.0f);
    ASSERT_TRUE(r);
    std::vector<int64_t> times;
    // The first entry of a movie holds its start and is never shown.
    EXPECT_EQ(PlayOut(std::move(r), &times), Join(Names("A", 1, 9), Names("B", 1, 9)));
    // 100 ms between frames inside a movie.
    for (size_t i = 1; i < 9; ++i) EXPECT_NEAR(times[i] - times[i - 1], 100000, 1000) << i;
}

// 1.85 s lies between B#8 and B#9, and backward play starts with B#9. B#0 and A#0 are passed over
// in this direction as well.
TEST_F(TwoMovies, PlaysBackwardIntoThePreviousRecording) {
    ReaderPtr r = JumpToTime(nullptr, source, 0, At(1850000), clock.Now(), 1.0f);
    ASSERT_TRUE(r);
    SetPlaybackSpeed(*r, clock.Now(), -1.0f);
    EXPECT_EQ(PlayOut(std::move(r)), Join(Names("B", 9, 1), Names("A", 9, 1)));
}

// The steps build on each other: each expected frame follows from the position and clock the
// previous call left behind.
TEST_F(TwoMovies, SpeedSkipsFramesAndShortensTheWait) {
    ReaderPtr r = JumpToTime(nullptr, source, 0, kT0, clock.Now(), 1.0f);
    SetPlaybackSpeed(*r, clock.Now(), 2.0f);
    PlaybackFrame f;
    r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, pacing());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "A#1");
    const Timeval before = clock.Now();
    r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, pacing());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "A#2");
    // A#1 and A#2 are 100 ms apart in the movie, which at speed 2 takes 50 ms of clock time. The
    // tolerance leaves room for the fake clock, which moves 100 µs even for a sleep of zero.
    EXPECT_NEAR(DiffMicroseconds64(clock.Now(), before), 50000, 1000);
    // Late by 250 ms of wall time at speed 2: half a second of movie passed.
    clock.Advance(250000);
    // A#2 stands at 0.2 s; adding 250 ms times 2 gives 0.7 s, the time of A#7, so A#3 to A#6 are
    // dropped.
    r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, pacing());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "A#7");
    // Speed 0 is the pane's pause; asked for anyway, the next frame comes at once.
    SetPlaybackSpeed(*r, clock.Now(), 0.0f);
    // Strict equality works here because the fake clock adds at least 100 µs to slept for every
    // sleep, even one of zero length, so a single call would show.
    const int64_t slept = clock.slept;
    r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, pacing());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "A#8");
    EXPECT_EQ(clock.slept, slept);
}

// 0.85 s lies between A#8 and A#9, so the first step forward gives A#9. The step back from B#1
// goes straight to A#9, because B#0 only holds the start of its movie.
TEST_F(TwoMovies, StepsCrossIntoTheNeighbouringRecordings) {
    ReaderPtr r = JumpToTime(nullptr, source, 0, At(850000), clock.Now(), 1.0f);
    PlaybackFrame f;
    r = StepForward(std::move(r), f, clock.Now());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "A#9");
    r = StepForward(std::move(r), f, clock.Now());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "B#1");
    r = StepBackward(std::move(r), f, clock.Now());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "A#9");
    r = StepBackward(std::move(r), f, clock.Now());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "A#8");
}

// Each record of the two movies is 16 bytes: 12 of header, "A#n", the blob count.
constexpr int kRecordBytes = 16;

// Callers cut 8 bytes into a record, inside its 12-byte header and just before the size field, so
// the records before it stay whole while the index still lists the cut one.
void CutMovieData(const char *path, int64_t bytes) {
    std::filesystem::resize_file(path, static_cast<uintmax_t>(bytes));
}

// The size field fills bytes 8 to 11 of a record, and byte 11 is its highest. With 0x7f there, the
// size 3 becomes 0x7f000003: still positive, but far larger than the file.
void SetRecordSize(const char *path, int record, uint8_t highByte) {
    std::string jmv = nwtest::ReadFileBytes(path);
    jmv[static_cast<size_t>(record * kRecordBytes + 11)] = static_cast<char>(highByte);
    nwtest::WriteFileBytes(path, jmv);
}

// A damaged record (a movie cut short by a crash, a broken size field, an
// unknown version word) ends its own movie; playback, in either direction
// and by steps, goes on with the neighbouring recording of the index.
TEST_F(TwoMovies, ADamagedRecordEndsOnlyItsOwnMovie) {
    // The damage functions are captureless lambdas, which convert to plain function pointers, so
    // they can reach the files only by path.
    struct Case {
        const char *name;
        void (*damage)();
        float speed;
        Timeval from;
        std::vector<std::string> shown;
    };
    // Intact records behind the damage are lost too, seen in the direction of play: a cut in
    // record 5 leaves A#1 to A#4, and backward play that meets broken record 4 shows B#9 to B#5
    // and then A#9, without B#3 to B#1.
    const Case cases[] = {
        {"first movie cut inside record 5", [] { CutMovieData("video0/00000000.jmv", 5 * kRecordBytes + 8); },
         1.0f, kT0, Join(Names("A", 1, 4), Names("B", 1, 9))},
        {"first movie's first played record broken", [] { SetRecordSize("video0/00000000.jmv", 1, 0x7f); },
         1.0f, kT0, Names("B", 1, 9)},
        {"first movie of an unknown version",
         [] {
             // Only the version word at the front of the index changes; the entries after it stay
             // as they were.
             std::string seek = nwtest::ReadFileBytes("video0/00000000.seek");
             seek[0] = 1, seek[1] = seek[2] = seek[3] = 0;
             nwtest::WriteFileBytes("video0/00000000.seek", seek);
         },
         1.0f, kT0, Names("B", 1, 9)},
        {"backward over a broken record of the second movie",
         [] { SetRecordSize("video0/00000001.jmv", 4, 0x7f); }, -1.0f, At(1850000),
         Join(Names("B", 9, 5), Names("A", 9, 1))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs undamaged files to start from. The clock is not reset and runs on from
        // case to case, which is why the current time is passed in with each call.
        SetUp();
        c.damage();
        ReaderPtr r = JumpToTime(nullptr, source, 0, c.from, clock.Now(), 1.0f);
        // The jump succeeds even for a movie whose version is unknown or whose first record is
        // broken; the damage shows only when frames are asked for.
        ASSERT_TRUE(r);
        SetPlaybackSpeed(*r, clock.Now(), c.speed);
        EXPECT_EQ(PlayOut(std::move(r)), c.shown);
    }

    // Steps pass a damaged record the same way.
    SetUp();
    // Cuts the file at 9 * 16 + 8 = 152 bytes, so A#8 is the last whole record. The jump to 0.75 s
    // lands between A#7 and A#8.
    CutMovieData("video0/00000000.jmv", 9 * kRecordBytes + 8);
    ReaderPtr r = JumpToTime(nullptr, source, 0, At(750000), clock.Now(), 1.0f);
    PlaybackFrame f;
    r = StepForward(std::move(r), f, clock.Now());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "A#8");
    r = StepForward(std::move(r), f, clock.Now());
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(f), "B#1");
    // Going back enters the first movie at its last entry, record 9. That record is damaged and
    // ends the movie, so the intact A#8 is not tried.
    r = StepBackward(std::move(r), f, clock.Now());
    EXPECT_FALSE(r);  // the first movie's last frame is damaged, and nothing is before it
}

// PlayOut passes the same arguments that carry the other tests from A into B, so savedClip alone
// makes the difference here.
TEST_F(TwoMovies, SavedClipDoesNotContinue) {
    ReaderPtr r = OpenMovie("video0/00000000", 0, source);
    ASSERT_TRUE(r);
    r->savedClip = true;
    // OpenMovie is given no clock time, unlike JumpToTime, so the test sets the starting point for
    // pacing itself.
    r->reference = clock.Now();
    EXPECT_EQ(PlayOut(std::move(r)), Names("A", 1, 9));
}

// The three misses are a time before the first recording, a time in the gap between 0.9 and 1.0 s,
// and a channel with no index file.
TEST_F(TwoMovies, JumpOutsideEveryRecordingFindsNothing) {
    EXPECT_FALSE(JumpToTime(nullptr, source, 0, At(-5000000), clock.Now(), 1.0f));
    EXPECT_FALSE(JumpToTime(nullptr, source, 0, At(950000), clock.Now(), 1.0f));
    EXPECT_FALSE(JumpToTime(nullptr, source, 1, kT0, clock.Now(), 1.0f));
}

TEST_F(TwoMovies, MeasuresFramesAndLengthAcrossRecordings) {
    // Starts at a value the call has to overwrite, so the 0 expected below shows that it was
    // really set.
    int seconds = -1;
    EXPECT_EQ(MeasureInterval(source, 0, At(500000), At(1500000), seconds), 4 + 4);
    EXPECT_EQ(seconds, 0);
}

// All five frames are in one movie, so only A#0 is hidden as its first entry; B#0 is an ordinary
// frame here and is shown.
TEST(MovieReader, GapsAreSkippedAndPacingFollowsTheSpeed) {
    nwtest::ScratchDir dir;
    FakePlaybackClock clock;
    std::atomic<bool> abort{false};
    // Frames at 0, 0.1, 0.2 s, then 20 s later at 20.2 and 20.3 s.
    auto frames = TenthFrames(kT0, 3, "A");
    for (HandFrame f : TenthFrames(At(20200000), 2, "B")) frames.push_back(f);
    WriteHandMovie("video0/00000000", kJpegWord, frames);
    nwtest::WriteFileBytes("timeLabels0.dat", nwtest::HandKeyEvents({{0, kT0, At(20300000)}}));
    ReaderPtr r = JumpToTime(nullptr, PlaybackSource::Local(), 0, kT0, clock.Now(), 1.0f);
    PlaybackFrame f;
    std::vector<std::pair<std::string, int64_t>> seen;
    Timeval begin = clock.Now();
    while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), false, {clock, abort})))
        seen.push_back({Text(f), DiffMicroseconds64(clock.Now(), begin) / 1000});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].first, "A#2");
    EXPECT_EQ(seen[2].first, "B#0");
    EXPECT_LT(seen[2].second - seen[1].second, 2);  // no 20 s wait
    // After the gap the normal pace returns: 20.2 to 20.3 s of movie takes 100 ms again.
    EXPECT_NEAR(seen[3].second - seen[2].second, 100, 1);
}

TEST(MovieReader, AbortEndsAWaitAtOnce) {
    FakePlaybackClock clock;
    std::atomic<bool> abort{true};
    // With the flag already set, the 10 s wait does not sleep at all. It also clears the flag, so
    // one abort ends one wait and the next wait runs in full.
    WaitMicroseconds(clock, 10000000, abort);
    EXPECT_EQ(clock.slept, 0);
    EXPECT_FALSE(abort.load());
    WaitMicroseconds(clock, 2500, abort);
    // A wait may overshoot, here by less than 600 µs, but must not end early.
    EXPECT_GE(clock.slept, 2500);
    EXPECT_LT(clock.slept, 3100);
}

// Old records have a 6-byte header (two bytes and the image size) with no float for the rate, then
// the image and the blob count.
TEST(MovieReader, OldFormMoviesMadeByHandPlay) {
    nwtest::ScratchDir dir;
    std::filesystem::create_directories("video0");
    nwtest::Hand jmv, seek;
    seek.i32(2000004001);
    for (int i = 0; i < 4; ++i) {
        const std::string image = "old " + std::to_string(i);
        // The offset is taken before the record is appended. An ordinary record here has 6 + 5 + 1
        // = 12 bytes and the one with the blob 32, so the offsets are 0, 12, 44 and 56.
        seek.i32(kT0.seconds + i).i32(0).i32(static_cast<int64_t>(jmv.size()));
        jmv.u8(0x0A).u8(3).i32(static_cast<int64_t>(image.size())).raw(image);
        // One blob in the second record, none in the others.
        if (i == 1)
            jmv.u8(1).i32(0).i32(9).i32(8).i32(7).u8(1).u8(2).u8(3).u8(4);
        else
            jmv.u8(0);
    }
    nwtest::WriteFileBytes("video0/00000000.jmv", jmv.str());
    nwtest::WriteFileBytes("video0/00000000.seek", seek.str());
    nwtest::WriteFileBytes("timeLabels0.dat", nwtest::HandKeyEvents({{0, kT0, At(3000000)}}));
    FakePlaybackClock clock;
    std::atomic<bool> abort{false};
    ReaderPtr r = JumpToTime(nullptr, PlaybackSource::Local(), 0, kT0, clock.Now(), 1.0f);
    std::vector<std::string> seen;
    PlaybackFrame f;
    while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), false, {clock, abort}))) {
        seen.push_back(Text(f));
        EXPECT_EQ(r->info.rate, 5.0f);
        // The size is read after the push, so 1 means "old 1", the record with the blob. As f is
        // reused, the later frames also show that its blob count goes back to 0.
        EXPECT_EQ(f.blobs.count, seen.size() == 1 ? 1 : 0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"old 1", "old 2", "old 3"}));
}

TEST(MovieReader, MovieStillBeingRecordedPlaysOnAsItGrows) {
    nwtest::ScratchDir dir;
    const auto frames = TenthFrames(kT0, 6, "G");
    // Leaves out the trailer, and the index entry below gets a zero end time: together they are a
    // recording that is still open.
    WriteHandMovie("video0/00000000", kJpegWord, {frames.begin(), frames.begin() + 3}, false);
    nwtest::WriteFileBytes("timeLabels0.dat", nwtest::HandKeyEvents({{0, kT0, Timeval{}}}));
    FakePlaybackClock clock;
    std::atomic<bool> abort{false};
    ReaderPtr r = JumpToTime(nullptr, PlaybackSource::Local(), 0, kT0, clock.Now(), 1.0f);
    PlaybackFrame f;
    std::vector<std::string> seen;
    // Two calls use up what exists so far, as G#0 is the hidden first entry.
    for (int i = 0; i < 2 && r; ++i) {
        r = NextPlaybackFrame(std::move(r), f, clock.Now(), false, {clock, abort});
        if (r) seen.push_back(Text(f));
    }
    ASSERT_TRUE(r);
    // The recorder appends three more frames to the open movie.
    WriteHandMovie("video0/00000000", kJpegWord, frames, false);
    while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), false, {clock, abort})))
        seen.push_back(Text(f));
    EXPECT_EQ(seen, (std::vector<std::string>{"G#1", "G#2", "G#3", "G#4", "G#5"}));
}

// An index far larger than its movie (a sparse or damaged .seek) is read only
// as far as the movie's data can hold records: 7 bytes at least each.
TEST(MovieReader, AnIndexIsReadOnlyAsFarAsItsMovieCanHoldRecords) {
    nwtest::ScratchDir dir;
    WriteHandMovie("video0/00000000", kJpegWord, TenthFrames(kT0, 10, "A"));
    const auto jmvBytes = static_cast<int64_t>(std::filesystem::file_size("video0/00000000.jmv"));
    ASSERT_EQ(jmvBytes, 10 * 16 + 12);
    std::filesystem::resize_file("video0/00000000.seek", uintmax_t{64} << 20);  // zeros, mostly sparse
    ReaderPtr r = OpenMovie("video0/00000000", 0, PlaybackSource::Local());
    ASSERT_TRUE(r);
    // 172 / 7 gives 24 entries, while a 64 MiB index has room for 5592405 entries of 12 bytes. The
    // 7 bytes are an old-form record with an empty image: 6 of header and the blob count.
    EXPECT_EQ(r->EntryCount(), jmvBytes / 7);
    EXPECT_FALSE(r->RefreshIndex());  // nothing more to read while the movie stays as it is
    PlaybackFrame f;
    // Entry 9 is the last real one, and the zeros read in after it must not disturb it.
    ASSERT_TRUE(ReadFrameAtEntry(*r, 9, f));
    EXPECT_EQ(Text(f), "A#9");
}

// Damaged movies end playback with an error line at the bad frame.
TEST(MovieReader, DamagedMoviesGiveErrorsNotCrashes) {
    struct Case {
        const char *name;
        void (*damage)();
        size_t framesShown;
        bool opens;
    };
    // Record 0 is not shown, so the counts run from record 1: a cut at 8 * 17 + 10 leaves records
    // 0 to 7 whole and shows 7. An index of 16 bytes is the version word and one entry, which
    // leaves nothing to play after the start, so the movie does not open.
    const Case cases[] = {
        {"truncated data", [] { std::filesystem::resize_file("video0/00000000.jmv", 8 * 17 + 10); }, 7, true},
        {"index past the data",
         [] {
             auto seek = nwtest::ReadFileBytes("video0/00000000.seek");
             nwtest::Hand h;
             // The added entry points 1048576 bytes into a file of 10 * 17 + 12 = 182, so the nine
             // frames before it are still shown.
             h.i32(kT0.seconds + 1).i32(0).i32(1 << 20);
             nwtest::WriteFileBytes("video0/00000000.seek", seek + h.str());
         },
         9, true},
        {"torn index tail",
         [] {
             auto seek = nwtest::ReadFileBytes("video0/00000000.seek");
             // Five bytes are less than a 12-byte entry and add no frame.
             nwtest::WriteFileBytes("video0/00000000.seek", seek + std::string(5, '\x01'));
         },
         9, true},
        {"huge size field",
         [] {
             auto jmv = nwtest::ReadFileBytes("video0/00000000.jmv");
             // Record 3 gets the size 0x7f0000ff, which leaves records 1 and 2 to show.
             jmv[17 * 3 + 8] = '\xff';
             jmv[17 * 3 + 11] = '\x7f';
             nwtest::WriteFileBytes("video0/00000000.jmv", jmv);
         },
         2, true},
        {"unknown version",
         [] {
             auto seek = nwtest::ReadFileBytes("video0/00000000.seek");
             seek[0] = '\x10';
             seek[1] = seek[2] = seek[3] = 0;
             nwtest::WriteFileBytes("video0/00000000.seek", seek);
         },
         0, true},
        {"single entry", [] { std::filesystem::resize_file("video0/00000000.seek", 16); }, 0, false},
        {"empty index", [] { std::filesystem::resize_file("video0/00000000.seek", 0); }, 0, false},
        {"no data file", [] { std::filesystem::remove("video0/00000000.jmv"); }, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nwtest::ScratchDir dir;
        FakePlaybackClock clock;
        std::atomic<bool> abort{false};
        // Each record: 12 header bytes, 4 image bytes ("A#0"), 1 blob byte = 17... "A#n" is 3.
        WriteHandMovie("video0/00000000", kJpegWord, TenthFrames(kT0, 10, "A#"));
        c.damage();
        ReaderPtr r = OpenMovie("video0/00000000", 0, PlaybackSource::Local());
        // An unknown version still opens and then shows no frame, whereas a missing data file or
        // too short an index is refused here.
        EXPECT_EQ(static_cast<bool>(r), c.opens);
        if (!r) continue;
        r->reference = clock.Now();
        size_t shown = 0;
        PlaybackFrame f;
        while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), false, {clock, abort}))) ++shown;
        EXPECT_EQ(shown, c.framesShown);
    }
}

}  // namespace
}  // namespace nw
