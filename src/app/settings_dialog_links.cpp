/*
 * Connects the motion editor and the record scheduler to the main window. Displays are handed to a
 * callback instead of being returned, so that access to one can be bracketed by a lock, as the
 * scheduler's link does with the sessions' image mutex.
 */
#include "app/settings_dialog_links.h"

#include "app/main_window_dialogs.h"
#include "app/pane_sessions.h"
#include "app/viewer_dlg.h"
#include "connection/time_values.h"
#include "skinning/skin_button.h"

namespace nw {

bool MotionEditorLink::WithDisplay(int pane, const std::function<void(CameraDisplay *)> &use) {
    return window_.dialogs().WithDisplay(pane, use);
}

bool MotionEditorLink::showMotionChecked() { return window_.ButtonChecked("BUTTON_SHOW_MOTION"); }

void MotionEditorLink::setShowMotionChecked(bool on) { window_.SetButtonChecked("BUTTON_SHOW_MOTION", on); }

void MotionEditorLink::toggleMotionDisplay(CameraDisplay &display) {
    nw::ToggleMotionDisplay(display, *window_.sender_);
}

bool RecordSchedulerLink::WithPaneDisplay(int pane, const std::function<void(CameraDisplay *)> &use) {
    PaneSessions *sessions = window_.paneSessions();
    // Held until the function returns, so it covers the callback. Without sessions there is no
    // mutex to take.
    TimedLock held(sessions ? &sessions->imageMutex() : nullptr);
    // When the lock was not obtained, the callback is not run and the caller learns it from false.
    if (sessions && !held.held()) return false;
    const CVideoPanel *p = pane >= 0 && pane < kPaneCount ? window_.pane(pane) : nullptr;
    // A pane number out of range or a missing pane still runs the callback, with null, and returns
    // true; callbacks must check for it.
    use(p != nullptr ? p->display() : nullptr);
    return true;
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
    // The sessions' stored offset comes first; without sessions it is worked out for the present
    // moment.
    if (const PaneSessions *s = window_.paneSessions()) return s->context().clientMinutesWest;
    Timeval now;
    getTimeOfDay(now);
    return ZoneMinutesWestAt(now.seconds);
}

}  // namespace nw
