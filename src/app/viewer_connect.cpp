// The main window's connecting and closing of panes: the server list's view
// of the sixteen panes, the display engine behind them, the logon prompt,
// and the operations the window's commands call.
#include <QPointer>
#include <chrono>
#include <thread>

#include "app/logon_dialog.h"
#include "app/main_window_dialogs.h"
#include "app/main_window_sound.h"
#include "app/pane_sessions.h"
#include "app/viewer_dlg.h"
#include "connection/action_packet.h"
#include "connection/display_commands.h"
#include "connection/time_values.h"
#include "connection/view_parameters.h"
#include "skinning/message_boxes.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"

namespace nw {
namespace {

// 49 polls of 100 ms let CloseDisplay wait about 4.9 seconds for a connection attempt to give way.
constexpr int kCancelPolls = 49;
constexpr int kCancelPollMs = 100;

constexpr char kRemoteRecordQuestion[] =
    "An instant record is in progress on the remote server.  Exiting this connection will terminate "
    "instant recording.  To schedule a record permanently, use the 'schedule' button. \n\nWould you "
    "really like to exit?";
constexpr char kLocalRecordQuestion[] =
    "An instant record is in progress. Exiting this connection will terminate instant recording. "
    "\n\nWould you really like to exit?";
constexpr char kRecordCaption[] = "Record In Progress";

}  // namespace

// Builds the engine once; a later call returns at once. The recorders, sound and panes must exist
// by now, because the setup takes plain pointers to the first two and the panes are attached at
// the end.
void CViewerDlg::CreatePaneSessions() {
    if (sessions_) return;
    Timeval now;
    getTimeOfDay(now);
    PaneSessionsSetup setup;
    setup.clientVersion = version_;
    // The zone offset is taken for the present moment, and the recording set below is opened with
    // the same value.
    setup.clientMinutesWest = ZoneMinutesWestAt(now.seconds);
    setup.playbackSource = folders_.playbackSource;
    if (folders_.cdMode()) {
        setup.source = PlaybackSource::RecordingSet(folders_.cdFolder, setup.clientMinutesWest);
        // The set's index files are read from their private copies.
        if (!folders_.indexFolder.empty()) setup.source.indexFolder = folders_.indexFolder;
    }
    setup.recorder = recorders_[0].get();
    setup.recordingsChanged = this;
    setup.speaker = sound_.get();
    setup.startFolder = folders_.startFolder;
    setup.dataMutex = &dataLock_;
    sessions_ = std::make_unique<PaneSessions>(*this, setup);
    for (CVideoPanel *p : panes_) sessions_->attachPane(p);
}

const DisplayContext *CViewerDlg::displayContext() const {
    return sessions_ ? &sessions_->context() : nullptr;
}

bool CViewerDlg::paneConnected(int pane) {
    const CVideoPanel *p = panel(pane);
    // A pane still connecting counts: its group is arranged as if it were up.
    return p != nullptr && (p->connected() || p->connecting() || p->display() != nullptr);
}

// A pane that doesn't exist answers 0.5, the same scale a fresh VideoPanelRecord has.
float CViewerDlg::paneScale(int pane) {
    const CVideoPanel *p = panel(pane);
    return p != nullptr ? p->scale() : 0.5f;
}

void CViewerDlg::setPaneScale(int pane, float scale) {
    if (CVideoPanel *p = panel(pane)) p->SetScale(scale);
}

void CViewerDlg::setPaneServer(int pane, const ServerEntryPtr &entry) {
    if (CVideoPanel *p = panel(pane)) p->SetServer(entry);
}

void CViewerDlg::startSession(int pane, int32_t seconds, int32_t micros, const std::string &name) {
    CVideoPanel *p = panel(pane);
    if (p == nullptr || !sessions_) return;
    sessions_->Start(pane, p->serverEntry(), seconds, micros, name);
    UpdateControls(currentDisplay_.load());
}

// One dialog serves the panes and is made at the first request. Its callback brings a connection
// back to the server list, and the guarded pointer makes it do nothing once the window is gone.
void CViewerDlg::requestLogon(int pane, float scale, const ServerEntryPtr &entry) {
    if (logonDlg_ == nullptr) {
        QPointer<CViewerDlg> self(this);
        logonDlg_ = new CLogonDlg(this, [self](const LogonQueue::Connection &c) {
            if (self && self->serverList_) self->serverList_->ConnectDisplay(c.entry, c.pane, c.scale);
        });
    }
    logonDlg_->RequestLogon(pane, scale, entry);
}

void CViewerDlg::serverFileDamaged() { Messages().ShowMessage(kServerFileError, kServerFileErrorCaption); }

void CViewerDlg::setServerComboSelection(int line) {
    // A line outside the list becomes -1, no selection: with three lines, -1 to 2 are kept and 3
    // gives -1.
    serverSelection_ = line >= -1 && line < static_cast<int>(serverLines_.size()) ? line : -1;
    ShowServerSelection();
}

void CViewerDlg::ShowServerSelection() {
    // The combo is set only when it differs, so a repeated call leaves it alone.
    if (serverCombo_ != nullptr && serverCombo_->GetCurSel() != serverSelection_)
        serverCombo_->SetCurSel(serverSelection_);
}

void CViewerDlg::OnListSelChangeByIndex(int index) {
    if (serverCombo_ != nullptr && serverCombo_->index == index) serverSelection_ = serverCombo_->GetCurSel();
    CSkinDialog::OnListSelChangeByIndex(index);
}

void CViewerDlg::ConnectSelectedServer() {
    if (!serverList_) return;
    if (serverSelection_ > 0 && serverSelection_ < static_cast<int>(serverLines_.size())) {
        serverList_->ConnectDisplayByName(serverLines_[serverSelection_], currentDisplay_.load(), 1.0f);
    } else if (serverSelection_ == 0) {
        // The empty line: a new server is to be made (the server editor).
        if (CSkinDialogButton *b = boundButton("BUTTON_TOGG_CONNECT")) b->SetChecked(0);
    }
}

// Stops a running display. The image lock is released before StopDisplay, because the display's
// own release needs that lock. Without sessions_ the state test is skipped and a supplied control
// is still told to stop.
void CViewerDlg::DisconnectDisplay(int index) {
    CVideoPanel *p = panel(index);
    if (p == nullptr) return;
    PaneSessionControl *control = services_.sessions != nullptr ? services_.sessions : sessions_.get();
    if (sessions_) {
        // The display stays alive while the image lock is held: its release
        // clears the pane's pointer under the same lock first.
        TimedLock hold(&sessions_->imageMutex());
        CameraDisplay *d = p->display();
        // A lock not obtained ends the call as well, since the display could then go away while d
        // is being used.
        if (!hold.held() || d == nullptr || d->captureState.load() != 1) return;  // already stopping
        // posSource is cleared before the command goes out, so a repeated disconnect doesn't send
        // it twice.
        if (d->posSource != 0) {
            d->posSource = 0;
            TimedLock command(d->commandMutex.get());
            sendAction(*d, 'C', 100.0);
        }
    }
    if (control != nullptr) control->StopDisplay(index);
}

// Closes a pane at the user's wish: a connection still being set up is cancelled, a recording is
// asked about first, and answering No leaves the pane running.
void CViewerDlg::CloseDisplay(int index) {
    CVideoPanel *p = panel(index);
    if (p == nullptr) return;
    if (p->connecting() && p->display() == nullptr) {
        if (sessions_) sessions_->RequestCancel(index);
        // The wait ends early when the attempt gives up or its display appears.
        for (int i = 0; i < kCancelPolls && p->connecting() && p->display() == nullptr; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(kCancelPollMs));
        // Still setting up: it stops itself as soon as its display exists.
        if (p->display() == nullptr) {
            p->clearConnectionFlags();
            UpdateControls(currentDisplay_.load());
            return;
        }
    }
    // Read again, as the display may have appeared during the wait.
    CameraDisplay *d = p->display();
    if (d != nullptr && sessions_) {
        if (d->remoteRecording.load() != 0) {
            if (!services_.prompt->Ask(kRemoteRecordQuestion, kRecordCaption)) return;
            if (p->display() != d) return;  // ended while the question was open
            DisplayCommands(sessions_->context()).toggleRemoteRecord(d);
        } else if (d->localRecordState.load() != 0) {
            // No second look at the display is needed here: d isn't used again, and
            // DisconnectDisplay reads the pane afresh under the lock.
            if (!services_.prompt->Ask(kLocalRecordQuestion, kRecordCaption)) return;
        }
    }
    DisconnectDisplay(index);
}

void CViewerDlg::paneSessionEnded(int index) {
    if (dialogs_) dialogs_->DisplayEnded(index);
    if (index == currentDisplay_.load()) UpdateControls(index);
}

void CViewerDlg::paneZoomChanged(int index, double zoom) {
    CVideoPanel *p = panel(index);
    if (p == nullptr || !sessions_) return;
    // The zoom is also stored in the server entry, so it isn't tied to the pane's present display
    // alone. Rotation below is handled alike.
    if (p->serverEntry()) p->serverEntry()->zoom = zoom;
    ViewParameters(sessions_->context()).setZoomTo(index, zoom);
}

void CViewerDlg::paneRotationChanged(int index, double rotation) {
    CVideoPanel *p = panel(index);
    if (p == nullptr || !sessions_) return;
    if (p->serverEntry()) p->serverEntry()->rotation = rotation;
    ViewParameters(sessions_->context()).setRotation(index, rotation);
}

// Plays the channel's first entry of type kEntryRecording, passing over other types. With no such
// entry the pane keeps its camera and selection.
void CViewerDlg::PlayChannel(int pane, int channel) {
    CVideoPanel *p = panel(pane);
    if (p == nullptr || !serverList_ || !sessions_) return;
    for (const RecordedFileEntry &e : sessions_->source().LoadKeyEvents(channel)) {
        if (e.type != kEntryRecording) continue;
        p->setCamera(channel);
        p->selectedRecording = 0;
        serverList_->PlayLocalRecording(pane, 1.0f, e.start.seconds, e.start.microseconds);
        return;
    }
}

}  // namespace nw
