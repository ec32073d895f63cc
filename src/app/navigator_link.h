// One time navigator's controls in the main window: the ruler, calendar,
// time picker, jog wheel and shuttle knob, found by name whenever they are
// used (a skin reload replaces them). What the navigator reports from any
// thread is applied once on the GUI thread.
#pragma once

#include <atomic>
#include <string>

#include "app/time_navigator.h"
#include "skinning/skin_calendar.h"

namespace nw {

class CViewerDlg;
class CRulerWnd;

class NavigatorLink : public TimeNavigatorViews, public CalendarNavigator {
public:
    struct Names {
        const char *ruler, *calendar, *picker, *wheel, *knob;
    };
    NavigatorLink(CViewerDlg &window, CTimeNavigator &navigator, Names names)
        : window_(window), navigator_(navigator), names_(names) {}

    CTimeNavigator &navigator() { return navigator_; }
    CRulerWnd *ruler() const;
    // Gives the controls of the loaded skin their navigator.
    void Bind();
    // The time picker reported a change.
    void PickerChanged();

    // TimeNavigatorViews: from any thread.
    void TimeMoved() override { Post(kTime); }
    void ListsChanged() override { Post(kLists); }
    void ZoomChanged() override { Post(kZoom); }
    // Only the ruler repaints (the frame time moved within the view).
    void RepaintRuler() { Post(kRuler); }
    void SelectionChanged(int recording, int schedule) override;
    void ShowTypeText(const std::string &text) override { PostText("LABEL_RECORD_TYPE", text); }
    void ShowDateText(const std::string &text) override { PostText("LABEL_DATE", text); }
    void MarkersMoved(const Timeval &start, const Timeval &end) override;

    // CalendarNavigator: on the GUI thread.
    void MarkCalendarDays(CSkinCalendarControl &c) override;
    void JumpToSelectedDay(CSkinCalendarControl &c) override;

private:
    static constexpr int kTime = 1, kLists = 2, kZoom = 4, kRuler = 8;
    void Post(int what);
    void PostText(const char *label, const std::string &text);
    void Apply(int what);

    CViewerDlg &window_;
    CTimeNavigator &navigator_;
    Names names_;
    std::atomic<int> pending_{0};
};

}  // namespace nw
