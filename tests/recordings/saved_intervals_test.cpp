/*
 * Writes two short movies by hand, copies intervals of them into clips, lists and deletes clips,
 * and exports intervals to an AVI file. The fixture lays down the movies and their key events
 * before each test. Clips are checked by reading their records back through the seek index and
 * comparing images, exports by counting the packets in the AVI. The export tests run a whole
 * LocalPlayer session: ExportHost supplies the interval and attaches the writer, and saveState on
 * the display carries the progress, 1 before the session, -1 to cancel and 0 afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../display/display_fakes.h"
#include "playback_fixtures.h"
#include "recordings/avi_writer.h"
#include "recordings/local_playback.h"
#include "recordings/movie_reader.h"
#include "recordings/saved_intervals.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace nw {
namespace {

using nwtest::HandFrame;
using nwtest::ReadFileBytes;
using nwtest::WriteFileBytes;

constexpr int32_t kT0 = 1700000000;
const Timeval kNow{kT0 + 100000, 0};

// Times are counted in tenths of a second after kT0, so At(104) is 10.4 seconds in.
Timeval At(int64_t tenths) {
    Timeval t;
    AddMicroseconds(t, Timeval{kT0, 0}, tenths * 100000);
    return t;
}

// The cast wraps from i = 13 on (260 becomes 4), but the values for 0 to 19 still all differ, so
// an image tells which frame it came from.
std::string Jpeg(int i) {
    return nwtest::jpegOf(nwtest::solid(32, 24, static_cast<uint8_t>(20 * i), 100, 50), 32, 24);
}

// Two recordings of ten frames 100 ms apart: tenths 0-9 and 100-109 (a gap between).
class SavedClips : public ::testing::Test {
protected:
    nwtest::ScratchDir dir;
    void SetUp() override {
        for (int m = 0; m < 2; ++m) {
            std::vector<HandFrame> frames;
            // Frame i of movie m lies at tenth m * 100 + i and holds Jpeg(m * 10 + i); tenth 101
            // is therefore Jpeg(11).
            for (int i = 0; i < 10; ++i) frames.push_back({At(m * 100 + i), Jpeg(m * 10 + i)});
            nwtest::WriteHandMovie(MoviePath("video", 0, m), 4002004, frames);
        }
        // Each key event gives a movie's number with the times of its first and last frame, which
        // leaves tenths 10 to 99 covered by neither.
        WriteFileBytes("timeLabels0.dat", nwtest::HandKeyEvents({{0, At(0), At(9)}, {1, At(100), At(109)}}));
    }
    // The images of a movie's records, entry 0 included.
    static std::vector<std::string> Images(const std::string &path) {
        std::vector<std::string> out;
        auto index = ReadSeekIndexFile(path + ".seek");
        FilePtr f = OpenFile(path + ".jmv", "rb");
        // A missing file gives an empty list, which fails the comparisons in the tests instead of
        // crashing here.
        if (!index || !f) return out;
        for (const SeekEntry &e : index->entries) {
            std::vector<uint8_t> image;
            FrameInfo info;
            SeekTo(f.get(), e.offset);
            // The version word from the index selects how the record is read; a record that gives
            // no frame is left out of the result.
            if (ReadFrameByVersion(f.get(), index->version, image, info, nullptr) == FrameReadError::None)
                out.emplace_back(image.begin(), image.end());
        }
        return out;
    }
};

TEST_F(SavedClips, AnIntervalIsCopiedUpToAndWithTheFirstFrameNotBeforeItsEnd) {
    EXPECT_EQ(SaveInterval("a", At(2), At(5), 0, 4005001, kNow), kSaveIntervalDone);
    // Frames after tenth 2 up to tenth 5: 3, 4, 5.
    EXPECT_EQ(Images("saved0/a"), (std::vector<std::string>{Jpeg(3), Jpeg(4), Jpeg(5)}));
    const std::string jmv = ReadFileBytes("saved0/a.jmv");
    // The length is passed explicitly because the literal holds zero bytes: four zeros, seven
    // letters and one more zero make 12.
    EXPECT_EQ(jmv.substr(jmv.size() - 12), std::string("\0\0\0\0morvane\0", 12));
    auto index = ReadSeekIndexFile("saved0/a.seek");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->version, 4002004);  // the JPEG records keep a JPEG version word
    // The clip's index starts at the first frame copied, not at the requested start, tenth 2.
    EXPECT_EQ(index->entries[0].time, At(3));
    EXPECT_EQ(ListSavedClips(0), std::vector<std::string>{"a"});
    ReaderPtr r = OpenMovie("saved0/a", 0, PlaybackSource::Local());
    EXPECT_TRUE(r);
}

TEST_F(SavedClips, AClipCrossesTheGapAndOneRunningPastTheRecordingsIsCutShortButPlayable) {
    EXPECT_EQ(SaveInterval("across", At(8), At(101), 0, 4005001, kNow), kSaveIntervalDone);
    // A movie's first entry is its start and never played: the copy goes from 9 to 101.
    EXPECT_EQ(Images("saved0/across"), (std::vector<std::string>{Jpeg(9), Jpeg(11)}));
    // The recordings end at tenth 109, before the requested end, so the result differs from a full
    // copy although the clip is kept.
    EXPECT_EQ(SaveInterval("past", At(105), At(500), 0, 4005001, kNow), kSaveIntervalCutShort);
    EXPECT_EQ(Images("saved0/past").size(), 4u);  // 106 to 109
    EXPECT_TRUE(OpenMovie("saved0/past", 0, PlaybackSource::Local()));
}

TEST_F(SavedClips, StartInAGapBadNamesAndExistingClipsCreateNothing) {
    // Tenth 50 lies between the movies; the start is not moved on to the next recording.
    EXPECT_EQ(SaveInterval("gap", At(50), At(60), 0, 4005001, kNow), kSaveIntervalNoFiles);
    EXPECT_FALSE(std::filesystem::exists("saved0/gap.jmv"));
    for (const char *bad : {"", ".", "..", "../x", "a/b", "a\\b", "x..y"})
        EXPECT_EQ(SaveInterval(bad, At(2), At(5), 0, 4005001, kNow), kSaveIntervalBadIndex) << bad;
    EXPECT_EQ(SaveInterval(std::string(100, 'n'), At(2), At(5), 0, 4005001, kNow), kSaveIntervalBadIndex);
    // The name "../x" under saved0 would have landed here, one directory up.
    EXPECT_FALSE(std::filesystem::exists("x.jmv"));
    EXPECT_FALSE(std::filesystem::exists("saved0/x..y.jmv"));

    ASSERT_EQ(SaveInterval("keep", At(2), At(5), 0, 4005001, kNow), kSaveIntervalDone);
    const std::string before = ReadFileBytes("saved0/keep.jmv") + ReadFileBytes("saved0/keep.seek");
    // A different interval is asked for, so an overwrite would change the bytes compared below.
    EXPECT_EQ(SaveInterval("keep", At(100), At(105), 0, 4005001, kNow), kSaveIntervalExists);
    EXPECT_EQ(ReadFileBytes("saved0/keep.jmv") + ReadFileBytes("saved0/keep.seek"), before);
}

TEST_F(SavedClips, ListingAndDeletion) {
    std::filesystem::create_directories("saved0");
    for (const char *n : {"b.jmv", "a.seek", "a.jmv", "x_y.jmv", "x_y.seek", ".jmv"})
        WriteFileBytes(std::string("saved0/") + n, "");
    // Names come back sorted and without extension. The pair a.jmv and a.seek counts once, b is
    // listed without a .seek file, and the bare ".jmv" has no name to list.
    EXPECT_EQ(ListSavedClips(0), (std::vector<std::string>{"a", "b", "x_y"}));
    EXPECT_TRUE(DeleteSavedClip("a", 0));
    EXPECT_FALSE(std::filesystem::exists("saved0/a.jmv"));
    EXPECT_FALSE(std::filesystem::exists("saved0/a.seek"));
    // This file sits where "../victim" would lead from saved0, so the deletion would succeed if
    // the name were not refused.
    WriteFileBytes("victim.jmv", "x");
    EXPECT_FALSE(DeleteSavedClip("../victim", 0));
    EXPECT_TRUE(std::filesystem::exists("victim.jmv"));
}

TEST_F(SavedClips, ExportStepsReadTheIntervalAcrossTheGap) {
    PlaybackFrame frame;
    std::vector<Timeval> times;
    ReaderPtr r;
    // The reader returned by one step is handed to the next, and null ends the interval. The bound
    // keeps a step that never returns null from hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
        r = SaveIntervalStep(std::move(r), PlaybackSource::Local(), At(7), At(103), 0, frame, true, kNow);
        if (!r) break;
        times.push_back(r->current);
    }
    // Both ends are exclusive here, unlike SaveInterval, which includes the frame at the end.
    // Tenth 100 is missing because it is the first entry of its movie.
    EXPECT_EQ(times, (std::vector<Timeval>{At(8), At(9), At(101), At(102)}));
}

// Counts packets without decoding them. A file that cannot be opened gives -1, distinct from an
// AVI with no frames.
int AviFrames(const std::string &path) {
    AVFormatContext *f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return -1;
    AVPacket *p = av_packet_alloc();
    int n = 0;
    while (av_read_frame(f, p) >= 0) {
        ++n;
        // av_read_frame hands over a new reference each time, which must be released before the
        // packet is reused.
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&f);
    return n;
}

// The pane's side of an export: the main window's interval, and the export
// dialog that attaches a writer when the export starts.
struct ExportHost : LocalPlaybackHost {
    Timeval from, to;
    std::vector<std::string> messages;
    std::vector<Timeval> shown;
    // Lets a test step in during playback; it receives the number of frames shown so far, the
    // current one included.
    std::function<void(CameraDisplay &, size_t)> onFrame;
    int started = 0, ended = 0, startFrames = -1;
    bool attach = true;
    int idle = 0;
    size_t last = 0;
    bool pumpMessages(CameraDisplay &) override {
        // Counts calls in a row without a new frame. The twentieth returns false, so a session
        // that stops making progress ends instead of looping forever.
        idle = shown.size() == last ? idle + 1 : 0;
        last = shown.size();
        return idle < 20;
    }
    bool exportInterval(CameraDisplay &, Timeval &f, Timeval &t) override {
        f = from;
        t = to;
        return true;
    }
    void exportStarted(CameraDisplay &d, int frames, int seconds) override {
        ++started;
        startFrames = frames;
        // Plays the dialog that gives up: no writer is attached, and -1 tells the player to
        // cancel.
        if (!attach) {
            d.saveState = -1;
            return;
        }
        AviWriterSettings s;
        s.path = "out.avi";
        s.width = 32;
        s.height = 24;
        // Widened before the multiplication so that the milliseconds are computed in 64 bits.
        s.msPerFrame = ExportMsPerFrame(int64_t{seconds} * 1000, frames);
        std::string error;
        AttachAviWriter(d, AviWriter::Create(s, &error), false);
    }
    void exportEnded(CameraDisplay &) override { ++ended; }
    void showMessage(CameraDisplay &, const std::string &text, const std::string &caption) override {
        messages.push_back(caption + ": " + text);
    }
    void frameShown(CameraDisplay &d, const Timeval &t, int) override {
        // Stored before the hook runs, so that the count passed to it includes this frame.
        shown.push_back(t);
        if (onFrame) onFrame(d, shown.size());
    }
    void playbackEnded(CameraDisplay &d) override { d.captureState = 2; }
};

TEST_F(SavedClips, ALocalPaneExportsItsIntervalAndFinishesTheFileOnce) {
    nwtest::FakePlaybackClock clock;
    ExportHost host;
    host.from = At(2);
    host.to = At(104);
    // Declared before the display, whose hooks point to it, so that it is destroyed after the
    // display.
    AviExportFrames avi;
    PipelineHooks hooks;
    hooks.avi = &avi;
    nwtest::TestDisplay td(32, 24, PixelFormat::xrgb32(), hooks);
    td.d->displayId = 2;
    // Set before the session starts; with it the player asks the host for an interval to export.
    td.d->saveState = 1;
    LocalPlayer player(PlaybackSource::Local(), clock, host);
    player.PlayLocalSession(*td.d, "", Timeval{});
    EXPECT_EQ(host.started, 1);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Save Complete!: Finished saving out.avi"});
    // The writer has been detached from the display by the time the session returns.
    EXPECT_EQ(td.d->aviWriter.load(), nullptr);
    EXPECT_EQ(td.d->saveState.load(), 0);
    // Tenths 3-9 and 101-103: ten frames.
    EXPECT_EQ(host.shown.size(), 10u);
    EXPECT_EQ(AviFrames("out.avi"), 10);
}

TEST_F(SavedClips, ACancelledExportKeepsWhatWasWrittenAndOneWithoutWriterEndsQuietly) {
    nwtest::FakePlaybackClock clock;
    AviExportFrames avi;
    PipelineHooks hooks;
    hooks.avi = &avi;
    {
        ExportHost host;
        host.from = At(0);
        host.to = At(109);
        host.onFrame = [](CameraDisplay &d, size_t n) {
            // Cancels from within the third frame's callback. That frame still reaches the file,
            // which therefore holds three: tenths 1, 2 and 3.
            if (n == 3) d.saveState = -1;
        };
        nwtest::TestDisplay td(32, 24, PixelFormat::xrgb32(), hooks);
        td.d->displayId = 2;
        td.d->saveState = 1;
        LocalPlayer player(PlaybackSource::Local(), clock, host);
        player.PlayLocalSession(*td.d, "", Timeval{});
        EXPECT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(AviFrames("out.avi"), 3);
    }
    {
        ExportHost host;
        host.attach = false;
        host.from = At(0);
        host.to = At(109);
        nwtest::TestDisplay td(32, 24, PixelFormat::xrgb32(), hooks);
        td.d->displayId = 3;
        td.d->saveState = 1;
        LocalPlayer player(PlaybackSource::Local(), clock, host);
        player.PlayLocalSession(*td.d, "", Timeval{});
        // exportEnded is called even though no writer was attached; only the message is left out.
        // The out.avi of the block above still exists, so the file is not checked here.
        EXPECT_EQ(host.ended, 1);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(td.d->saveState.load(), 0);
    }
}

}  // namespace
}  // namespace nw
