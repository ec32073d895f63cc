/*
 * Checks the logic behind the recording windows without opening one: names and writer settings of
 * an AVI export, messages and list state for saved clips, and the lines, buttons and watermark
 * check of the file manager. Fixed times are formatted in UTC, either by changing the process's
 * zone for a while or by passing a UTC calendar. The watermark test writes a small recording to
 * disk, lets a worker check it and runs the posted results on its own thread. The last test
 * compares clip commands with the bytes a fake DVR receives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>

#include "connection/display_commands.h"
#include "dialog_fixtures.h"
#include "dialogs/avi_export_model.h"
#include "dialogs/clip_dialogs_model.h"
#include "dialogs/file_manager_model.h"
#include "display/bitmap_font.h"
#include "display/display_overlays.h"
#include "platform/byte_io.h"
#include "recordings/saved_intervals.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

// The local zone is UTC while it lives.
class UtcZone {
public:
    UtcZone() {
        // The value is copied because setenv may invalidate the pointer getenv returned. The comma
        // puts both assignments under the if.
        if (const char *tz = std::getenv("TZ")) old_ = tz, had_ = true;
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again. The variable belongs to the whole process, so no
        // other thread should be formatting local times while this object lives.
        tzset();
    }
    ~UtcZone() {
        // had_ tells an unset TZ from an empty one: the first must be removed again, not set to an
        // empty string.
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

TEST(AviExportModel, DefaultNameKeepsThePaddedDayAndHasNoColons) {
    UtcZone utc;
    // Monday 2026-12-07 09:05:03 UTC.
    EXPECT_EQ(DefaultExportName(0, 1796634303), "camera 1; Mon Dec  7 09;05;03 2026.avi");
    EXPECT_EQ(DefaultExportName(15, 1796634303).substr(0, 11), "camera 16; ");
}

TEST(AviExportModel, BrowsedNamesEndInAvi) {
    EXPECT_EQ(WithAviExtension("clip"), "clip.avi");
    EXPECT_EQ(WithAviExtension("clip.avi"), "clip.avi");
    // The ending is matched with its case and with its dot, so "clip.AVI" and a bare "avi" both
    // get another ".avi".
    EXPECT_EQ(WithAviExtension("clip.AVI"), "clip.AVI.avi");
    EXPECT_EQ(WithAviExtension("avi"), "avi.avi");
}

TEST(AviExportModel, WriterSettingsFromThePictureAndFrameStatistics) {
    AviExportChoice c;
    c.fileName = "x.avi";
    // Input size, span and frame count on the left; the height and milliseconds per frame expected
    // from them on the right.
    struct Case {
        int w, h;
        int64_t spanMs, frames;
        bool caption;
        int outH, ms;
    };
    BitmapFont font;
    font.height = 16;
    const Case cases[] = {
        {640, 240, 0, 0, false, 480, 200},  // half height doubled; no frames: 5 a second
        {320, 240, 10000, 50, false, 240, 200}, {640, 480, 1000, 30, false, 480, 33},
        {640, 240, 1000, 10, true, 480, 100},  // 320 >= 240 + 16
        {640, 310, 1000, 10, true, 310, 100},  // 320 < 310 + 16
    };
    // The height doubles when half the width is at least the height plus the caption's: 320 >= 240
    // doubles 640x240, while 160 < 240 leaves 320x240 alone. The frame time is the span divided by
    // the frames, cut to whole milliseconds: 1000 / 30 = 33.
    for (const Case &k : cases) {
        c.drawTimeStamp = k.caption;
        const AviWriterSettings s = ExportWriterSettings(c, k.w, k.h, k.spanMs, k.frames, &font);
        EXPECT_EQ(s.width, k.w);
        EXPECT_EQ(s.height, k.outH) << k.w << "x" << k.h;
        EXPECT_EQ(s.msPerFrame, k.ms);
        // The font is passed in each time, but the settings carry it only when the time stamp is
        // to be drawn.
        EXPECT_EQ(s.captionFont, k.caption ? &font : nullptr);
        EXPECT_EQ(s.fourcc, "MJPG");
    }
    EXPECT_EQ(ExportCodecText(c), "Motion JPEG, 80% Quality");
}

TEST(AviExportModel, TextsAndTheIntervalEnd) {
    EXPECT_EQ(AviOverwriteQuestion("a.avi"), "File a.avi already exists.  Would you like to overwrite it?");
    EXPECT_EQ(AviOverwriteCaption("a.avi"), "Overwrite a.avi?");
    EXPECT_EQ(CannotCreateMessage("/x/a.avi").text, "Could not create file /x/a.avi.");
    EXPECT_EQ(AviProgressText(25, 100), "Saving Avi (25% Complete)");
    // A total of zero gives 0% and no division, and a count beyond the total stops at 100%.
    EXPECT_EQ(AviProgressText(3, 0), "Saving Avi (0% Complete)");
    EXPECT_EQ(AviProgressText(120, 100), "Saving Avi (100% Complete)");
    // An end with zero seconds counts as not set, whatever its microseconds, and the second time
    // is used in its place.
    EXPECT_EQ(ExportIntervalEnd(Timeval{0, 5}, Timeval{77, 1}), (Timeval{77, 1}));
    EXPECT_EQ(ExportIntervalEnd(Timeval{50, 5}, Timeval{77, 1}), (Timeval{50, 5}));
}

TEST(ClipDialogsModel, SaveResultsAndTheListsButtons) {
    EXPECT_EQ(SaveIntervalMessage(1, "a"), (DialogMessage{"a successfully saved\n", ""}));
    EXPECT_EQ(SaveIntervalMessage(-1, "a"),
              (DialogMessage{"No Files Were Found Within the Interval you specified", "ERROR"}));
    EXPECT_EQ(
        SaveIntervalMessage(-2, "a").text,
        "The interval you have specified does not contain fully contain recorded files.  Only The beginning "
        "part of the interval was saved");
    // Codes -4 and -5 give the user the same message.
    EXPECT_EQ(SaveIntervalMessage(-4, "a"), (DialogMessage{"Invalid filename", "ERROR"}));
    EXPECT_EQ(SaveIntervalMessage(-5, "a"), (DialogMessage{"Invalid filename", "ERROR"}));

    ClipListState s;
    // Filling the list selects the first clip and turns both buttons on; an empty list gives
    // selection -1 and turns them off.
    FillClipList(s, {"a", "b"});
    EXPECT_EQ(s.selected, 0);
    EXPECT_TRUE(s.okEnabled && s.deleteEnabled);
    s.selected = 1;
    EXPECT_EQ(SelectedClip(s), "b");
    SettleClipList(s);
    EXPECT_EQ(s.selected, 1);  // a selection is kept
    FillClipList(s, {});
    EXPECT_EQ(s.selected, -1);
    EXPECT_FALSE(s.okEnabled || s.deleteEnabled);
    // With nothing selected the name is empty, so the list is never read at -1.
    EXPECT_EQ(SelectedClip(s), "");
    EXPECT_EQ(DeleteClipQuestion("a"), "Are you sure you want to delete a?");
}

TEST(FileManagerModel, DurationTable) {
    struct Case {
        int32_t end;
        const char *text;
    };
    const int32_t s = 1700000000;
    // Below an hour the text has minutes and seconds; from an hour on the seconds are dropped, and
    // hours run past 24 without days. The 999999 microseconds never round a second up, and an end
    // of zero or before the start gives "0s".
    for (const Case &c :
         {Case{s + 59, "59s"}, Case{s + 61, "1m, 1s"}, Case{s + 3600, "1h, 0m"},
          Case{s + 3600 * 25 + 120, "25h, 2m"}, Case{s, "0s"}, Case{s - 5, "0s"}, Case{0, "0s"}})
        EXPECT_EQ(FormatDuration(Timeval{s, 0}, Timeval{c.end, 999999}), c.text) << c.end;
}

TEST(FileManagerModel, LinesNameOnlyWhatIsNotTheirNumber) {
    UtcCalendar utc;
    RecordedFileEntry e = MakeKeyEventEntry(42, Timeval{1796634303, 0}, kEntryRecording);
    e.end = Timeval{1796634303 + 61, 0};
    // The fresh entry has no name of its own to show, so the line stops after the duration. Once
    // the name is "door" it follows the closing bracket without a blank.
    EXPECT_EQ(FormatFileLine(e, utc), "VID 00000042  12/07/26  9:05 (1m, 1s)");
    std::snprintf(e.name, sizeof e.name, "door");
    e.type = kEntryMotion;
    EXPECT_EQ(FormatFileLine(e, utc), "MOT 00000042  12/07/26  9:05 (1m, 1s)door");
}

TEST(FileManagerModel, DeleteNeedsARecordingAndTheRight) {
    KeyEventList list{MakeKeyEventEntry(1, Timeval{10, 0}, kEntryRecording),
                      MakeKeyEventEntry(2, Timeval{20, 0}, kEntryMotion)};
    FileAccess local;
    EXPECT_TRUE(FileButtonsFor(list, 0, local).remove);
    EXPECT_FALSE(FileButtonsFor(list, 1, local).remove);  // a motion line: played, saved, verified only
    EXPECT_TRUE(FileButtonsFor(list, 1, local).open && FileButtonsFor(list, 1, local).verify);
    const FileButtons none = FileButtonsFor(list, -1, local);
    EXPECT_FALSE(none.open || none.save || none.verify || none.remove);
    // A remote source at version 4005001 goes by the access flags, where bit 0x80 allows deleting.
    // 0x7F below sets the seven bits under it and still isn't enough.
    FileAccess dvr{true, 4005001, 0x80, 0, false};
    EXPECT_TRUE(FileButtonsFor(list, 0, dvr).remove);
    dvr.accessFlags = 0x7F;
    EXPECT_FALSE(FileButtonsFor(list, 0, dvr).remove);
    // At version 4005000 the flags are not what counts: they are 0 here, and deleting is allowed
    // at login state 2 and refused at 1.
    FileAccess old{true, 4005000, 0, 2, true};
    EXPECT_TRUE(FileButtonsFor(list, 0, old).remove);
    EXPECT_TRUE(FileButtonsFor(list, 0, old).verifyPanel);
    old.loginState = 1;
    EXPECT_FALSE(FileButtonsFor(list, 0, old).remove);
}

// The GUI thread's queue: what the worker posts runs when the test pumps it.
struct PostQueue {
    // Guards jobs, which the worker fills while the test's thread empties it.
    std::mutex lock;
    std::deque<std::function<void()>> jobs;
    WatermarkJob::Post post() {
        // The function keeps a pointer to this queue, so the queue must outlive any job that was
        // given it.
        return [this](std::function<void()> f) {
            std::lock_guard<std::mutex> l(lock);
            jobs.push_back(std::move(f));
        };
    }
    // Waits for one posted function, looking every 5 ms, and runs it on the caller's thread. False
    // means that none came within the time-out, so a worker that never reports fails the test and
    // doesn't hang it.
    bool RunOne(int timeoutMs = 5000) {
        for (int waited = 0; waited < timeoutMs; waited += 5) {
            {
                std::lock_guard<std::mutex> l(lock);
                if (!jobs.empty()) {
                    auto f = std::move(jobs.front());
                    jobs.pop_front();
                    // Runs with the lock still held, so a posted function must not post to this
                    // queue itself: std::mutex can't be locked twice by one thread.
                    f();
                    return true;
                }
            }
            // Sleeps outside the block above, with the lock released, so the worker can post in
            // the meantime.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST(FileManagerModel, WatermarkCheckRunsOnAWorkerAndReportsOnTheGuiThreadOnce) {
    nwtest::ScratchDir dir;
    nwtest::WriteFileBytes("settings.txt", "watermarkKey=00112233445566778899aabbccddeeff\n");
    // A local recording (closed, no watermark block) of three frames.
    std::filesystem::create_directories("video0");
    ByteWriter jmv, seek, labels;
    seek.i32(4002004);
    for (int i = 0; i < 3; ++i) {
        seek.i32(1700000000 + i);
        seek.i32(0);
        // The frame's offset in the .jmv data, taken before any of its bytes are written. A frame
        // here is 15 bytes long, so the offsets are 0, 15 and 30.
        seek.i32(static_cast<int32_t>(jmv.size()));
        jmv.u8(0x0A);
        jmv.u8(0);
        jmv.u8(0);
        jmv.u8(0);
        jmv.f32(1.0f);
        jmv.i32(2);
        jmv.u8(0xFF);
        jmv.u8(0xD8);
        jmv.u8(0);
    }
    jmv.i32(0);
    jmv.bytes("morvane", 7);
    jmv.u8(0);
    nwtest::WriteFileBytes("video0/00000000.jmv", std::string(jmv.data().begin(), jmv.data().end()));
    nwtest::WriteFileBytes("video0/00000000.seek", std::string(seek.data().begin(), seek.data().end()));
    RecordedFileEntry e = MakeKeyEventEntry(0, Timeval{1700000000, 0}, kEntryRecording);
    // The time of the third frame, so the label covers just the span of the frames in the file.
    e.end = Timeval{1700000002, 0};
    WriteRecordedFileEntry(labels, e);
    nwtest::WriteFileBytes("timeLabels0.dat", std::string(labels.data().begin(), labels.data().end()));

    // Declared before the job and so destroyed after it, because the job keeps the function that
    // points to this queue.
    PostQueue gui;
    WatermarkJob job(gui.post(), "Nightwarden");
    std::vector<DialogMessage> shown;
    // Runs only inside RunOne, on this thread, so shown needs no lock.
    auto report = [&](const DialogMessage &m) { shown.push_back(m); };
    // Half a second after the first frame: inside the recording, but not the exact time of any
    // frame.
    const Timeval start{1700000000, 500000};
    ASSERT_TRUE(job.Start(PlaybackSource::Local(), 0, &start, report));
    EXPECT_FALSE(job.Start(PlaybackSource::Local(), 0, &start, report));  // one at a time
    // The report and the end of the job both depend on this call: the message appears, and after
    // it running() is false and a new job may start.
    ASSERT_TRUE(gui.RunOne());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Nightwarden");
    EXPECT_EQ(shown[0].text.rfind("Could not find watermark signature.", 0), 0u) << shown[0].text;
    EXPECT_FALSE(job.running());

    // No selection: a job that ends without a message; the next one runs.
    ASSERT_TRUE(job.Start(PlaybackSource::Local(), 0, nullptr, report));
    // There is no message to pump this time, so the test waits for the worker itself.
    job.Join();
    EXPECT_FALSE(job.running());
    // Long before the only recording, so no file holds this moment and the job reports that it
    // can't open one.
    const Timeval nowhere{1600000000, 0};
    ASSERT_TRUE(job.Start(PlaybackSource::Local(), 0, &nowhere, report));
    ASSERT_TRUE(gui.RunOne());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Could not open file for verification\n");
}

// The clip commands as the fake DVR receives them.
TEST(ClipDialogsModel, ClipRequestsReachTheDvrInServerTime) {
    nwtest::DvrDisplay dvr;
    CameraDisplay &d = *dvr.display;
    d.serverMinutesWest = 480;
    DisplayContext context;
    // The client is 420 minutes west and the server 480, so times sent to it grow by (480 - 420) *
    // 60 = 3600 seconds.
    context.clientMinutesWest = 420;
    DisplayCommands commands(context);
    EXPECT_TRUE(commands.requestClipList(&d));
    EXPECT_TRUE(commands.sendInterval(&d, "gate", Timeval{1700000000, 1}, Timeval{1700000060, 2}, false));
    EXPECT_TRUE(commands.openClip(&d, "gate"));
    EXPECT_TRUE(commands.deleteClip(&d, "gate"));
    const nwtest::Bytes sent = dvr.Sent();
    ByteWriter w;
    // Starts a command in the expected stream: the letter, then the command number as a double.
    auto packet = [&](double arg) {
        w.u8('C');
        w.f64(arg);
    };
    packet(14.0);
    packet(16.0);
    // Five bytes for four letters: the terminating zero is sent and marks the end of the name.
    w.bytes("gate", 5);
    // Only the seconds are moved between the zones; the microseconds 1 and 2 go out as they were
    // given.
    w.i32(1700000000 + 3600);
    w.i32(1);
    w.i32(1700000060 + 3600);
    w.i32(2);
    packet(15.0);
    w.bytes("gate", 5);
    packet(17.0);
    w.bytes("gate", 5);
    // One comparison covers the four commands, so their order and the absence of extra bytes
    // between them are checked too.
    EXPECT_EQ(sent, w.data());
}

}  // namespace
}  // namespace nw
