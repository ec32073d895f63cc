// The main window's side of the POS search window: opening it for the
// current pane's display, and the display's POS tables, recordings and the
// jump to a transaction's video.
#include <algorithm>

#include "app/viewer_dlg.h"
#include "connection/camera_display.h"
#include "connection/timed_mutex.h"
#include "dialogs/pos_search_dialog.h"

namespace nw {

void CViewerDlg::ShowPosSearch() {
    PosConnectParams params;
    {
        TimedLock held(ImageLock());
        CameraDisplay *d = CurrentConnected();
        if (d == nullptr) return;
        params.host = std::string(d->host.data(), strnlen(d->host.data(), d->host.size()));
        params.port = d->port;
        params.cameraByte = static_cast<uint8_t>(panes_[currentDisplay_.load()]->camera());
        params.displayServerVersion = d->serverVersion;
        params.userName = d->userName;
        params.password = d->password;
    }
    params.clientVersion = version_;
    if (posSearch_ == nullptr) posSearch_ = new CPosSearchDlg(this, *this);
    posSearch_->ShowPosSearch(params, true);
}

std::optional<PosDisplayTables> CViewerDlg::CurrentPosTables() {
    TimedLock held(ImageLock());
    const CameraDisplay *d = CurrentConnected();
    if (d == nullptr) return std::nullopt;
    PosDisplayTables t;
    t.posCameras = d->posCameras;
    t.numPos = d->numPos;
    t.serverNow = d->serverTime.seconds;
    return t;
}

std::vector<RecordedFileEntry> CViewerDlg::CurrentRecordings(int camera) {
    if (camera < 0 || camera >= kMaxCameras) return {};
    TimedLock held(ImageLock());
    const CameraDisplay *d = CurrentConnected();
    if (d == nullptr) return {};
    // The session replaces the lists under the command lock.
    TimedLock command(d->commandMutex.get());
    const std::shared_ptr<std::vector<RecordedFileEntry>> &list =
        d->keyEventLists[static_cast<size_t>(camera)];
    if (list == nullptr) return {};
    const size_t n = std::min(
        list->size(), static_cast<size_t>(std::max(0, d->keyEventCounts[static_cast<size_t>(camera)])));
    return std::vector<RecordedFileEntry>(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(n));
}

void CViewerDlg::JumpToPosVideo(const PosJump &jump) {
    SelectChannel(jump.camera);
    if (jump.posSource > 0) {
        TimedLock held(ImageLock());
        if (CameraDisplay *d = CurrentConnected()) d->posSource = jump.posSource;
    }
    // The playback ruler moves to the transaction and the display plays from it.
    playbackNav_->SetTime(Timeval{jump.seconds, jump.microseconds});
    OnRulerTimeSelected("RULER_FILE", jump.seconds, jump.microseconds);
}

}  // namespace nw
