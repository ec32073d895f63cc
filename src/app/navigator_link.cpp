/*
 * Ties a time navigator to the skin's ruler, calendar, wheel, knob and time picker, found by name;
 * a control that is not found is skipped. User input goes from the controls to the navigator, and
 * its changes come back through Post, which gathers them as bits for one Apply on the GUI thread.
 * Bind installs the callbacks and ends with a first refresh, so it has to run before the controls
 * can drive anything.
 */
#include "app/navigator_link.h"

#include <QPointer>

#include "app/main_window_dialogs.h"
#include "app/viewer_dlg.h"
#include "skinning/gui_thread.h"
#include "skinning/ruler_wnd.h"
#include "skinning/skin_calendar.h"
#include "skinning/skin_time.h"
#include "skinning/skin_wheel.h"

namespace nw {

CRulerWnd *NavigatorLink::ruler() const { return window_.FindRuler(names_.ruler); }

void NavigatorLink::Bind() {
    if (CRulerWnd *r = ruler()) {
        r->SetSource(&navigator_);
        r->SetSelectsSchedules(navigator_.kind() == CTimeNavigator::Kind::Record);
        r->onUserActivity = [this] { window_.StartOneShotTimer(30); };
        navigator_.Attach(r->width());
    }
    if (CSkinCalendarControl *c = window_.FindCalendar(names_.calendar)) {
        c->SetNavigator(this);
        c->onUserActivity = [this] { window_.StartOneShotTimer(30); };
    }
    if (CWheelScroller *w = window_.FindWheel(names_.wheel))
        w->SetCallback([this](int steps) { navigator_.OnJog(steps); });
    if (names_.knob != nullptr)
        if (CWheelScroller *k = window_.FindWheel(names_.knob))
            k->SetCallback([this](int steps) { navigator_.OnShuttle(steps); });
    Apply(kTime | kLists);
}

void NavigatorLink::SelectionChanged(int recording, int schedule) {
    // The current pane keeps a copy of the playback navigator's selections.
    if (navigator_.kind() != CTimeNavigator::Kind::Playback) return;
    // The current pane is looked up when the lambda runs, not when the selection changed. On the
    // GUI thread it runs at once, so the pane is up to date on return.
    QPointer<CViewerDlg> window(&window_);
    auto apply = [window, recording, schedule] {
        if (!window) return;
        if (CVideoPanel *p = window->pane(window->currentDisplay())) {
            p->selectedRecording = recording;
            p->selectedSchedule = schedule;
        }
    };
    if (OnGuiThread())
        apply();
    else
        PostToGuiThread(apply);
}

void NavigatorLink::MarkCalendarDays(CSkinCalendarControl &c) {
    navigator_.MarkCalendarDays(c.cells(), c.GetDate().year, c.GetDate().month);
}

void NavigatorLink::JumpToSelectedDay(CSkinCalendarControl &c) {
    const CalendarTime d = c.GetDate();
    navigator_.JumpToSelectedDay(d.year, d.month, d.day);
}

void NavigatorLink::PickerChanged() {
    if (CSkinTimeControl *p = window_.FindTimeControl(names_.picker)) {
        const CalendarTime t = p->GetTime();
        navigator_.OnDateTimeChanged(t.hour, t.minute, t.second);
    }
}

void NavigatorLink::Post(int what) {
    // fetch_or returns the bits from before, so only the caller that finds 0 posts. If kTime is
    // waiting and kLists arrives, one Apply gets both.
    if (pending_.fetch_or(what) != 0) return;  // the apply already waiting takes this too
    QPointer<CViewerDlg> window(&window_);
    PostToGuiThread([window, this] {
        // The bits are cleared before Apply starts, so a change arriving during it posts again and
        // is not lost. Only the window is checked, so the link must live as long as the window.
        if (window) Apply(pending_.exchange(0));
    });
}

void NavigatorLink::PostText(const char *label, const std::string &text) {
    QPointer<CViewerDlg> window(&window_);
    // The text is copied but the label is kept as a bare pointer, so it must stay valid until the
    // posted call runs, as a literal does.
    PostToGuiThread([window, label, text] {
        if (window) window->SetText(label, text);
    });
}

void NavigatorLink::Apply(int what) {
    if (what & kTime) {
        const CalendarTime now = LocalCalendarOf(navigator_.current().seconds);
        if (CSkinTimeControl *p = window_.FindTimeControl(names_.picker)) p->SetTime(now);
        if (CSkinCalendarControl *c = window_.FindCalendar(names_.calendar)) {
            const CalendarTime &shown = c->GetDate();
            // The calendar is set only when the day differs, so time moving within a day leaves it
            // alone.
            if (shown.year != now.year || shown.month != now.month || shown.day != now.day) c->SetDate(now);
        }
    }
    if (what & kLists) {
        if (CSkinCalendarControl *c = window_.FindCalendar(names_.calendar)) {
            MarkCalendarDays(*c);
            c->update();
        }
    }
    // The zoom buttons follow through the refresh's enable trees.
    if (what & kZoom) window_.UpdateControls(window_.currentDisplay());
    if (CRulerWnd *r = ruler()) r->update();
}

void NavigatorLink::MarkersMoved(const Timeval &start, const Timeval &end) {
    // Markers are dragged on the GUI thread; the playback ruler's give the
    // interval that is saved or exported.
    if (std::string(names_.ruler) == "RULER_FILE") window_.dialogs().MarkersMoved(start, end);
}

}  // namespace nw
