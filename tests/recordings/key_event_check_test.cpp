/*
 * Exercises the start-up check of a channel's index against the movie files on disk. A test writes
 * movies and an index by hand, damages some of them, runs CheckKeyEvents, then reads the index
 * back and compares file bytes, entry times and the next recording number. The TwoStarts tests
 * drive the same check through ChannelRecorder, with a clock the test moves itself. Paths are
 * relative to the working directory, so a ScratchDir has to exist before anything is written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "hand_bytes.h"
#include "playback_fixtures.h"
#include "recording_fakes.h"
#include "recordings/channel_recorder.h"
#include "recordings/key_event_check.h"
#include "recordings/movie_listing.h"
#include "recordings/movie_reader.h"
#include "recordings/playback_source.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using nwtest::HandEntry;
using nwtest::HandFrame;
using nwtest::HandKeyEvents;
using nwtest::ReadFileBytes;
using nwtest::TenthFrames;
using nwtest::WriteFileBytes;
using nwtest::WriteHandMovie;

constexpr int32_t kT0 = 1700000000;
// 100000 seconds past kT0, so movies placed with At() lie in the past for the check; the largest
// offset used is 2990 seconds.
const Timeval kNow{kT0 + 100000, 0};

// Gives the path without an extension; callers add ".jmv" or ".seek" to reach one half of the
// movie.
std::string Movie(int n) { return MoviePath("video", 0, n); }
bool Exists(const std::string &p) { return std::filesystem::exists(p); }
// Counts forward from kT0 in tenths of a second: At(104) is 10.4 seconds after it.
Timeval At(int64_t tenths) {
    Timeval t;
    AddMicroseconds(t, Timeval{kT0, 0}, tenths * 100000);
    return t;
}

// A closed movie whose trailer holds the given motion events (action, second).
void WriteMovieWithEvents(const std::string &path, Timeval t0, int frames,
                          const std::vector<std::pair<int, int32_t>> &events) {
    // The last argument leaves the movie without a trailer, so that the one built below can be
    // appended to the bare records.
    WriteHandMovie(path, 4002004, TenthFrames(t0, frames, path), false);
    nwtest::Hand tail;
    // An event takes 9 bytes: the action, the seconds and a zero i32. The event count follows the
    // events, so a trailer without events is 12 bytes: 4 for the count, 7 letters and a zero byte.
    for (auto [action, sec] : events) tail.u8(action).i32(sec).i32(0);
    tail.i32(static_cast<int64_t>(events.size())).text("morvane").u8(0);
    WriteFileBytes(path + ".jmv", ReadFileBytes(path + ".jmv") + tail.str());
}

class KeyEventCheckTest : public ::testing::Test {
protected:
    nwtest::ScratchDir dir;
    KeyEventState rec;

    // No state is passed, so reading the index back cannot disturb the counters in rec that a test
    // goes on to compare.
    KeyEventList Index() { return LoadKeyEvents(nullptr, 0); }
    void WriteIndex(const std::vector<HandEntry> &entries) {
        WriteFileBytes("timeLabels0.dat", HandKeyEvents(entries));
    }
};

TEST(MovieListing, SortsByByteValueAndKeepsWholeNames) {
    nwtest::ScratchDir dir;
    std::filesystem::create_directories("f");
    for (const char *n : {"b.jmv", "a.seek", "a.jmv", "x_y.jmv", "B.jmv", "note.txt"})
        WriteFileBytes(std::string("f/") + n, "");
    // A directory with a movie's extension must stay out of the listing, as must note.txt.
    std::filesystem::create_directories("f/sub.jmv");
    // Byte order puts "B" (0x42) before "a" (0x61), and "a.jmv" before "a.seek" because j comes
    // before s.
    EXPECT_EQ(ListMovieFiles("f"),
              (std::vector<std::string>{"B.jmv", "a.jmv", "a.seek", "b.jmv", "x_y.jmv"}));
    EXPECT_TRUE(ListMovieFiles("absent").empty());
    EXPECT_EQ(MovieFileNumber("00000042.seek"), 42);
    // A stem has to be all digits and fit the number type; a partly numeric or too large one gives
    // -1 rather than a truncated value.
    EXPECT_EQ(MovieFileNumber("4x.jmv"), -1);
    EXPECT_EQ(MovieFileNumber("99999999999.jmv"), -1);
}

TEST_F(KeyEventCheckTest, TornSeekTailIsCutAndTheOpenEntryEndsAtTheLastWholeEntry) {
    WriteHandMovie(Movie(0), 4002004, TenthFrames(At(0), 5, "m0"));
    const std::string seekBefore = ReadFileBytes(Movie(0) + ".seek");
    // Seven stray bytes do not make a whole seek entry, so the check has to cut them off and leave
    // the rest unchanged.
    WriteFileBytes(Movie(0) + ".seek", seekBefore + "1234567");
    // A zero end time marks the entry as still open.
    WriteIndex({{0, At(0), Timeval{0, 0}}});
    const std::string jmvBefore = ReadFileBytes(Movie(0) + ".jmv");

    KeyEventCheckResult r = CheckKeyEvents(rec, kNow);
    EXPECT_FALSE(r.rebuilt);
    EXPECT_EQ(ReadFileBytes(Movie(0) + ".seek"), seekBefore);  // 7 bytes shorter
    EXPECT_EQ(ReadFileBytes(Movie(0) + ".jmv"), jmvBefore);
    KeyEventList keys = Index();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].start, At(0));
    // The five frames lie at tenths 0 to 4, so the open entry closes at the time of the last one,
    // not at kNow.
    EXPECT_EQ(keys[0].end, At(4));
    EXPECT_EQ(r.nextRecordingNumber, 1);
}

// Damaged index tables: whatever is wrong with the index, every movie that
// is on disk and whole is listed afterwards, with its own times.
struct DamageCase {
    const char *what;
    std::vector<HandEntry> index;  // over movies 0, 1, 2 (entries at tenths 0-4, 100-104, 200-204)
    bool rebuilt;
};

// Runs one body over all the damage cases. The movies are the same whole three each time, so the
// index is the only thing that differs.
class DamagedIndex : public KeyEventCheckTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedIndex, EveryMovieOnDiskIsIndexedAndKept) {
    // Movie n starts at tenth n * 100 and its fifth frame is 4 tenths later, which gives the end
    // times expected below.
    for (int n = 0; n < 3; ++n)
        WriteHandMovie(Movie(n), 4002004, TenthFrames(At(n * 100), 5, "m" + std::to_string(n)));
    std::vector<std::string> before;
    for (int n = 0; n < 3; ++n)
        before.push_back(ReadFileBytes(Movie(n) + ".jmv") + ReadFileBytes(Movie(n) + ".seek"));
    std::string index = HandKeyEvents(GetParam().index);
    // HandEntry cannot express a partial entry, so this case is made here: 20 bytes are less than
    // one 44-byte entry.
    if (std::string(GetParam().what) == "torn tail") index += std::string(20, 'x');
    WriteFileBytes("timeLabels0.dat", index);

    KeyEventCheckResult r = CheckKeyEvents(rec, kNow);
    EXPECT_EQ(r.rebuilt, GetParam().rebuilt);
    KeyEventList keys = Index();
    ASSERT_EQ(keys.size(), 3u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(keys[n].fileNumber, n);
        EXPECT_EQ(keys[n].type, kEntryRecording);
        EXPECT_EQ(keys[n].start, At(n * 100));
        EXPECT_EQ(keys[n].end, At(n * 100 + 4));
        // Both halves are compared byte for byte, because repairing the index must not touch
        // movies that are whole.
        EXPECT_EQ(ReadFileBytes(Movie(n) + ".jmv") + ReadFileBytes(Movie(n) + ".seek"), before[n]);
    }
    // Past every movie on disk and every number the index ever named.
    int32_t next = 3;
    // In the "missing files" case the index names movie 7, which is not on disk, so the next
    // number is 8 although the highest movie present is 2.
    for (const HandEntry &e : GetParam().index) next = std::max(next, e.number + 1);
    EXPECT_EQ(r.nextRecordingNumber, next);
    EXPECT_EQ(rec.nextRecordingNumber, next);
}

// A torn tail and open entries are mended in place, so rebuilt stays false. An unlisted movie, an
// entry without files, an unknown type or a wrong order leads to a rebuild from the movies.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedIndex,
    ::testing::Values(
        DamageCase{"torn tail", {{0, At(0), At(4)}, {1, At(100), At(104)}, {2, At(200), At(204)}}, false},
        DamageCase{"extra files", {{0, At(0), At(4)}, {2, At(200), At(204)}}, true},
        DamageCase{"no index", {}, true},
        DamageCase{"missing files",
                   {{0, At(0), At(4)}, {7, At(50), At(54)}, {1, At(100), At(104)}, {2, At(200), At(204)}},
                   true},
        DamageCase{"open entries", {{0, At(0), {}}, {1, At(100), {}}, {2, At(200), At(204)}}, false},
        DamageCase{"bad type", {{0, At(0), At(4)}, {1, At(100), At(104), 2}, {2, At(200), At(204)}}, true},
        DamageCase{"out of order", {{2, At(200), At(204)}, {0, At(0), At(4)}, {1, At(100), At(104)}}, true}),
    [](const auto &info) {
        std::string n = info.param.what;
        // Test name suffixes may not contain spaces, so "torn tail" becomes "torn_tail".
        for (char &c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST_F(KeyEventCheckTest, ManyFilesAreNotRebuiltButAMissingMovieDropsOnlyItsOwnEntry) {
    std::vector<HandEntry> entries;
    for (int n = 0; n < 300; ++n) {
        WriteHandMovie(Movie(n), 4002004, TenthFrames(At(n * 100), 2, "m"));
        // Movie 5 is on disk but left out of the index, which in a small directory would cause a
        // rebuild, as in the "extra files" case.
        if (n != 5) entries.push_back({n, At(n * 100), At(n * 100 + 1)});
    }
    // It goes in behind the entries of movies 0-4 and 6-10, so dropping everything from the bad
    // entry onwards would show in the count below.
    entries.insert(entries.begin() + 10, HandEntry{900, At(950), At(951)});  // files gone
    WriteIndex(entries);
    KeyEventCheckResult r = CheckKeyEvents(rec, kNow);
    EXPECT_FALSE(r.rebuilt);  // 600 files: the unnamed movie 5 waits
    KeyEventList keys = Index();
    ASSERT_EQ(keys.size(), 299u);  // entries after the missing one stay
    EXPECT_EQ(keys.back().fileNumber, 299);
    EXPECT_TRUE(Exists(Movie(5) + ".jmv"));
    // Movie 900 has no files and loses its entry, yet its number counts as used.
    EXPECT_EQ(r.nextRecordingNumber, 901);
}

TEST_F(KeyEventCheckTest, CutOffMovieIsCutBackToItsLastWholeFrameAndClosed) {
    // Frames of 5 image bytes: records of 12 + 5 + 1 bytes; the last is torn.
    WriteHandMovie(Movie(0), 4002004, TenthFrames(At(0), 4, "abc"), false);
    const std::string jmv = ReadFileBytes(Movie(0) + ".jmv");
    // Four records make 72 bytes; taking 3 away leaves 15 of the last record's 18, so three whole
    // frames remain.
    WriteFileBytes(Movie(0) + ".jmv", jmv.substr(0, jmv.size() - 3));
    WriteIndex({{0, At(0), {}}});

    CheckKeyEvents(rec, kNow);
    // The length is passed because the literal contains zero bytes. The result is 54 bytes of
    // records and a 12-byte trailer with an event count of 0.
    EXPECT_EQ(ReadFileBytes(Movie(0) + ".jmv"), jmv.substr(0, 3 * 18) + std::string("\0\0\0\0morvane\0", 12));
    auto seek = ReadSeekIndexFile(Movie(0) + ".seek");
    ASSERT_TRUE(seek);
    EXPECT_EQ(seek->entries.size(), 3u);
    KeyEventList keys = Index();
    ASSERT_EQ(keys.size(), 1u);
    // The frames left are at tenths 0, 1 and 2, and the entry ends at the last of them.
    EXPECT_EQ(keys[0].end, At(2));
    ReaderPtr reader = OpenMovie(Movie(0), 0, PlaybackSource::Local());
    EXPECT_TRUE(reader);
}

TEST_F(KeyEventCheckTest, RebuildReplaysMotionEventsAndDeletesOnlyBrokenMovies) {
    // Movie 0 has a motion period, movie 1 leaves one open that movie 2 nests.
    WriteMovieWithEvents(Movie(0), At(0), 5, {{4, kT0}, {8, kT0}});
    WriteMovieWithEvents(Movie(1), At(100), 5, {{4, kT0 + 10}});
    WriteMovieWithEvents(Movie(2), At(200), 5, {{4, kT0 + 20}, {8, kT0 + 20}});
    WriteMovieWithEvents(Movie(3), At(300), 5, std::vector<std::pair<int, int32_t>>(0));
    // Movie 3 claims 101 events: beyond repair.
    std::string m3 = ReadFileBytes(Movie(3) + ".jmv");
    // Without events the trailer is the last 12 bytes, so this is the lowest byte of the event
    // count, which turns 0 into 101.
    m3[m3.size() - 12] = 101;
    WriteFileBytes(Movie(3) + ".jmv", m3);
    WriteHandMovie(Movie(4), 4002004, TenthFrames(At(400), 1, "one"));      // one entry: unplayable
    WriteFileBytes(Movie(6) + ".seek", ReadFileBytes(Movie(0) + ".seek"));  // a half

    // No index file was written, so the entries have to come from the movies and the events in
    // their trailers.
    KeyEventCheckResult r = CheckKeyEvents(rec, kNow);
    EXPECT_TRUE(r.rebuilt);
    KeyEventList keys = Index();
    std::vector<std::tuple<int, int32_t, int32_t, int>> got;
    for (const RecordedFileEntry &e : keys)
        got.emplace_back(e.type, e.start.seconds, e.end.seconds, e.fileNumber);
    using T = std::tuple<int, int32_t, int32_t, int>;
    // Only whole seconds are compared, and a movie here lasts 0.4 seconds, so start and end look
    // equal. Type 1 is a recording and type 4 a motion. Motions are numbered in a sequence of
    // their own, which here runs alongside the movies. The motion that movie 1 leaves open still
    // ends in second 10, before movie 2 starts.
    EXPECT_EQ(got, (std::vector<T>{T{1, kT0, kT0, 0}, T{4, kT0, kT0, 0}, T{1, kT0 + 10, kT0 + 10, 1},
                                   T{4, kT0 + 10, kT0 + 10, 1}, T{1, kT0 + 20, kT0 + 20, 2},
                                   T{4, kT0 + 20, kT0 + 20, 2}}));
    for (int n : {3, 4, 6}) {
        EXPECT_FALSE(Exists(Movie(n) + ".jmv")) << n;
        EXPECT_FALSE(Exists(Movie(n) + ".seek")) << n;
    }
    for (int n : {0, 1, 2}) EXPECT_TRUE(Exists(Movie(n) + ".jmv"));
    // One past movie 6, whose lone .seek file was found and deleted: a number seen on disk is not
    // handed out again.
    EXPECT_EQ(r.nextRecordingNumber, 7);
}

TEST_F(KeyEventCheckTest, RebuildKeepsAMovieWithTornSeekAndOneAheadOfTheClock) {
    WriteHandMovie(Movie(0), 4002004, TenthFrames(At(0), 5, "m0"));
    WriteFileBytes(Movie(0) + ".seek", ReadFileBytes(Movie(0) + ".seek") + "12345");
    // Two hours past the time given to the check. The movie must keep its files and be listed with
    // its own start time, not one clipped to the clock.
    const Timeval ahead{kNow.seconds + 7200, 0};
    WriteHandMovie(Movie(1), 4002004, TenthFrames(ahead, 5, "m1"));
    CheckKeyEvents(rec, kNow);
    KeyEventList keys = Index();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].end, At(4));
    EXPECT_EQ(keys[1].start, ahead);
    EXPECT_TRUE(Exists(Movie(0) + ".jmv"));
    EXPECT_TRUE(Exists(Movie(1) + ".jmv"));
}

class TwoStarts : public ::testing::Test {
protected:
    nwtest::ScratchDir dir;
    nwtest::CountingObserver observer;
    UtcCalendar utc;
    // The single clock of these tests: the recorder reads it through the lambda it is given, and
    // RecordAMovie moves it on.
    Timeval now{kT0, 0};

    void RecordAMovie(ChannelRecorder &rec) {
        // A fatal assertion in a helper leaves only the helper, so the calling test would carry on
        // and fail at its later checks.
        ASSERT_TRUE(rec.StartInstantRecording(now));
        for (int i = 0; i < 5; ++i) {
            std::vector<uint8_t> pic(40, static_cast<uint8_t>(i));
            rec.RecordFrame(pic.data(), 40, now, nullptr, 0);
            // The clock moves after each frame, so five frames leave it half a second on.
            AddMicroseconds(now, now, 100000);
        }
    }
};

TEST_F(TwoStarts, ASecondStartRecordsIntoANewMovieAndLeavesTheFirstIntact) {
    std::string first;
    {
        // The block ends the first recorder's life before the second start, as two runs of the
        // program would.
        ChannelRecorder rec(0, 4005001, &observer, utc, [this] { return now; });
        rec.CheckKeyEvents(now);
        RecordAMovie(rec);
        rec.StopRecording(now);
        first = ReadFileBytes(Movie(0) + ".jmv") + ReadFileBytes(Movie(0) + ".seek");
    }
    // The index is lost between the runs: the files alone keep the number taken.
    std::filesystem::remove("timeLabels0.dat");
    AddMicroseconds(now, now, 60000000);
    ChannelRecorder rec(0, 4005001, &observer, utc, [this] { return now; });
    rec.CheckKeyEvents(now);
    RecordAMovie(rec);
    rec.StopRecording(now);
    // The check must find movie 0 by its files, so the second recording takes number 1 and the
    // counter ends at 2.
    EXPECT_EQ(rec.keyEvents().nextRecordingNumber, 2);
    EXPECT_EQ(ReadFileBytes(Movie(0) + ".jmv") + ReadFileBytes(Movie(0) + ".seek"), first);
    EXPECT_TRUE(Exists(Movie(1) + ".jmv"));
    KeyEventList keys = LoadKeyEvents(nullptr, 0);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].fileNumber, 0);
    EXPECT_EQ(keys[1].fileNumber, 1);
}

TEST_F(TwoStarts, AStartAfterACrashClosesTheCutOffMovieAndTakesTheNextNumber) {
    {
        ChannelRecorder rec(0, 4005001, &observer, utc, [this] { return now; });
        RecordAMovie(rec);
        // A crash: the files stay as they are, without a trailer, the entry open.
        const std::string jmv = ReadFileBytes(Movie(0) + ".jmv");
        const std::string seek = ReadFileBytes(Movie(0) + ".seek");
        const std::string index = ReadFileBytes("timeLabels0.dat");
        // Stopping finishes the files on disk, so the snapshot taken while recording has to be
        // written back after this call, not before it.
        rec.StopRecording(now);
        WriteFileBytes(Movie(0) + ".jmv", jmv);
        WriteFileBytes(Movie(0) + ".seek", seek);
        WriteFileBytes("timeLabels0.dat", index);
    }
    const std::string records = ReadFileBytes(Movie(0) + ".jmv");
    ChannelRecorder rec(0, 4005001, &observer, utc, [this] { return now; });
    rec.CheckKeyEvents(now);
    // The records survive unchanged; the check adds just a trailer with no events.
    EXPECT_EQ(ReadFileBytes(Movie(0) + ".jmv"), records + std::string("\0\0\0\0morvane\0", 12));
    RecordAMovie(rec);
    rec.StopRecording(now);
    KeyEventList keys = LoadKeyEvents(nullptr, 0);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0].end.seconds, 0);
    EXPECT_EQ(keys[1].fileNumber, 1);
}

TEST_F(TwoStarts, InvalidScheduleEntriesAreDroppedInMemory) {
    nwtest::Hand h;
    // The file is a count followed by 24-byte entries: four i32, one float, a flags byte and three
    // zero bytes. The two entries differ only in the flags.
    h.i32(2);
    h.i32(kT0).i32(0).i32(kT0 + 60).i32(0).f32(5.0f).u8(0x01).zeros(3);
    h.i32(kT0).i32(0).i32(kT0 + 60).i32(0).f32(5.0f).u8(0x03).zeros(3);  // unknown flags
    WriteFileBytes("record_schedule0.dat", h.str());
    ChannelRecorder rec(0, 4005001, &observer, utc, [this] { return now; });
    rec.LoadSchedule(now);
    rec.CheckKeyEvents(now);
    // Examined after both calls, so this does not tell whether loading or checking drops the
    // second entry.
    ASSERT_EQ(rec.schedule().entries.size(), 1u);
    EXPECT_EQ(rec.schedule().entries[0].flags, 0x01);
}

}  // namespace
}  // namespace nw
