/*
 * Runs ChannelRecorder on made-up pictures and a clock set by hand, then checks the files it
 * leaves: movies with their seek indexes in video0, the key events and the record schedule. In the
 * fixture a picture goes through Feed into RecordFrame, and ReadMovie later follows each index
 * entry back to its record. Fixture time stands still until a test calls Advance, so pacing and
 * schedule results are exact. Recording is stopped before the movies are read, because closed
 * depends on the trailer at a movie's end. The remaining tests cover numbering, version words, a
 * stop from a second thread and observers that call back into the recorder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/resource.h>

#include "hand_bytes.h"
#include "recording_fakes.h"
#include "recordings/channel_recorder.h"
#include "recordings/frame_record.h"
#include "recordings/movie_trailer.h"
#include "recordings/seek_index.h"
#include "recordings/time_arith.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

constexpr int32_t kMonday = 1700438400;  // Monday 2023-11-20 00:00 UTC
constexpr int32_t kHour = 3600;

// fn returns a function that refers to this object, so the recorder sees later changes of now. The
// clock must outlive the recorder and must not move in memory.
struct FakeClock {
    Timeval now{kMonday + 12 * kHour, 0};
    ChannelRecorder::Clock fn() {
        return [this] { return now; };
    }
};

// images and blobCounts run parallel to index.entries. The marker of a continued movie is kept as
// an empty image with a blob count of -1, so positions still match.
struct Movie {
    SeekIndex index;
    std::vector<std::vector<uint8_t>> images;
    std::vector<int> blobCounts;
    MovieTrailer trailer;
    bool closed = false;
};

// Reads a movie back with the readers, checking every index entry points at
// its record.
Movie ReadMovie(const std::string &path) {
    Movie m;
    auto index = ReadSeekIndexFile(path + ".seek");
    EXPECT_TRUE(index) << path;
    if (!index) return m;
    m.index = *index;
    FilePtr f = OpenFile(path + ".jmv", "rb");
    EXPECT_TRUE(f);
    if (!f) return m;
    for (const SeekEntry &e : m.index.entries) {
        EXPECT_TRUE(SeekTo(f.get(), e.offset));
        std::vector<uint8_t> image;
        FrameInfo info;
        FrameBlobs blobs;
        // The record layout depends on the version word, which is taken from the index file.
        FrameReadError err = ReadFrameByVersion(f.get(), m.index.version, image, info, &blobs);
        if (err == FrameReadError::Size) {  // the marker of a continued movie
            m.images.emplace_back();
            m.blobCounts.push_back(-1);
            continue;
        }
        EXPECT_EQ(err, FrameReadError::None);
        m.images.push_back(image);
        m.blobCounts.push_back(blobs.count);
    }
    int64_t start = 0;
    // A movie counts as closed only if its trailer can be read, so one cut off while recording
    // stays false.
    m.closed = ReadMovieTrailer(f.get(), m.trailer, start) == TrailerStatus::Ok;
    return m;
}

// The fill byte is the picture's number, so a picture read back tells which frame it was. Numbers
// repeat from 256 on.
std::vector<uint8_t> Picture(int n, size_t size = 50) {
    return std::vector<uint8_t>(size, static_cast<uint8_t>(n));
}

// The member order matters. rec uses the observer, calendar and clock, so it is declared last and
// destroyed first.
class RecorderTest : public ::testing::Test {
protected:
    nwtest::ScratchDir dir;
    nwtest::CountingObserver observer;
    FakeClock clock;
    UtcCalendar utc;
    ChannelRecorder rec{0, 4005001, &observer, utc, clock.fn()};

    // Stamps the frame with the current fixture time and does not move the clock; a test has to
    // call Advance between frames. The picture's number also becomes the pixel count of its single
    // blob.
    RecordFrameResult Feed(int n, size_t size = 50) {
        std::vector<uint8_t> pic = Picture(n, size);
        MotionBlob blob;
        blob.pixelCount = n;
        return rec.RecordFrame(pic.data(), static_cast<int32_t>(pic.size()), clock.now, &blob, 1);
    }
    void Advance(int64_t us) { AddMicroseconds(clock.now, clock.now, us); }
};

TEST_F(RecorderTest, InstantRecordingPacesASixtyFrameFeedToThirty) {
    rec.SetNextRecordingNumber(7);
    ASSERT_TRUE(rec.StartInstantRecording(clock.now));
    const Timeval began = clock.now;
    int written = 0;
    for (int i = 0; i < 60; ++i) {
        if (Feed(i).written) ++written;
        // Two steps make 33334 microseconds, just over a thirtieth of a second, so every second
        // frame is due: of 60 fed, 30 are written, starting with frames 0 and 2.
        Advance(16667);
    }
    ASSERT_TRUE(rec.StopRecording(clock.now));
    EXPECT_EQ(written, 30);

    Movie m = ReadMovie("video0/00000007");
    EXPECT_EQ(m.index.version, 4002004);  // JPEG frames under a client that would pick RTjpeg
    ASSERT_EQ(m.images.size(), 30u);
    EXPECT_EQ(m.images[0], Picture(0));  // the first frame is always written
    EXPECT_EQ(m.images[1], Picture(2));
    EXPECT_EQ(m.blobCounts[0], 1);
    EXPECT_EQ(m.index.entries[0].offset, 0);
    EXPECT_EQ(m.index.entries[0].time, began);
    EXPECT_TRUE(m.closed);

    KeyEventList keys = LoadKeyEvents(nullptr, 0);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].fileNumber, 7);
    EXPECT_EQ(keys[0].start, began);
    EXPECT_EQ(keys[0].end, clock.now);
    // the instant entry stays in the schedule file after the stop
    RecordSchedule s;
    ASSERT_TRUE(ReadRecordSchedule(s));
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].flags, 0x41);
    EXPECT_EQ(s.entries[0].fps, 30.0f);
    // One notice each is expected for the schedule entry, the start and the stop. More are
    // allowed.
    EXPECT_GE(observer.changes, 3);
}

TEST_F(RecorderTest, SplitContinuesInTheNextMovieBehindAMarker) {
    // Three records take 999 of the 1000 bytes and a fourth would bring the movie to 1332, so
    // frame 3 opens the next one.
    rec.SetMaxFileSize(1000);
    ASSERT_TRUE(rec.StartInstantRecording(clock.now));
    Timeval lastOfFirst;
    // Frames are 100000 microseconds apart, so frame 2, the last of the first movie, is stamped
    // 200000 after the start.
    AddMicroseconds(lastOfFirst, clock.now, 200000);
    for (int i = 0; i < 5; ++i) {
        RecordFrameResult r = Feed(i, 300);
        EXPECT_TRUE(r.written) << i;
        EXPECT_EQ(r.movieStarted, i == 3);  // 3 records of 333 bytes fill the first
        Advance(100000);
    }
    rec.StopRecording(clock.now);

    Movie first = ReadMovie("video0/00000000");
    Movie second = ReadMovie("video0/00000001");
    EXPECT_EQ(first.images.size(), 3u);
    EXPECT_TRUE(first.closed);
    // The marker plus frames 3 and 4.
    ASSERT_EQ(second.images.size(), 3u);
    EXPECT_EQ(second.blobCounts[0], -1);  // the marker
    EXPECT_EQ(second.index.entries[0].offset, 0);
    // The marker carries the time of the first movie's last frame, and the key events below meet
    // at that same time, so no gap appears between the two movies.
    EXPECT_EQ(second.index.entries[0].time, lastOfFirst);
    EXPECT_EQ(second.images[1], Picture(3, 300));
    EXPECT_TRUE(second.closed);

    KeyEventList keys = LoadKeyEvents(nullptr, 0);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].end, lastOfFirst);
    EXPECT_EQ(keys[1].start, lastOfFirst);
    EXPECT_EQ(keys[1].fileNumber, 1);
}

TEST_F(RecorderTest, AFailedStartIsAFailureAndWritesNothing) {
    // A plain file of that name keeps the folder from being created, so the start has to fail
    // before a key event is written.
    nwtest::WriteFileBytes("video0", "a file where the folder should be");
    EXPECT_FALSE(rec.StartInstantRecording(clock.now));
    EXPECT_FALSE(rec.recording());
    EXPECT_FALSE(Feed(1).written);
    EXPECT_TRUE(LoadKeyEvents(nullptr, 0).empty());
}

// Files may grow to 64 bytes while it lives: room for the index's version
// word, a key-event entry and a trailer, not for a frame record.
struct SmallFileLimit : nwtest::FileSizeLimit {
    SmallFileLimit() : FileSizeLimit(64) {}
};

TEST_F(RecorderTest, AFullDiskLeavesNoIndexEntryWithoutItsData) {
    {
        SmallFileLimit full;
        ASSERT_TRUE(rec.StartInstantRecording(clock.now));
        // In the split test a 300-byte picture makes a 333-byte record, so this 50-byte one needs
        // 83 bytes and does not fit into 64.
        EXPECT_FALSE(Feed(1).written);
        Advance(100000);
        EXPECT_FALSE(Feed(2).written);
    }
    rec.StopRecording(clock.now);
    auto index = ReadSeekIndexFile("video0/00000000.seek");
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->entries.empty());
    // Neither a whole entry nor a piece of one may remain, since a reader would follow it to data
    // that is not in the movie.
    EXPECT_EQ(index->tornBytes, 0u);
}

// A new recorder numbers its movies after the highest recording number in
// its index and on disk, and never writes over a movie already there.
TEST(RecorderNumbering, MoviesNumberAfterTheIndexAndTheFolderAndNeverReplaceOne) {
    auto entry = [](int32_t number, uint8_t type) {
        RecordedFileEntry e = MakeKeyEventEntry(number, {1000, 0}, type);
        e.end = {2000, 0};
        return e;
    };
    struct Case {
        const char *name;
        KeyEventList index;
        std::vector<std::string> files;
        int32_t first;
    };
    // The expected number is one above the larger of the two sources: 7 in the index against 3 on
    // disk gives 8, and a lone 12 on disk gives 13. A name counts only if it is all digits and
    // ends in .jmv or .seek, so 12a.seek is ignored.
    const Case cases[] = {
        {"nothing yet", {}, {}, 0},
        {"index ahead of the folder", {entry(7, kEntryRecording)}, {"00000003.jmv", "00000003.seek"}, 8},
        {"folder ahead of the index", {entry(2, kEntryRecording)}, {"00000012.seek"}, 13},
        {"motion numbers do not count", {entry(2, kEntryRecording), entry(50, kEntryMotion)}, {}, 3},
        {"other names do not count", {}, {"notes.jmv", "12a.seek", "00000004.txt", "00000001.jmv"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nwtest::ScratchDir dir;
        std::filesystem::create_directory("video0");
        for (const std::string &f : c.files) nwtest::WriteFileBytes("video0/" + f, "old movie");
        if (!c.index.empty())
            nwtest::WriteFileBytes("timeLabels0.dat", nwtest::ToString(SerializeKeyEvents(c.index)));
        // Asked before a recorder exists, so the answer rests only on the index and files laid
        // down above.
        EXPECT_EQ(NextFreeMovieNumber(0), c.first);
        FakeClock clock;
        UtcCalendar utc;
        ChannelRecorder rec(0, 4005001, nullptr, utc, clock.fn());
        ASSERT_TRUE(rec.StartInstantRecording(clock.now));
        EXPECT_EQ(rec.movieName(), MoviePath("video", 0, c.first));
        rec.StopRecording(clock.now);
        for (const std::string &f : c.files)
            EXPECT_EQ(nwtest::ReadFileBytes("video0/" + f), "old movie") << f;
    }

    // A movie that appears under the next number after creation is passed over.
    nwtest::ScratchDir dir;
    FakeClock clock;
    UtcCalendar utc;
    ChannelRecorder rec(0, 4005001, nullptr, utc, clock.fn());
    std::filesystem::create_directory("video0");
    // Number 0 is taken by a movie without an index and number 1 by an index without a movie.
    // Either file alone blocks its number, so the recorder moves on to 2 and must not create the
    // missing partner of either one.
    nwtest::WriteFileBytes("video0/00000000.jmv", "old movie");
    nwtest::WriteFileBytes("video0/00000001.seek", "old index");
    ASSERT_TRUE(rec.StartInstantRecording(clock.now));
    EXPECT_EQ(rec.movieName(), "video0/00000002");
    rec.StopRecording(clock.now);
    EXPECT_EQ(nwtest::ReadFileBytes("video0/00000000.jmv"), "old movie");
    EXPECT_EQ(nwtest::ReadFileBytes("video0/00000001.seek"), "old index");
    EXPECT_FALSE(std::filesystem::exists("video0/00000000.seek"));
    EXPECT_FALSE(std::filesystem::exists("video0/00000001.jmv"));
    KeyEventList keys = LoadKeyEvents(nullptr, 0);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].fileNumber, 2);
}

TEST_F(RecorderTest, OversizedFramesAreRefused) {
    ASSERT_TRUE(rec.StartInstantRecording(clock.now));
    // One byte over the limit is refused, but the recording goes on and takes the next frame.
    EXPECT_FALSE(Feed(1, kMaxFrameImageSize + 1).written);
    EXPECT_TRUE(Feed(2).written);
}

TEST_F(RecorderTest, StartWhileRecordingClosesTheOpenMovieFirst) {
    ASSERT_TRUE(rec.StartInstantRecording(clock.now));
    Feed(1);
    Advance(1000000);
    ASSERT_TRUE(rec.StartRecording(clock.now));
    Feed(2);
    rec.StopRecording(clock.now);
    EXPECT_TRUE(ReadMovie("video0/00000000").closed);
    // The new movie holds just its own frame. Unlike a split by size, a fresh start writes no
    // marker.
    EXPECT_EQ(ReadMovie("video0/00000001").images.size(), 1u);
    KeyEventList keys = LoadKeyEvents(nullptr, 0);
    ASSERT_EQ(keys.size(), 2u);
    // The second start gives its own time to the first movie as its end.
    EXPECT_EQ(keys[0].end, keys[1].start);
}

RecordScheduleEntry Entry(int32_t start, int32_t end, uint8_t flags, float rate = 10.0f) {
    RecordScheduleEntry e;
    e.start = {start, 0};
    e.end = {end, 0};
    e.flags = flags;
    e.fps = rate;
    return e;
}

// A repeating entry's stored dates may lie weeks back; MapRepeatingEntry moves its window to the
// day asked about. At 05:00 the nightly window is the one begun the evening before, from kMonday -
// 2 hours to kMonday + 6 hours. At 23:00 it is the one ending at hour 30, which is 06:00 on
// Tuesday.
TEST(RecorderSchedule, RepeatingEntriesMapOntoTheDay) {
    UtcCalendar utc;
    // daily 22:00 to 06:00, first set up a month before
    RecordScheduleEntry night =
        Entry(kMonday - 30 * 86400 + 22 * kHour, kMonday - 29 * 86400 + 6 * kHour, 0x11);
    // weekly: Monday 09:00 to 10:00
    RecordScheduleEntry monday =
        Entry(kMonday - 7 * 86400 + 9 * kHour, kMonday - 7 * 86400 + 10 * kHour, 0x21);
    struct Case {
        RecordScheduleEntry e;
        int32_t at;
        bool considered;
        int32_t start, end;
    };
    const Case cases[] = {
        {night, kMonday + 23 * kHour, true, kMonday + 22 * kHour, kMonday + 30 * kHour},
        {night, kMonday + 5 * kHour, true, kMonday - 2 * kHour, kMonday + 6 * kHour},
        // before today's start: the window that ends today
        {night, kMonday + 12 * kHour, true, kMonday - 2 * kHour, kMonday + 6 * kHour},
        {monday, kMonday + 9 * kHour + 30, true, kMonday + 9 * kHour, kMonday + 10 * kHour},
        {monday, kMonday + 86400 + 9 * kHour, false, 0, 0},
    };
    for (const Case &c : cases) {
        Timeval s, e;
        ASSERT_EQ(MapRepeatingEntry(c.e, {c.at, 0}, utc, s, e), c.considered) << c.at;
        // An entry for another weekday is rejected, and its output times are not looked at.
        if (!c.considered) continue;
        EXPECT_EQ(s.seconds, c.start) << c.at;
        EXPECT_EQ(e.seconds, c.end) << c.at;
    }
}

TEST_F(RecorderTest, ScheduleDecidesWhenToRecord) {
    struct Case {
        const char *what;
        RecordScheduleEntry e;
        bool records;
        bool entryStays;
    };
    const int32_t noon = kMonday + 12 * kHour;
    // As used here, 0x01 alone records once, 0x10 added to it repeats daily, 0x20 weekly, and 0x40
    // marks an instant recording, which goes on past its end time. An entry with 0x04 is for
    // motion and does not make the recorder record.
    const Case cases[] = {
        {"one-shot now", Entry(noon - 60, noon + 60, 0x01), true, true},
        {"one-shot over", Entry(noon - 120, noon - 60, 0x01), false, false},
        {"one-shot later", Entry(noon + 60, noon + 120, 0x01), false, true},
        {"motion only", Entry(noon - 60, noon + 60, 0x04), false, true},
        {"daily now", Entry(noon - 86400 * 3 - 60, noon - 86400 * 3 + 60, 0x11), true, true},
        {"daily over", Entry(noon - 86400 - 120, noon - 86400 - 60, 0x11), false, true},
        {"weekly other day", Entry(noon - 86400 - 60, noon - 86400 + 60, 0x21), false, true},
        {"instant, end passed", Entry(noon - 600, noon - 600, 0x41), true, true},
    };
    for (const Case &c : cases) {
        // Removes the movies and key events of the case before, so each case starts on an empty
        // folder.
        std::filesystem::remove_all("video0");
        std::filesystem::remove("timeLabels0.dat");
        RecordSchedule s;
        s.entries.push_back(c.e);
        ASSERT_TRUE(WriteRecordSchedule(s));
        ChannelRecorder r(0, 4005001, &observer, utc, clock.fn());
        // loaded before the entry starts: nothing rolls or expires yet
        ASSERT_TRUE(r.LoadSchedule(Timeval{c.e.start.seconds - 1, 0}));
        ASSERT_EQ(r.schedule().entries.size(), 1u);
        std::vector<uint8_t> pic = Picture(1);
        RecordFrameResult res = r.RecordFrame(pic.data(), 50, clock.now, nullptr, 0);
        EXPECT_EQ(res.written, c.records) << c.what;
        EXPECT_EQ(r.recording(), c.records) << c.what;
        // The expired one-shot entry goes when the first frame is handled. It must vanish from the
        // schedule file too, or it would return with the next load.
        EXPECT_EQ(r.schedule().entries.size(), c.entryStays ? 1u : 0u) << c.what;
        RecordSchedule onDisk;
        ASSERT_TRUE(ReadRecordSchedule(onDisk));
        EXPECT_EQ(onDisk.entries.size(), c.entryStays ? 1u : 0u) << c.what;
    }
}

TEST_F(RecorderTest, ARecordEntryOfRateZeroOpensAMovieAndWritesNothing) {
    const int32_t noon = kMonday + 12 * kHour;
    RecordSchedule s;
    // The entry is active, so a movie is opened, but a rate of zero makes no frame due.
    s.entries.push_back(Entry(noon - 60, noon + 60, 0x01, 0.0f));
    ASSERT_TRUE(WriteRecordSchedule(s));
    ASSERT_TRUE(rec.LoadSchedule(clock.now));
    for (int i = 0; i < 5; ++i, Advance(100000)) EXPECT_FALSE(Feed(i).written);
    EXPECT_TRUE(rec.recording());
}

TEST_F(RecorderTest, MotionOnlyRatesPaceARecordEntryOfRateZero) {
    const int32_t noon = kMonday + 12 * kHour;
    RecordSchedule s;
    s.entries.push_back(Entry(noon - 60, noon + 60, 0x01, 0.0f));
    // The first entry opens the movie but gives no rate, so the pace comes from this one. 7.9 is
    // cut, not rounded, and 100 frames 10000 microseconds apart cover one second, which gives 7
    // written.
    s.entries.push_back(Entry(noon - 60, noon + 60, 0x84, 7.9f));  // cut to 7
    ASSERT_TRUE(WriteRecordSchedule(s));
    ASSERT_TRUE(rec.LoadSchedule(clock.now));
    int written = 0;
    for (int i = 0; i < 100; ++i, Advance(10000)) written += Feed(i).written;
    EXPECT_EQ(written, 7);  // one second of a 100-frame feed
}

TEST_F(RecorderTest, CreationDropsExpiredOneShotEntriesOnly) {
    const int32_t noon = kMonday + 12 * kHour;
    RecordSchedule s;
    // At noon four of the six entries stay. The ones ending at noon - 100 and noon - 50 do not
    // repeat and are dropped; the daily one that ended at noon - 300 is moved a day ahead instead.
    s.entries = {Entry(noon - 500, noon + 500, 0x01), Entry(noon - 400, noon - 300, 0x11),
                 Entry(noon - 300, noon + 300, 0x04), Entry(noon - 200, noon - 100, 0x01),
                 Entry(noon - 100, noon - 50, 0x04),  Entry(noon + 100, noon + 200, 0x01)};
    ASSERT_TRUE(WriteRecordSchedule(s));
    ASSERT_TRUE(rec.LoadSchedule(clock.now));
    RecordSchedule after = rec.schedule();
    ASSERT_EQ(after.entries.size(), 4u);
    EXPECT_EQ(after.entries[0].start.seconds, noon - 500);
    EXPECT_EQ(after.entries[1].start.seconds, noon - 400 + 86400);  // rolled forward
    EXPECT_EQ(after.entries[2].start.seconds, noon - 300);
    EXPECT_EQ(after.entries[3].start.seconds, noon + 100);
}

TEST(RecorderVersion, VersionWordFollowsTheStoredCodec) {
    struct Case {
        int32_t client;
        FrameCodec codec;
        int32_t word;
    };
    // In these cases the client's own word is kept where it fits the stored codec, as 4000005 does
    // for JPEG and 4005001 for RTjpeg. Otherwise JPEG falls back to 4002004 and RTjpeg to 4002005,
    // also for a client word of 0.
    const Case cases[] = {
        {4000005, FrameCodec::Jpeg, 4000005},    {4000005, FrameCodec::RTjpeg, 4002005},
        {4005001, FrameCodec::Jpeg, 4002004},    {4005001, FrameCodec::RTjpeg, 4005001},
        {2000004001, FrameCodec::Jpeg, 4002004}, {0, FrameCodec::Jpeg, 4002004},
        {0, FrameCodec::RTjpeg, 4002005},
    };
    for (const Case &c : cases) EXPECT_EQ(MovieVersionWord(c.client, c.codec), c.word) << c.client;
}

TEST_F(RecorderTest, StopFromAnotherThreadWhileFramesArriveLeavesWholeMovies) {
    // With 200-byte pictures the small limit also forces splits, so stops and starts meet movies
    // that are just being changed over.
    rec.SetMaxFileSize(5000);
    ASSERT_TRUE(rec.StartInstantRecording(clock.now));
    const Timeval t0 = clock.now;
    Advance(3600LL * 1000000);  // frame times stay in the clock's past
    std::atomic<bool> done{false};
    // The feeder keeps its own time in t. clock.now is left alone until the join, because the
    // recorder may read it from either thread.
    std::thread feeder([&] {
        std::vector<uint8_t> pic = Picture(9, 200);
        Timeval t = t0;
        for (int i = 0; i < 400; ++i) {
            AddMicroseconds(t, t, 40000);
            rec.RecordFrame(pic.data(), 200, t, nullptr, 0);
        }
        done = true;
    });
    // Ends early once the feeder is done, since stops without arriving frames would test nothing.
    for (int i = 0; i < 50 && !done; ++i) {
        rec.StopRecording(t0);
        rec.StartRecording(t0);
    }
    // Joined before the last stop, so no late frame can open another movie while the folder is
    // being read.
    feeder.join();
    rec.StopRecording(clock.now);
    for (const auto &entry : std::filesystem::directory_iterator("video0")) {
        if (entry.path().extension() != ".jmv") continue;
        std::string stem = (entry.path().parent_path() / entry.path().stem()).string();
        // ReadMovie itself checks that each index entry leads to a readable record, so only the
        // trailer is left to test here.
        Movie m = ReadMovie(stem);
        EXPECT_TRUE(m.closed) << stem;
    }
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// A main window that looks at the recorder while it refreshes.
class PeekingObserver : public RecordingsObserver {
public:
    // Calls back into the recorder from inside its own notification. If the recorder sent it while
    // holding a lock that recording() needs, the test would hang here.
    void LocalRecordingsChanged() override {
        if (recorder) seen.push_back(recorder->recording());
    }
    // Null until the test sets it, because the observer has to exist before the recorder that
    // takes its address. Notices before that are not noted down.
    ChannelRecorder *recorder = nullptr;
    std::vector<bool> seen;
};

TEST(RecorderObserver, RefreshOnTheRecordingThreadMayReadTheRecorder) {
    nwtest::ScratchDir dir;
    PeekingObserver observer;
    UtcCalendar utc;
    Timeval now{kMonday, 0};
    ChannelRecorder rec(0, 4000005, &observer, utc, [&] { return now; });
    observer.recorder = &rec;
    ASSERT_TRUE(rec.StartInstantRecording(now));
    ASSERT_TRUE(rec.StopRecording(now));
    // schedule insertion (idle), start key event (recording), stop key event (idle)
    EXPECT_EQ(observer.seen, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace nw
