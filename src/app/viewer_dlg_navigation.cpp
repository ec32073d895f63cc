// The main window's two time navigators and their controls: the rulers,
// calendars, time pickers, jog wheels, the shuttle knob and the zoom
// buttons; the lists each pane's display gives them, and the frame time the
// playback ruler follows. Sessions report from their threads: the lists are
// reloaded on the GUI thread, the frame time goes to the navigator at once.
#include <QPointer>

#include "app/navigator_link.h"
#include "app/ruler_events.h"
#include "app/viewer_dlg.h"
#include "connection/camera_display.h"
#include "connection/login_list.h"
#include "skinning/gui_thread.h"
#include "skinning/ruler_wnd.h"
#include "skinning/skin_button.h"
#include "skinning/skin_calendar.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_text.h"
#include "skinning/skin_time.h"
#include "skinning/skin_wheel.h"

namespace nw {

// Builds two time navigators over one shared lock, ties each to its named controls through a link,
// and routes control events, list reloads and frame times to them. CreateNavigators must run
// before BindNavigators and before the picker, zoom and refresh handlers, which use the pointers
// unchecked. A refresh fills the lists from the connected display, or from the local recordings
// when there is none, then puts the pane's selections back. Each navigator and its link refer to
// each other, and the dialog owns both.
void CViewerDlg::CreateNavigators() {
    playbackNav_ = std::make_unique<CTimeNavigator>(dataLock_, CTimeNavigator::Kind::Playback);
    recordNav_ = std::make_unique<CTimeNavigator>(dataLock_, CTimeNavigator::Kind::Record);
    playbackLink_ =
        std::make_unique<NavigatorLink>(*this, *playbackNav_,
                                        NavigatorLink::Names{"RULER_FILE", "TIME_FILE_DATE", "TIME_FILE_TIME",
                                                             "WHEEL_FILE", "KNOB_INTERVAL"});
    recordLink_ =
        std::make_unique<NavigatorLink>(*this, *recordNav_,
                                        NavigatorLink::Names{"RULER_RECORD", "TIME_RECORD_DATE",
                                                             "TIME_RECORD_TIME", "WHEEL_RECORD", nullptr});
    playbackNav_->SetViews(playbackLink_.get());
    recordNav_->SetViews(recordLink_.get());
}

void CViewerDlg::BindNavigators() {
    playbackLink_->Bind();
    recordLink_->Bind();
}

// Only the time pickers' names are matched; a change reported under a date control's name does
// nothing here.
void CViewerDlg::OnDateTimeChanged(const std::string &name) {
    if (name == "TIME_FILE_TIME") playbackLink_->PickerChanged();
    if (name == "TIME_RECORD_TIME") recordLink_->PickerChanged();
}

void CViewerDlg::OnNavigatorZoom(const std::string &name) {
    if (name == "BUTTON_FILE_MINUS") playbackNav_->ZoomOut();
    if (name == "BUTTON_FILE_PLUS") playbackNav_->ZoomIn();
    if (name == "BUTTON_RECORD_MINUS") recordNav_->ZoomOut();
    if (name == "BUTTON_RECORD_PLUS") recordNav_->ZoomIn();
}

// Takes the point in this window's coordinates and returns false when the ruler is missing,
// hidden, disabled or not under it. With the ruler's left edge at x = 200, a point at x = 260
// reaches WindowToAxis as 60.
bool CViewerDlg::RouteWheelToRuler(const QPoint &point, int delta) {
    CRulerWnd *r = FindRuler("RULER_FILE");
    if (r == nullptr || !r->isVisible() || !r->isEnabled()) return false;
    const QRect g(r->mapTo(this, QPoint(0, 0)), r->size());
    if (!g.contains(point)) return false;
    playbackNav_->OnRulerWheel(delta, r->WindowToAxis(point.x() - g.x()));
    return true;
}

// The index must be valid for panes_, as only an empty pane is checked for. Without force, a
// display and channel already loaded only get their selections applied again.
void CViewerDlg::RefreshNavigators(int display, bool force) {
    CVideoPanel *p = panes_[display];
    if (p == nullptr) return;
    // The pane keeps the selections (the navigator tells it of every change).
    const int recording = p->selectedRecording, schedule = p->selectedSchedule;
    CameraDisplay *d = p->connected() ? p->display() : nullptr;
    const std::string &source = folders_.playbackSource;
    if (d != nullptr) {
        const bool changed = playbackNav_->display() != d || playbackNav_->channel() != d->channel;
        if (!changed && !force) {
            playbackNav_->SelectRecording(recording);
            playbackNav_->SelectSchedule(schedule);
            return;
        }
        RecordingListSource s;
        s.display = d;
        s.rewrite = true;
        if (d->localFile != 0 || d->localRecordings.load() != 0) {
            LoadLocalFileList();
            s.name = source;
        } else {
            s.name = p->serverEntry() ? p->server() : source;
        }
        // With no channel line selected, a negative index becomes channel 0.
        s.channel = folders_.cdMode() ? std::max(listLines("LIST_CHANNEL").selected, 0) : 0;
        // Held to the end of the branch because the list source points straight at
        // localRecordings_. The mutex is not recursive, so nothing called from here on may lock it
        // again. commandMutex is taken inside it, and code needing both must keep that order.
        std::lock_guard<std::mutex> hold(localRecordingsLock_);
        s.localList = &localRecordings_;
        playbackNav_->LoadSchedule(d);
        const RecordingCounts counts = playbackNav_->BuildRecordingList(s);
        p->newCount.store(counts.newCount);
        p->unviewedCount.store(counts.unviewed);
        // The range tests come first so that a channel of -1 yields false before it can index the
        // key event arrays.
        playbackNav_->SetDownloading(d->localFile == 0 && d->channel >= 0 && d->channel < kMaxCameras &&
                                     d->keyEventsComplete[static_cast<size_t>(d->channel)] == 0 &&
                                     d->keyEventCounts[static_cast<size_t>(d->channel)] == 0);
        playbackNav_->SetSourceLabel(d->localFile != 0 ? "Local File" : p->server(), d->channel + 1);
        std::shared_ptr<std::vector<LoginRecord>> logins;
        {
            // Copying the shared pointer keeps this list alive after the lock is released, so the
            // markers are built without holding up the session.
            TimedLock lock(d->commandMutex.get());  // the session replaces the list under it
            logins = d->loginList;
        }
        playbackNav_->SetEventMarkers(logins ? EventMarkersOf(*logins) : std::vector<RulerEventMarker>{});
        recordNav_->LoadSchedule(d);
        // Selections go in last, once the lists they refer to have been rebuilt.
        playbackNav_->SelectRecording(recording);
        playbackNav_->SelectSchedule(schedule);
        listValid_ = true;
        // Makes the next refresh without a display rebuild the local list instead of taking the
        // short path below.
        localListShown_ = false;
        return;
    }
    if (localListShown_ && !force && playbackNav_->display() == nullptr) {
        playbackNav_->SelectRecording(recording);
        playbackNav_->SelectSchedule(schedule);
        return;
    }
    localListShown_ = true;
    playbackNav_->LoadSchedule(nullptr);
    recordNav_->LoadSchedule(nullptr);
    playbackNav_->SetDownloading(false);
    playbackNav_->SetSourceLabel("Local File", 0);
    playbackNav_->SetEventMarkers({});
    // The viewer's copy of the local list keeps what was viewed, as it does
    // while a local display plays.
    RecordingListSource s;
    s.name = source;
    s.rewrite = true;
    if (folders_.cdMode()) s.channel = std::max(listLines("LIST_CHANNEL").selected, 0);
    std::lock_guard<std::mutex> hold(localRecordingsLock_);
    s.localList = &localRecordings_;
    const RecordingCounts counts = playbackNav_->BuildRecordingList(s);
    p->newCount.store(counts.newCount);
    p->unviewedCount.store(counts.unviewed);
    playbackNav_->SelectRecording(recording);
    playbackNav_->SelectSchedule(schedule);
}

// Frames from a display other than the one the playback navigator shows are dropped, as are those
// arriving before it exists.
void CViewerDlg::FrameTimeReached(CameraDisplay &d, const Timeval &t) {
    if (!playbackNav_ || playbackNav_->display() != &d) return;
    playbackNav_->SetFrameTime(t, d.serverTime);
    // The navigator follows the frame while the user leaves the controls
    // alone, once the frame leaves the visible range.
    if (timerFired_.load() && t.seconds != 0 && !playbackNav_->IsCurrentTimeVisible()) {
        // This branch leaves lastRulerSecond_ alone, so the next frame of the same second can
        // still repaint the ruler.
        playbackNav_->SetTime(t);
    } else if (t.seconds != lastRulerSecond_.exchange(t.seconds)) {
        // Repaints when the second changes, not for every frame: at 25 frames a second, the first
        // frame of second 100 repaints and the other 24 find 100 already stored. The exchange
        // compares and stores in one atomic step.
        playbackLink_->RepaintRuler();
    }
}

void CViewerDlg::NavigatorListsChanged() {
    // The posted call may run after the dialog is gone; the QPointer is then null and the call
    // does nothing. Before startup is done it is dropped too, not retried.
    QPointer<CViewerDlg> self(this);
    PostToGuiThread([self] {
        if (self && self->startupDone_) self->UpdateControls(self->currentDisplay(), true);
    });
}

}  // namespace nw
