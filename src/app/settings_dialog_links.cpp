#include "app/settings_dialog_links.h"

#include "app/pane_sessions.h"
#include "app/viewer_dlg.h"
#include "connection/time_values.h"
#include "skinning/skin_button.h"

namespace nw {

CameraDisplay *MotionEditorLink::connectedDisplay(int pane) { return window_.ConnectedDisplay(pane); }

bool MotionEditorLink::showMotionChecked() { return window_.ButtonChecked("BUTTON_SHOW_MOTION"); }

void MotionEditorLink::setShowMotionChecked(bool on) { window_.SetButtonChecked("BUTTON_SHOW_MOTION", on); }

void MotionEditorLink::toggleMotionDisplay(CameraDisplay &display) {
    nw::ToggleMotionDisplay(display, *window_.sender_);
}

CameraDisplay *RecordSchedulerLink::paneDisplay(int pane) {
    const CVideoPanel *p = pane >= 0 && pane < kPaneCount ? window_.pane(pane) : nullptr;
    return p != nullptr ? p->display() : nullptr;
}

void RecordSchedulerLink::reloadPlaybackSchedule(CameraDisplay &display) {
    // The pane shows the edited schedule; the playback navigator reloads it
    // from the display's tables when it is refreshed.
    for (int i = 0; i < kPaneCount; ++i)
        if (CVideoPanel *p = window_.pane(i); p != nullptr && p->display() == &display)
            window_.UpdateControls(i, true);
}

uint32_t RecordSchedulerLink::clientVersion() { return window_.clientVersion(); }

int RecordSchedulerLink::clientMinutesWest() {
    if (const PaneSessions *s = window_.paneSessions()) return s->context().clientMinutesWest;
    Timeval now;
    getTimeOfDay(now);
    return ZoneMinutesWestAt(now.seconds);
}

}  // namespace nw
