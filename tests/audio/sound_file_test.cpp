/*
 * Checks sound files from both sides: what the recorder puts on disk and tidies up when it is
 * created, and how the reader opens, seeks and reads on. The tests use real files with relative
 * names, so a ScratchDir is declared before anything is written. Reader tests build files byte by
 * byte with frame k filled with k, so one byte tells which frame came back. Recorder tests run on
 * a clock they set by hand. A reader is moved into each call and handed back, or null comes back
 * on failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/sound_file_reader.h"
#include "audio/sound_recorder.h"
#include "platform/byte_io.h"
#include "support/scratch_dir.h"
#include "support/zone_scope.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using nwtest::ReadFileBytes;
using nwtest::ScratchDir;
using nwtest::WriteFileBytes;

// One frame lasts 20 ms: 160 samples at 8000 a second. A group of ten spans 200 ms.
constexpr int64_t kFrameUs = 20000;

Timeval At(int64_t us) { return FromMicroseconds(us); }
// A whole second; the int64_t factor is needed because the product does not fit in 32 bits.
const int64_t kT0 = int64_t{1700000000} * 1000000;

// A sound file made by hand: groups of n frames of F bytes (frame k filled
// with k), marks at the given times, and an end record when closed.
std::vector<uint8_t> MakeSoundFile(int frames, int n, std::vector<int64_t> groupTimes, bool closed,
                                   int64_t endUs, SoundFileHeader h = {}) {
    h.framesPerSync = n;
    std::vector<uint8_t> out = SerializeSoundFileHeader(h);
    for (int k = 0; k < frames; ++k) {
        // A mark goes before the first frame of each group, a short last one included: 35 frames
        // with n = 10 give marks before frames 0, 10, 20 and 30. at() throws if there are fewer
        // times than groups.
        if (k % n == 0) {
            auto mark = SerializeSoundMark('\n', 'z', At(groupTimes.at(k / n)));
            out.insert(out.end(), mark.begin(), mark.end());
        }
        // The fill is one byte, so frames stay distinct only up to 256 of them; the tests use at
        // most 60.
        out.insert(out.end(), h.frameBytes, static_cast<uint8_t>(k));
    }
    // Without the end record the file looks like one still being recorded, and endUs has no
    // effect.
    if (closed) {
        auto end = SerializeSoundMark('e', 'e', At(endUs));
        out.insert(out.end(), end.begin(), end.end());
    }
    return out;
}

void Write(const std::string &path, const std::vector<uint8_t> &bytes) {
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// Groups without gaps between them: with n = 10, four groups start 0, 200, 400 and 600 ms after
// start.
std::vector<int64_t> EvenGroups(int groups, int n, int64_t start) {
    std::vector<int64_t> t;
    for (int g = 0; g < groups; ++g) t.push_back(start + g * n * kFrameUs);
    return t;
}

// A clock the test moves.
struct TestClock {
    // Shared, so that functions made by fn() follow later changes and may outlive the TestClock;
    // atomic, so that another thread may read the time while the test sets it.
    std::shared_ptr<std::atomic<int64_t>> us = std::make_shared<std::atomic<int64_t>>(kT0);
    std::function<Timeval()> fn() const {
        auto p = us;
        return [p] { return At(p->load()); };
    }
};

// One input buffer: a ramp of 160 samples of 16 bits, starting at v, so that different v give
// different input.
std::vector<uint8_t> Buffer(int16_t v) {
    std::vector<uint8_t> b(kSoundInputBytes);
    for (int i = 0; i < 160; ++i) StoreU16(&b[2 * i], static_cast<uint16_t>(v + i));
    return b;
}

// The zone is fixed so that header checks do not depend on the machine; the test of the machine's
// zone clears it again.
SoundRecorderOptions Options(const TestClock &clock) {
    SoundRecorderOptions o;
    o.version = 4000005;
    o.zone = SoundFileZone{480, 0};
    o.clock = clock.fn();
    return o;
}

TEST(SoundConfig, LinesAreReadInOrderAndBounded) {
    ScratchDir dir;
    WriteFileBytes("soundConfig0",
                   "dev: /dev/dsp1\nmixer: " + std::string(1000, 'm') +
                       "\nmotion threshold: 40\nmotion buffer: 90\nrecord cameras: 1011\nrecord motion: 0\n"
                       "record continuous: 1\n");
    bool found = false;
    SoundRecorderSettings s = ReadSoundConfig("soundConfig0", &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(s.device, "/dev/dsp1");
    EXPECT_EQ(s.mixerDevice.size(), 399u);
    EXPECT_EQ(s.motionThreshold, 40);
    // 90 is held to the upper bound of 60; the second config has -3 raised to 0.
    EXPECT_EQ(s.motionBuffer, 60);
    // Digit i belongs to camera i, so 1011 turns on 0, 2 and 3. Camera 4 has no digit and stays
    // off.
    EXPECT_TRUE(s.recordCameras[0] && !s.recordCameras[1] && s.recordCameras[3] && !s.recordCameras[4]);
    EXPECT_FALSE(s.recordMotion);
    EXPECT_TRUE(s.recordContinuous);

    // A line out of place stops the reading: it and the later ones keep defaults.
    WriteFileBytes("soundConfig1",
                   "dev: x\nmixer: y\nmotion threshold: 3\nmotion buffer: -3\nrecord motion: 0\n");
    s = ReadSoundConfig("soundConfig1");
    EXPECT_EQ(s.motionBuffer, 0);
    // The file says 0, but that line stands where the camera line was expected, so the default of
    // true survives.
    EXPECT_TRUE(s.recordMotion);
    EXPECT_FALSE(s.recordContinuous);
    ReadSoundConfig("soundConfig9", &found);
    EXPECT_FALSE(found);
}

TEST(SoundRecorder, DefaultSettingsWriteNoFileButCodeEveryBuffer) {
    ScratchDir dir;
    TestClock clock;
    // No config file exists, so continuous recording is off and no file is opened; coded frames
    // still reach the ring.
    auto recorder = CreateSoundRecorder(0, Options(clock));
    for (int k = 0; k < 30; ++k)
        recorder->RecordSoundFrame(Buffer(0).data(), kSoundInputBytes, At(kT0 + k * kFrameUs));
    EXPECT_EQ(recorder->ring().stored.load(), 30);
    EXPECT_FALSE(recorder->fileOpen());
    EXPECT_TRUE(fs::is_directory("sound0"));  // the folder is there before anything is recorded
    EXPECT_TRUE(fs::is_empty("sound0"));
    EXPECT_FALSE(fs::exists("soundEvent0"));
}

TEST(SoundRecorder, ContinuousRecordingWritesTheFileLayoutAndIndex) {
    ScratchDir dir;
    TestClock clock;
    WriteFileBytes("soundConfig0",
                   "dev: /dev/dsp\nmixer: /dev/mixer\nmotion threshold: 128\nmotion buffer: 5\n"
                   "record cameras: 1\nrecord motion: 0\nrecord continuous: 1\n");
    {
        auto recorder = CreateSoundRecorder(0, Options(clock));
        std::vector<std::vector<uint8_t>> coded;
        for (int k = 0; k < 12; ++k) {
            std::vector<uint8_t> in = Buffer(static_cast<int16_t>(k * 100));
            auto c = recorder->Record(in.data(), kSoundInputBytes, At(kT0 + k * kFrameUs));
            coded.emplace_back(c.begin(), c.end());
        }
        recorder.reset();  // closes the file at the clock's time
        std::string bytes = ReadFileBytes("sound0/00000000");
        // A 96-byte header, a 10-byte mark with ten 33-byte frames, a second mark with two frames,
        // and the 10-byte end record: 522 bytes. A full group takes 340, which puts the second
        // mark at 436 and its first frame at 446.
        ASSERT_EQ(bytes.size(), 96u + 10 + 10 * 33 + 10 + 2 * 33 + 10);
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
        SoundFileHeader h;
        ASSERT_TRUE(ParseSoundFileHeader(p, bytes.size(), h));
        // The length is given so that the zero byte after the 13 characters is compared too.
        EXPECT_EQ(std::string(bytes.data(), 14), std::string("morvane_audio\0", 14));
        EXPECT_EQ(h.version, 4000005);
        EXPECT_EQ(h.framesPerSync, 10);
        EXPECT_EQ(h.codecType, 0);
        EXPECT_EQ(h.frameBytes, 33);
        EXPECT_EQ(h.rate, 8000);
        EXPECT_EQ(h.start, At(kT0));
        EXPECT_EQ(h.minutesWest, 480);
        EXPECT_EQ(bytes.substr(94, 2), "\n\n");
        Timeval t;
        ASSERT_TRUE(ParseSoundMark(p + 96, '\n', 'z', t));
        EXPECT_EQ(t, At(kT0));
        EXPECT_EQ(std::vector<uint8_t>(p + 106, p + 139), coded[0]);
        ASSERT_TRUE(ParseSoundMark(p + 96 + 340, '\n', 'z', t));
        EXPECT_EQ(t, At(kT0 + 10 * kFrameUs));
        EXPECT_EQ(std::vector<uint8_t>(p + 446, p + 479), coded[10]);
        ASSERT_TRUE(ParseSoundMark(p + bytes.size() - 10, 'e', 'e', t));
        EXPECT_EQ(t, At(kT0));  // the clock never moved

        auto index = ParseSoundEvents(*ReadWholeFile("soundEvent0"));
        ASSERT_EQ(index.size(), 1u);
        EXPECT_EQ(index[0].type, 1);
        EXPECT_EQ(index[0].number, 0);
        EXPECT_EQ(index[0].start, At(kT0));
        // The index takes its end from the clock at closing, as the end record does, not from the
        // last frame at 220 ms.
        EXPECT_EQ(index[0].end, At(kT0));
    }
}

// Without a zone in its options the recorder writes this machine's: minutes
// west outside daylight saving time and the daylight-saving flag at the time
// it is created.
TEST(SoundRecorder, FileHeadersCarryTheMachinesZone) {
    struct Case {
        const char *tz;
        int64_t at;
        int32_t minutesWest, dstFlag;
    };
    const Case cases[] = {
        {"America/Los_Angeles", kT0, 480, 0},                            // 2023-11-14: PST
        {"America/Los_Angeles", int64_t{1689400000} * 1000000, 480, 1},  // 2023-07-15: PDT
        {"Asia/Tokyo", kT0, -540, 0},
        {"UTC", kT0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tz);
        nwtest::ZoneScope zone(c.tz);
        ScratchDir dir;
        TestClock clock;
        // The daylight flag depends on the date, so the clock must show the case's time before the
        // recorder is created.
        clock.us->store(c.at);
        WriteFileBytes("soundConfig0",
                       "dev: a\nmixer: b\nmotion threshold: 1\nmotion buffer: 5\nrecord cameras: 1\n"
                       "record motion: 0\nrecord continuous: 1\n");
        SoundRecorderOptions options = Options(clock);
        // Drops the fixed 480 from Options, which would hide the zone set above.
        options.zone.reset();
        auto recorder = CreateSoundRecorder(0, options);
        recorder->Record(Buffer(0).data(), kSoundInputBytes, At(c.at));
        recorder.reset();
        std::string bytes = ReadFileBytes("sound0/00000000");
        SoundFileHeader h;
        ASSERT_TRUE(ParseSoundFileHeader(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), h));
        // East is negative: Tokyo, nine hours ahead, gives -540. Los Angeles gives 480 in July
        // too; 420 would mean the daylight hour had been counted.
        EXPECT_EQ(h.minutesWest, c.minutesWest);
        EXPECT_EQ(h.dstFlag, c.dstFlag);
    }
}

TEST(SoundRecorder, AFullFileIsFollowedByTheNextNumberWhereItEnded) {
    ScratchDir dir;
    TestClock clock;
    WriteFileBytes("soundConfig0",
                   "dev: a\nmixer: b\nmotion threshold: 1\nmotion buffer: 5\nrecord cameras: 1\n"
                   "record motion: 0\nrecord continuous: 1\n");
    fs::remove_all("sound0");  // made again when recording starts
    auto recorder = CreateSoundRecorder(0, Options(clock));
    fs::remove_all("sound0");
    // The frames alone take 60 * 33 = 1980 bytes, so a limit of 1000 forces at least one change of
    // file.
    recorder->setMaxFileBytes(1000);
    for (int k = 0; k < 60; ++k) recorder->Record(Buffer(0).data(), kSoundInputBytes, At(kT0 + k * kFrameUs));
    EXPECT_TRUE(recorder->fileOpen());
    recorder.reset();
    auto index = ParseSoundEvents(*ReadWholeFile("soundEvent0"));
    ASSERT_GE(index.size(), 2u);
    // Compares each record with the one after it: a file starts exactly where the last one ended,
    // so no time is lost at the change.
    for (size_t i = 0; i + 1 < index.size(); ++i) {
        EXPECT_EQ(index[i + 1].number, index[i].number + 1);
        EXPECT_EQ(index[i + 1].start, index[i].end);
        EXPECT_TRUE(fs::exists(SoundFilePath("sound", 0, index[i].number)));
    }
}

TEST(SoundFileReader, EndsAtTheEndRecordOrTheLastSyncMarkAndSeeksToTheFrame) {
    ScratchDir dir;
    const int n = 10;
    Write("sound0/00000003", MakeSoundFile(35, n, EvenGroups(4, n, kT0), false, 0));
    SoundReaderPtr r = OpenSoundFile("sound0/00000003");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fileNumber, 3);
    EXPECT_EQ(r->start, At(kT0));
    EXPECT_EQ(r->end, At(kT0 + 30 * kFrameUs));  // no end record: the last mark
    // The last mark sits at byte 1116, so the five frames behind it lie beyond the reported end.
    EXPECT_EQ(r->endPosition, 96 + 3 * 340);

    // 50 ms after the mark of group 1: frame 2 of that group.
    r = SeekSoundTime(std::move(r), At(kT0 + 10 * kFrameUs + 50000));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->frameInGroup, 2);
    uint8_t frame[kMaxSoundFrameBytes];
    r = ReadSoundFrame(std::move(r), frame);
    ASSERT_TRUE(r);
    // Group 1 begins with frame 10, so its frame 2 is frame 12. The seek only sets the position:
    // the next read returns the sought frame, and the one after it goes on with 13.
    EXPECT_EQ(frame[0], 12);
    EXPECT_EQ(r->frameTime, At(kT0 + 12 * kFrameUs));
    r = ReadSoundFrame(std::move(r), frame);
    EXPECT_EQ(frame[0], 13);

    Write("sound0/00000004", MakeSoundFile(15, n, EvenGroups(2, n, kT0), true, kT0 + 15 * kFrameUs));
    r = OpenSoundFile("sound0/00000004");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->end, At(kT0 + 15 * kFrameUs));
    r = SeekSoundTime(std::move(r), At(kT0 + 14 * kFrameUs));
    ASSERT_TRUE(r);
    r = ReadSoundFrame(std::move(r), frame);
    ASSERT_TRUE(r);
    EXPECT_EQ(frame[0], 14);
    // The end record is not a frame, and no next file follows.
    EXPECT_FALSE(ReadSoundFrame(std::move(r), frame));

    // A time outside the file is refused, here by one microsecond before the start and below by
    // one frame past the end. The end itself is accepted, as the next test shows.
    EXPECT_FALSE(SeekSoundTime(OpenSoundFile("sound0/00000004"), At(kT0 - 1)));
    EXPECT_FALSE(SeekSoundTime(OpenSoundFile("sound0/00000004"), At(kT0 + 16 * kFrameUs)));
}

// Every time from a file's start to its end seeks to the frame that holds
// it: frames are 20 ms apart from the start, frame k is filled with k, and a
// time after the last frame's start takes the last frame.
TEST(SoundFileReader, EveryTimeInsideAFileSeeksToItsFrame) {
    struct Case {
        const char *name;
        int frames;
        bool closed;
        int64_t endUs;
    };
    const Case cases[] = {
        {"closed, last group full", 30, true, kT0 + 30 * kFrameUs},
        {"closed, last group full, ended at its last frame", 30, true, kT0 + 29 * kFrameUs},
        {"closed, last group of five", 25, true, kT0 + 25 * kFrameUs},
        {"closed, one full group", 10, true, kT0 + 10 * kFrameUs},
        {"open, ends at its last mark", 30, false, kT0 + 20 * kFrameUs},
        {"open, last group of three", 23, false, kT0 + 20 * kFrameUs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // Rounded up, so a part group gets its mark too: (25 + 9) / 10 = 3.
        const int groups = (c.frames + 9) / 10;
        Write("sound0/00000000", MakeSoundFile(c.frames, 10, EvenGroups(groups, 10, kT0), c.closed, c.endUs));
        // Steps of 10 ms try frames at their start and their middle. The bound is inclusive
        // because the end time itself must be found.
        for (int64_t t = kT0; t <= c.endUs; t += kFrameUs / 2) {
            SCOPED_TRACE(t - kT0);
            SoundReaderPtr r = SeekSoundTime(OpenSoundFile("sound0/00000000"), At(t));
            ASSERT_TRUE(r);
            uint8_t frame[kMaxSoundFrameBytes];
            r = ReadSoundFrame(std::move(r), frame);
            ASSERT_TRUE(r);
            // At the end of the closed file of 30 frames t is 600 ms and the division gives 30,
            // one too many; the minimum brings it back to 29. In the open cases t stops at the
            // last mark, so k never passes 20.
            const int64_t k = std::min<int64_t>((t - kT0) / kFrameUs, c.frames - 1);
            EXPECT_EQ(frame[0], k);
            EXPECT_EQ(r->frameTime, At(kT0 + k * kFrameUs));
        }
    }
}

TEST(SoundFileReader, SeekingEndsOnMarksWithEqualOrDisorderedTimes) {
    ScratchDir dir;
    // Every mark carries the same time, then a mark going backwards.
    std::vector<int64_t> same(6, kT0);
    same[5] = kT0 - 5000000;
    Write("sound0/00000000", MakeSoundFile(60, 10, same, true, kT0 + 2000000));
    // No frame is the right one with such marks, so null and a found frame both pass. What counts
    // is that the search returns and leaves no position outside a group of ten.
    for (int64_t t : {kT0, kT0 + 1000, kT0 + 1900000}) {
        SoundReaderPtr r = SeekSoundTime(OpenSoundFile("sound0/00000000"), At(t));
        if (r) {
            EXPECT_LT(r->frameInGroup, 10);
        }
    }
    // A group whose mark is missing stops the search.
    std::vector<uint8_t> bytes = MakeSoundFile(30, 10, EvenGroups(3, 10, kT0), true, kT0 + 30 * kFrameUs);
    // The first byte of group 1's mark, at 436, where a newline stood. Frame 15 lies in that
    // group, so the seek gives null.
    bytes[96 + 340] = 'X';
    Write("sound0/00000001", bytes);
    EXPECT_FALSE(SeekSoundTime(OpenSoundFile("sound0/00000001"), At(kT0 + 15 * kFrameUs)));
}

TEST(SoundFileReader, BadHeadersAreRefused) {
    ScratchDir dir;
    struct Case {
        const char *what;
        int n, type, rate, frameBytes;
        bool magicOk;
    };
    const Case cases[] = {{"no frames per sync", 0, 0, 8000, 33, true},
                          {"rate 0", 10, 0, 0, 33, true},
                          {"huge frames", 10, 0, 8000, 1 << 30, true},
                          {"unknown codec", 10, 9, 8000, 33, true},
                          {"wrong magic", 10, 0, 8000, 33, false}};
    for (const Case &c : cases) {
        SoundFileHeader h;
        h.codecType = c.type;
        h.rate = c.rate;
        h.frameBytes = c.frameBytes;
        std::vector<uint8_t> bytes = SerializeSoundFileHeader(h);
        // The frames-per-sync value is written over bytes 22 to 25 of the finished header, so that
        // 0 can be tested like the other bad fields.
        ByteWriter w;
        w.i32(c.n);
        std::copy(w.data().begin(), w.data().end(), bytes.begin() + 22);
        if (!c.magicOk) bytes[0] = 'M';
        // A valid mark and 100 more bytes follow, so the refusal cannot come from a file that
        // stops after its header.
        auto mark = SerializeSoundMark('\n', 'z', At(kT0));
        bytes.insert(bytes.end(), mark.begin(), mark.end());
        bytes.insert(bytes.end(), 100, 0);
        Write("sound0/00000007", bytes);
        EXPECT_FALSE(OpenSoundFile("sound0/00000007")) << c.what;
    }
    EXPECT_FALSE(OpenSoundFile("sound0/missing"));
}

TEST(SoundFileReader, ReadsOnIntoTheNextFileOnlyWhenItFollowsClosely) {
    ScratchDir dir;
    const int64_t firstEnd = kT0 + 10 * kFrameUs;
    // Two pairs: file 1 starts 1.8 s after file 0 ends, file 6 starts 4.8 s after file 5 ends. The
    // unused numbers between them keep the pairs apart.
    Write("sound0/00000000", MakeSoundFile(10, 10, {kT0}, true, firstEnd));
    Write("sound0/00000001", MakeSoundFile(10, 10, {kT0 + 2000000}, true, kT0 + 2200000));
    Write("sound0/00000005", MakeSoundFile(10, 10, {kT0}, true, firstEnd));
    Write("sound0/00000006", MakeSoundFile(10, 10, {kT0 + 5000000}, true, kT0 + 5200000));
    uint8_t frame[kMaxSoundFrameBytes];
    SoundReaderPtr r = OpenSoundFile("sound0/00000000");
    for (int k = 0; k < 10; ++k) r = ReadSoundFrame(std::move(r), frame);
    ASSERT_TRUE(r);
    r = ReadSoundFrame(std::move(r), frame);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fileNumber, 1);
    EXPECT_EQ(r->frameTime, At(kT0 + 2000000));

    r = OpenSoundFile("sound0/00000005");
    for (int k = 0; k < 10; ++k) r = ReadSoundFrame(std::move(r), frame);
    ASSERT_TRUE(r);
    EXPECT_FALSE(ReadSoundFrame(std::move(r), frame));  // a 5 s gap is not jumped
}

TEST(SoundFileReader, FindsTheFileOfATimeThroughTheIndex) {
    ScratchDir dir;
    Write("sound0/00000000", MakeSoundFile(20, 10, EvenGroups(2, 10, kT0), true, kT0 + 20 * kFrameUs));
    // This file has no end record; its last mark lies 200 ms after its start, and the time sought
    // below, 100 ms in, comes before that.
    Write("sound0/00000001", MakeSoundFile(20, 10, EvenGroups(2, 10, kT0 + 10000000), false, 0));
    const int32_t s0 = static_cast<int32_t>(kT0 / 1000000);
    std::vector<SoundEventRecord> index = {{1, 0, At(kT0), At(kT0 + 20 * kFrameUs)},
                                           {1, 1, At(kT0 + 10000000), {}}};  // still open
    Write("soundEvent0", SerializeSoundEvents(index));
    SoundFileSet local;
    SoundReaderPtr r = FindSoundFileAt(At(kT0 + 5 * kFrameUs), 0, local);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fileNumber, 0);
    EXPECT_EQ(r->frameInGroup, 5);
    r = FindSoundFileAt(At(kT0 + 10000000 + 5 * kFrameUs), 0, local);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fileNumber, 1);
    EXPECT_EQ(r->frameInGroup, 5);
    EXPECT_FALSE(FindSoundFileAt({s0 - 100, 0}, 0, local));
    EXPECT_FALSE(FindSoundFileAt({s0 + 3600, 0}, 0, local));

    // A CD set: the index and the files move by the zone shift and the offset.
    SoundFileSet cd;
    cd.cdMode = true;
    cd.zoneShiftSeconds = -3600;
    cd.offsetSeconds = -3600;
    r = FindSoundFileAt(At(kT0 - 3600000000LL + 5 * kFrameUs), 0, cd);
    ASSERT_TRUE(r);
    // The zone shift and the offset are not summed: the file appears one hour earlier, not two.
    EXPECT_EQ(r->start, At(kT0 - 3600000000LL));
    EXPECT_EQ(r->frameInGroup, 5);
}

// The shift is the set's minutes west less the recording's, in seconds: (420 - 480) * 60 = -3600.
// Daylight saving takes an hour off the set's value first: (420 - 60 - 420) * 60 = -3600.
TEST(SoundFileReader, ZoneShiftOfACdIndex) {
    // Recorded 480 minutes west (the default when the set has no minuteswest).
    EXPECT_EQ(SoundIndexZoneShift(480, false, 480), 0);
    EXPECT_EQ(SoundIndexZoneShift(420, false, 480), -3600);
    EXPECT_EQ(SoundIndexZoneShift(420, true, 420), -3600);  // the set's default under daylight saving
}

TEST(SoundRecorder, StartupCheckDropsBadFilesAndEmptiesTheIndexOfAnEmptyFolder) {
    ScratchDir dir;
    TestClock clock;
    const int64_t now = kT0 + 3600000000LL;
    clock.us->store(now);
    WriteFileBytes("soundConfig0", "dev: /dev/dsp\n");
    std::vector<SoundEventRecord> index = {{1, 0, At(kT0), At(kT0 + 10 * kFrameUs)},
                                           {1, 1, At(kT0 + 100 * kFrameUs), {}},
                                           {1, 2, At(kT0 + 5 * kFrameUs), At(kT0 + 200 * kFrameUs)}};
    // Without files nothing the index lists exists: it is written empty, so
    // the next file's record is not appended behind stale ones.
    Write("soundEvent0", SerializeSoundEvents(index));
    CreateSoundRecorder(0, Options(clock));
    EXPECT_TRUE(ReadWholeFile("soundEvent0")->empty());
    // An index that is already empty, or missing, stays as it is.
    CreateSoundRecorder(0, Options(clock));
    EXPECT_TRUE(ReadWholeFile("soundEvent0")->empty());
    fs::remove("soundEvent0");
    CreateSoundRecorder(0, Options(clock));
    EXPECT_FALSE(fs::exists("soundEvent0"));

    // The index was removed above, so the records read back at the end are made from these files.
    Write("sound0/00000000", MakeSoundFile(10, 10, {kT0}, true, kT0 + 10 * kFrameUs));
    Write("sound0/00000001", MakeSoundFile(20, 10, EvenGroups(2, 10, kT0 + 100 * kFrameUs), false, 0));
    Write("sound0/00000002", MakeSoundFile(10, 10, {kT0 + 5 * kFrameUs}, true, kT0 + 200 * kFrameUs));
    // Not in the index, and it ends after now.
    Write("sound0/00000003", MakeSoundFile(10, 10, {now + 1000000}, true, now + 2000000));
    Write("sound0/notes", {1, 2, 3});
    auto recorder = CreateSoundRecorder(0, Options(clock));
    EXPECT_TRUE(fs::exists("sound0/00000000"));
    EXPECT_TRUE(fs::exists("sound0/00000001"));
    EXPECT_FALSE(fs::exists("sound0/00000002"));  // starts before the previous end
    EXPECT_FALSE(fs::exists("sound0/00000003"));
    // One above the highest number found, 3, even though that file was just dropped.
    EXPECT_EQ(recorder->nextFileNumber(), 4);
    auto kept = ParseSoundEvents(*ReadWholeFile("soundEvent0"));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], index[0]);
    EXPECT_EQ(kept[1].number, 1);
    EXPECT_EQ(kept[1].end, At(kT0 + 110 * kFrameUs));  // the open file's last mark
}

TEST(SoundFileReader, RecordedSoundDecodesBack) {
    ScratchDir dir;
    TestClock clock;
    WriteFileBytes("soundConfig0",
                   "dev: a\nmixer: b\nmotion threshold: 1\nmotion buffer: 5\nrecord cameras: 1\n"
                   "record motion: 1\nrecord continuous: 1\n");
    auto recorder = CreateSoundRecorder(0, Options(clock));
    for (int k = 0; k < 25; ++k)
        recorder->Record(Buffer(static_cast<int16_t>(k)).data(), kSoundInputBytes, At(kT0 + k * kFrameUs));
    // The end record takes the clock's time, so the clock moves to 500 ms, where frame 24 ends;
    // left alone, it would close the file at its own start.
    clock.us->store(kT0 + 25 * kFrameUs);
    recorder.reset();
    SoundReaderPtr r = FindSoundFileAt(At(kT0), 0, SoundFileSet{});
    ASSERT_TRUE(r);
    auto ring = CreateSoundFrameRing(0);
    std::vector<uint8_t> in;
    int frames = 0;
    int16_t samples[kMaxDecodedSamples];
    int count = 0;
    // The reader is moved in and handed back each time, and null after the last frame ends the
    // loop. Sample counts and times are compared, not sample values.
    while ((r = ReadAndDecodeSoundFrame(std::move(r), samples, &count))) {
        ASSERT_EQ(count, 160);
        EXPECT_EQ(r->frameTime, At(kT0 + frames * kFrameUs));
        ++frames;
    }
    EXPECT_EQ(frames, 25);  // each frame once, in order
}

}  // namespace
}  // namespace nw
