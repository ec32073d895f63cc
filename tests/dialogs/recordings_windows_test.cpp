/*
 * Drives the save, saved-clip, file manager and export dialogs against real files and a fake host.
 * A test writes recordings or sets up a display, opens a dialog, presses buttons by name, and then
 * checks the prompts, the files on disk, the calls the host noted down or the bytes sent to a DVR.
 * Recordings have to be written before the dialog that lists or saves them is used. What a dialog
 * posts to the GUI waits in the host's queue until the test runs it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dialog_fixtures.h"
#include "dialogs/avi_export_dialog.h"
#include "dialogs/file_manager_dialog.h"
#include "dialogs/recordings_dialog_host.h"
#include "dialogs/saved_clip_dialogs.h"
#include "platform/byte_io.h"
#include "recordings/key_events.h"
#include "recordings/local_calendar.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_list_box.h"

namespace nw {
namespace {

// Notes what the dialogs ask for in vectors and a counter, which a test compares afterwards. The
// queue of posted functions is the part guarded by the mutex, because a background job may post
// while the test thread is polling.
class FakeRecordingsHost : public RecordingsDialogHost {
public:
    IntervalMarks Marks() const override { return marks; }
    void SetMarks(const IntervalMarks &m) override { marks = m; }
    const DisplayContext &CommandContext() const override { return context; }
    const PlaybackSource &Source() const override { return source; }
    uint32_t ClientVersionOf() const override { return 4005012; }
    KeyEventList LocalRecordingList() override { return LoadKeyEvents(nullptr, 0); }
    void LocalRecordingsDeleted() override { ++deletions; }
    void PlayClip(int pane, const std::string &name) override {
        // Pane and name are joined without a separator, so clip a played in pane 2 is noted as 2a.
        clipsPlayed.push_back(std::to_string(pane) + name);
    }
    void PlayAt(const Timeval &t) override { played.push_back(t); }
    void StartExport(int pane, const Timeval &from, const Timeval &to) override {
        exports.push_back({pane, from, to});
    }
    const BitmapFont *CaptionFont() override { return nullptr; }
    void PostToGui(std::function<void()> f) override {
        std::lock_guard<std::mutex> l(lock);
        posted.push_back(std::move(f));
    }
    // Runs at most one posted function and tells whether there was one. It looks at the queue,
    // sleeps 5 ms and looks again, so the default of 5000 gives up after 1000 looks.
    bool RunPosted(int timeoutMs = 5000) {
        for (int waited = 0; waited < timeoutMs; waited += 5) {
            std::function<void()> f;
            {
                std::lock_guard<std::mutex> l(lock);
                if (!posted.empty()) {
                    f = std::move(posted.front());
                    posted.erase(posted.begin());
                }
            }
            // The call is made after the lock is released, since the function may post again and a
            // std::mutex must not be locked twice by the same thread.
            if (f) {
                f();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    IntervalMarks marks;
    DisplayContext context;
    PlaybackSource source = PlaybackSource::Local();
    int deletions = 0;
    std::vector<std::string> clipsPlayed;
    std::vector<Timeval> played;
    struct Export {
        int pane;
        Timeval from, to;
    };
    std::vector<Export> exports;
    std::mutex lock;
    std::vector<std::function<void()>> posted;
};

// 2023-11-14 22:13:20 UTC, which the file manager test expects to read as 11/14/23 22:13.
constexpr int32_t kT0 = 1700000000;

// Two local recordings of JPEG-marked frames, 100 ms apart, and their index.
void WriteLocalRecordings() {
    std::filesystem::create_directories("video0");
    ByteWriter labels;
    for (int m = 0; m < 2; ++m) {
        ByteWriter jmv, seek;
        seek.i32(4002004);
        for (int i = 0; i < 5; ++i) {
            // A seek record holds the frame's seconds, microseconds and byte offset. The offset
            // has to be taken before the frame is appended: a frame is 15 bytes long, so the
            // offsets are 0, 15, 30, 45 and 60.
            seek.i32(kT0 + m * 100);
            seek.i32(i * 100000);
            seek.i32(static_cast<int32_t>(jmv.size()));
            jmv.u8(0x0A);
            jmv.u8(0);
            jmv.u8(0);
            jmv.u8(0);
            jmv.f32(10.0f);
            jmv.i32(2);
            jmv.u8(0xFF);
            jmv.u8(static_cast<uint8_t>(i));
            jmv.u8(0);
        }
        jmv.i32(0);
        jmv.bytes("morvane", 7);
        jmv.u8(0);
        const std::string path = MoviePath("video", 0, m);
        nwtest::WriteFileBytes(path + ".jmv", std::string(jmv.data().begin(), jmv.data().end()));
        nwtest::WriteFileBytes(path + ".seek", std::string(seek.data().begin(), seek.data().end()));
        RecordedFileEntry e = MakeKeyEventEntry(m, Timeval{kT0 + m * 100, 0}, kEntryRecording);
        // The entry ends at the time of the last frame, 4 * 100000 microseconds after the start.
        // Nothing is recorded from kT0 + 0.4 s to kT0 + 100 s, a gap the save test relies on.
        e.end = Timeval{kT0 + m * 100, 400000};
        WriteRecordedFileEntry(labels, e);
    }
    nwtest::WriteFileBytes("timeLabels0.dat", std::string(labels.data().begin(), labels.data().end()));
}

// Tests create their dialogs as locals, so these are destroyed before the host and the owner
// widget they refer to.
class RecordingsWindows : public nwtest::DialogFixture {
protected:
    FakeRecordingsHost recordings;
    QWidget owner;
};

TEST_F(RecordingsWindows, AClipSavedLocallyIsListedOpenedAndDeletedAfterTheQuestion) {
    WriteLocalRecordings();
    CSaveIntervalDlg save(&owner, host, recordings, &prompts);
    // From 0.05 s to 0.3 s lies inside the first recording, so there are frames to save.
    save.ShowSaveInterval(0, true, Timeval{kT0, 50000}, Timeval{kT0, 300000});
    ASSERT_NE(save.FindEdit("EDIT_NAME"), nullptr);
    save.FindEdit("EDIT_NAME")->SetText("a");
    save.OnButtonClicked("BUTTON_OK");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], (DialogMessage{"a successfully saved\n", ""}));
    EXPECT_FALSE(save.isVisible());

    // 50 to 60 seconds after kT0 falls between the two recordings. A name that would climb out of
    // the directory is refused as a name, while a valid one gets as far as the search and finds
    // nothing.
    save.ShowSaveInterval(0, true, Timeval{kT0 + 50, 0}, Timeval{kT0 + 60, 0});
    save.Save("../escape");
    EXPECT_EQ(prompts.messages.back(), (DialogMessage{"Invalid filename", "ERROR"}));
    save.Save("gap");
    EXPECT_EQ(prompts.messages.back().text, "No Files Were Found Within the Interval you specified");
    EXPECT_FALSE(std::filesystem::exists("saved0/gap.jmv"));

    CSavedClipDlg clips(&owner, host, recordings, &prompts);
    clips.ShowClips(2, true);
    EXPECT_EQ(clips.list().lines, std::vector<std::string>{"a"});
    ASSERT_NE(clips.FindList("LIST_FILENAMES"), nullptr);
    EXPECT_EQ(clips.FindList("LIST_FILENAMES")->GetCount(), 1);
    clips.OnButtonClicked("BUTTON_DELETE");
    EXPECT_EQ(prompts.questions.back().text, "Are you sure you want to delete a?");
    EXPECT_FALSE(std::filesystem::exists("saved0/a.jmv"));
    EXPECT_EQ(clips.list().lines, std::vector<std::string>{"a"});  // until the list is filled again
    // The stale line still counts as the selection, so OK passes its name to the host although the
    // file is gone.
    clips.OnButtonClicked("BUTTON_OK");
    EXPECT_EQ(recordings.clipsPlayed, std::vector<std::string>{"2a"});
    clips.ShowClips(2, true);
    EXPECT_TRUE(clips.list().lines.empty());
    EXPECT_FALSE(clips.FindButton("BUTTON_OK")->isEnabled());
}

TEST_F(RecordingsWindows, ANetworkSaveAsksTheDvrInServerTime) {
    nwtest::DvrDisplay dvr;
    // The DVR is 480 minutes west and the client 420, so 480 - 420 = 60 minutes, or 3600 seconds,
    // are added to both ends of the interval. Microseconds go out unchanged.
    dvr.display->serverMinutesWest = 480;
    recordings.context.clientMinutesWest = 420;
    host.panes[1] = dvr.display.get();
    CSaveIntervalDlg save(&owner, host, recordings, &prompts);
    save.ShowSaveInterval(1, false, Timeval{kT0, 7}, Timeval{kT0 + 9, 8});
    save.OnButtonClicked("BUTTON_CHANGE_LOCAL");  // sent to this client: 18.0
    save.Save("door");
    EXPECT_EQ(dvr.display->saveName, "door");
    ByteWriter w;
    w.u8('C');
    w.f64(18.0);
    // Five bytes for four letters: the terminating zero is sent too.
    w.bytes("door", 5);
    w.i32(kT0 + 3600);
    w.i32(7);
    w.i32(kT0 + 9 + 3600);
    w.i32(8);
    EXPECT_EQ(dvr.Sent(), w.data());
}

TEST_F(RecordingsWindows, FileManagerListsPlaysExportsDeletesAndVerifies) {
    WriteLocalRecordings();
    nwtest::WriteFileBytes("settings.txt", "watermarkKey=00112233445566778899aabbccddeeff\n");
    // With a UTC calendar the expected line does not depend on the time zone of the machine. The
    // recording's 0.4 s reads as 0s.
    UtcCalendar utc;
    CFileManagerDlg files(&owner, host, recordings, &prompts, utc);
    files.ShowFileManager(-1, 0, true);
    ASSERT_EQ(files.lines().size(), 2u);
    EXPECT_EQ(files.lines()[0], "VID 00000000  11/14/23 22:13 (0s)");
    EXPECT_EQ(files.FindListBox("LIST_FILES")->GetCount(), 2);
    EXPECT_EQ(files.selected(), 0);
    EXPECT_TRUE(files.buttons().remove);

    files.OnButtonClicked("BUTTON_VERIFY");
    files.OnButtonClicked("BUTTON_VERIFY");  // while the first runs, or after it ended
    // The test takes the part of the GUI thread: it waits for the first post and runs it here.
    // Join then makes sure the worker has ended before the messages are read.
    ASSERT_TRUE(recordings.RunPosted());
    files.watermarkJob().Join();
    // The result is looked for by its beginning among all messages, because the second press may
    // have added a message of its own.
    bool resultShown = false;
    for (const DialogMessage &m : prompts.messages)
        resultShown |= m.text.rfind("Could not find watermark signature.", 0) == 0;
    EXPECT_TRUE(resultShown);
    // Whether another post arrives depends on timing, so the answer is ignored and the wait is
    // kept to 200 ms.
    recordings.RunPosted(200);

    files.SelectLine(1);
    files.OnButtonClicked("BUTTON_SAVE");
    ASSERT_EQ(recordings.exports.size(), 1u);
    EXPECT_EQ(recordings.exports[0].from, (Timeval{kT0 + 100, 0}));
    EXPECT_EQ(recordings.exports[0].to, (Timeval{kT0 + 100, 400000}));
    EXPECT_EQ(recordings.played.back(), (Timeval{kT0 + 100, 0}));

    files.ShowFileManager(-1, 0, true);
    files.SelectLine(0);
    files.OnButtonClicked("BUTTON_DELETE");
    // Deleting drops the line at once, unlike in the saved-clip window, and tells the host once.
    // The other recording's file has to survive.
    EXPECT_EQ(files.lines().size(), 1u);
    EXPECT_EQ(recordings.deletions, 1);
    EXPECT_FALSE(std::filesystem::exists("video0/00000000.jmv"));
    EXPECT_TRUE(std::filesystem::exists("video0/00000001.jmv"));
}

TEST_F(RecordingsWindows, ExportWindowOffersTheDefaultNameAndCodecAndCancelEndsALocalExport) {
    CameraDisplay d;
    // The camera number counts from 0 here and from 1 in the file name, so 2 gives "camera 3; ".
    d.cameraByte = 2;
    d.captureTime = Timeval{kT0, 0};
    d.localRecordings = 1;
    // Starts at 1 so that the -1 seen after Cancel shows that the dialog changed it.
    d.saveState = 1;
    host.panes[0] = &d;
    CAviExportDlg dlg(&owner, host, recordings, &prompts);
    ASSERT_TRUE(dlg.Prepare(0, true, 10000, 50));
    const AviExportChoice c = dlg.choice();
    EXPECT_EQ(c.fileName, DefaultExportName(2, kT0));
    EXPECT_EQ(c.fileName.substr(0, 10), "camera 3; ");
    EXPECT_EQ(c.fourcc, "MJPG");
    EXPECT_FALSE(c.drawTimeStamp);
    dlg.Cancel();
    EXPECT_EQ(d.saveState.load(), -1);
    EXPECT_EQ(d.aviWriter.load(), nullptr);
}

}  // namespace
}  // namespace nw
