// The main window's recordings windows: the export, save-interval, saved-clip
// and file-manager windows, and the interval they share.
#include <QPointer>
#include <QTimer>
#include <memory>

#include "app/main_window_dialogs.h"
#include "app/pane_sessions.h"
#include "app/viewer_dlg.h"
#include "connection/camera_display.h"
#include "connection/time_values.h"
#include "dialogs/avi_export_dialog.h"
#include "dialogs/file_manager_dialog.h"
#include "dialogs/saved_clip_dialogs.h"
#include "display/bitmap_font.h"
#include "recordings/avi_writer.h"
#include "recordings/local_calendar.h"
#include "recordings/time_arith.h"
#include "skinning/gui_thread.h"

namespace nw {

namespace {

// How long a clip waits for the pane's session to end before it plays.
constexpr int kClipWaitMs = 45000;
// Each tick adds this much to the wait, so the limit of 45000 is reached on tick 225.
constexpr int kClipPollMs = 200;

Timeval WallNow() {
    Timeval t;
    getTimeOfDay(t);
    return t;
}

const LocalCalendar &Calendar() {
    static const SystemLocalCalendar calendar;
    return calendar;
}

}  // namespace

// Hands out a copy made under the lock, so start and end come from the same update and the caller
// can go on without holding it.
IntervalMarks MainWindowDialogs::Marks() const {
    std::lock_guard<std::mutex> lock(marksLock_);
    return marks_;
}

void MainWindowDialogs::SetMarks(const IntervalMarks &marks) {
    std::lock_guard<std::mutex> lock(marksLock_);
    marks_ = marks;
}

// Marks() takes marksLock_ itself and the mutex is not recursive, so call this without holding it.
// An end of zero seconds counts as open; t goes only into the returned copy, so the stored
// interval stays open.
IntervalMarks MainWindowDialogs::MarksUpTo(const Timeval &t) const {
    IntervalMarks m = Marks();
    if (m.end.seconds == 0) m.end = t;
    return m;
}

// Replaces the whole interval: switching on again drops an earlier end, and switching off stores
// default marks. The marks are stored after WithDisplay has returned, so marksLock_ is not taken
// while the display is held.
void MainWindowDialogs::SetMarkerMode(int pane, bool on) {
    IntervalMarks m;
    if (on) {
        m.on = true;
        WithDisplay(pane, [&](CameraDisplay *d) { m.start = d ? d->captureTime : WallNow(); });
        // A display without a frame time, or a callback that was not run, leaves the start at
        // zero; the wall clock then stands in.
        if (m.start.seconds == 0) m.start = WallNow();
    }
    SetMarks(m);
}

void MainWindowDialogs::MarkersMoved(const Timeval &start, const Timeval &end) {
    std::lock_guard<std::mutex> lock(marksLock_);
    // The test and both writes share one lock. Going through Marks and SetMarks instead would let
    // a change made between them be overwritten.
    if (!marks_.on) return;
    marks_.start = start;
    marks_.end = end;
}

const DisplayContext &MainWindowDialogs::CommandContext() const {
    // Returned by reference when there are no pane sessions, so it has to outlive the call.
    static const DisplayContext none;
    PaneSessions *sessions = window_.paneSessions();
    return sessions ? sessions->context() : none;
}

const PlaybackSource &MainWindowDialogs::Source() const {
    static const PlaybackSource local = PlaybackSource::Local();
    PaneSessions *sessions = window_.paneSessions();
    return sessions ? sessions->source() : local;
}

KeyEventList MainWindowDialogs::LocalRecordingList() { return window_.localRecordings(); }

void MainWindowDialogs::LocalRecordingsDeleted() { window_.LoadLocalFileList(); }

void MainWindowDialogs::PlayAt(const Timeval &t) {
    window_.OnRulerTimeSelected("RULER_FILE", t.seconds, t.microseconds);
}

void MainWindowDialogs::PlayClip(int pane, const std::string &name) {
    window_.DisconnectDisplay(pane);
    // The clip plays once the pane's session has ended, polled without
    // blocking the window, and given up after a while.
    auto waited = std::make_shared<int>(0);
    // The timer is a child of the window and goes with it; otherwise the tick that ends the wait
    // deletes it.
    auto timer = new QTimer(&window_);
    QPointer<CViewerDlg> window(&window_);
    QObject::connect(timer, &QTimer::timeout, timer, [window, timer, waited, pane, name] {
        *waited += kClipPollMs;
        if (!window) return;
        // Without pane sessions nothing counts as busy, and the clip plays on the first tick.
        const bool busy = window->paneSessions() && window->paneSessions()->sessionRunning(pane);
        if (busy && *waited < kClipWaitMs) return;
        timer->stop();
        timer->deleteLater();
        // After a timeout the session is still running, so the clip is dropped rather than started
        // over it.
        if (!busy) window->serverList().PlaySavedClip(pane, 1.0f, name);
    });
    timer->start(kClipPollMs);
}

void MainWindowDialogs::StartExport(int pane, const Timeval &from, const Timeval &to) {
    // Stored before saveState is set below, so the new interval is in place when the pane's
    // playback acts on that flag.
    SetMarks(IntervalMarks{true, from, to});
    bool local = false, network = false;
    WithDisplay(pane, [&](CameraDisplay *d) {
        if (!d) return;
        if (d->localRecordings.load() != 0) {
            local = true;
            d->saveState = 1;  // the pane's playback measures the interval and asks for the window
        } else {
            network = true;
        }
    });
    // Called only after WithDisplay has returned, so the export window is not run while the
    // display is held. A pane without a display starts no export, though its marks have been
    // stored.
    if (network) ExportForPane(pane, false, 0, 0);
}

void MainWindowDialogs::ExportForPane(int pane, bool local, int64_t spanMilliseconds, int64_t frames) {
    Export().RunExport(pane, local, spanMilliseconds, frames);
}

const BitmapFont *MainWindowDialogs::CaptionFont() {
    // The font is tried once, even if that fails: later calls return null without reading files or
    // printing the error again.
    if (!captionFontTried_) {
        captionFontTried_ = true;
        std::string error;
        captionFont_ = tryLoadFont("skin/font/mediumFont", window_.folders().startFolder, &error);
        if (!captionFont_) std::fprintf(stderr, "ERROR: %s\n", error.c_str());
    }
    return captionFont_.get();
}

void MainWindowDialogs::PostToGui(std::function<void()> f) { PostToGuiThread(std::move(f)); }

CAviExportDlg &MainWindowDialogs::Export() {
    // The object is passed twice, once for each of its two host interfaces.
    if (!aviExport_) aviExport_ = std::make_unique<CAviExportDlg>(&window_, *this, *this, prompts_);
    return *aviExport_;
}

CFileManagerDlg &MainWindowDialogs::Files() {
    if (!fileManager_)
        fileManager_ = std::make_unique<CFileManagerDlg>(&window_, *this, *this, prompts_, Calendar());
    return *fileManager_;
}

void MainWindowDialogs::ShowSaveInterval(int pane) {
    if (!saveInterval_) saveInterval_ = std::make_unique<CSaveIntervalDlg>(&window_, *this, *this, prompts_);
    bool network = false;
    // The wall clock is only the fallback for an open end. If the pane shows a frame from 10:15 of
    // an old recording, the interval closes at 10:15 of that day.
    Timeval now = WallNow();
    WithDisplay(pane, [&](CameraDisplay *d) {
        if (!d) return;
        // A pane is on the network only if it plays neither local recordings nor a local file;
        // with no display the flag stays false and the window opens as local.
        network = d->localRecordings.load() == 0 && d->localFile == 0;
        if (d->captureTime.seconds != 0) now = d->captureTime;
    });
    const IntervalMarks m = MarksUpTo(now);
    saveInterval_->ShowSaveInterval(pane, !network, m.start, m.end);
}

void MainWindowDialogs::ShowClips(int pane) {
    if (!clips_) clips_ = std::make_unique<CSavedClipDlg>(&window_, *this, *this, prompts_);
    bool network = false;
    WithDisplay(
        pane, [&](CameraDisplay *d) { network = d && d->localRecordings.load() == 0 && d->localFile == 0; });
    clips_->ShowClips(pane, !network);
}

void MainWindowDialogs::ShowFileManager(int pane, int camera, bool show) {
    Files().ShowFileManager(pane, camera, show);
}

void MainWindowDialogs::ExportSelectedRecording(int pane, int camera) {
    CFileManagerDlg &files = Files();
    // The order matters: this points the file manager at the pane and camera without showing it,
    // the selection below works on that, and saving follows only if a recording was found.
    files.ShowFileManager(pane, camera, false);
    Timeval at = WallNow();
    WithDisplay(pane, [&](CameraDisplay *d) {
        if (d && d->captureTime.seconds != 0) at = d->captureTime;
    });
    if (files.SelectRecordingBefore(at)) files.SaveRecordedFile();
}

}  // namespace nw

namespace nw {

// Returns false for a button it does not handle, or while there are no dialogs, so the caller can
// tell that nothing was done.
bool CViewerDlg::OnRecordingsButton(const std::string &name) {
    if (!dialogs_) return false;
    const int current = currentDisplay_.load();
    int camera = 0;
    bool local = true;
    // The values are copied out first and the windows opened after the display is released. A pane
    // without a display counts as local with camera 0.
    dialogs_->WithDisplay(current, [&](CameraDisplay *d) {
        if (!d) return;
        camera = d->cameraByte;
        local = d->localRecordings.load() != 0 || d->localFile != 0;
    });
    if (name == "BUTTON_SAVE_MARKER") {
        dialogs_->ShowSaveInterval(current);
    } else if (name == "BUTTON_OPEN_MARKER") {
        dialogs_->ShowClips(current);
    } else if (name == "BUTTON_FILE_MANAGER" || (name == "BUTTON_FILE_MANAGER_LOC" && folders_.cdMode())) {
        dialogs_->ShowFileManager(current, camera, true);
    } else if (name == "BUTTON_FILE_MANAGER_LOC") {
        // Outside CD mode this button opens the file manager for no pane, hence -1; in CD mode the
        // branch above opens it for the current pane and camera.
        dialogs_->ShowFileManager(-1, 0, true);
    } else if (name == "BUTTON_SAVE_SELECT") {
        // For a local pane showing camera 3 this passes 0, but 3 in CD mode; a network pane passes
        // its own camera in both modes.
        dialogs_->ExportSelectedRecording(current, local && !folders_.cdMode() ? 0 : camera);
    } else if (name == "BUTTON_SAVE_AVI") {
        const IntervalMarks m = dialogs_->Marks();
        Timeval end = m.end;
        // An open end becomes the moment of the button press. Only the copy is closed here;
        // StartExport then stores the closed interval.
        if (end.seconds == 0) getTimeOfDay(end);
        dialogs_->StartExport(current, m.start, end);
    } else if (name == "BUTTON_CANCEL_AVI") {
        // The same state that SetMarkerMode stores for off.
        dialogs_->SetMarks(IntervalMarks{});
    } else {
        return false;
    }
    return true;
}

}  // namespace nw

namespace nw {

void CViewerDlg::closeAviWriters() {
    // A writer still attached when the program closes is finished; each is
    // taken out of its display first, so it is finished once.
    if (!dialogs_) return;
    for (int i = 0; i < kPaneCount; ++i)
        dialogs_->WithDisplay(i, [](CameraDisplay *d) {
            // The exchange swaps in null in one step, so a writer is handed to one taker only.
            if (d) FreeAviWriter(d->aviWriter.exchange(nullptr));
        });
}

}  // namespace nw
