// The time navigation model behind one time ruler, one month calendar, one
// time picker and the wheels under them, without any widget: the group's
// current time (the ruler's centre), the zoom level, the list of recordings
// and motion periods of the camera shown, its record schedule, the selected
// items and the interval markers.
//
// The main window holds two: the playback navigator (recordings and
// schedule) and the record navigator (schedule only). Both are used from the
// user-interface thread and from session threads; every list, the markers
// and the selections are read and changed only under the program's data
// lock, and SetTime gives way at once while anyone holds it, so a session's
// time update never waits for a list rebuild. The controls learn of changes
// through TimeNavigatorViews, called after the lock is released.
//
// Local times (days, labels, repeating schedule entries) are those of the
// machine's zone: a day that has 23 or 25 hours is that long here too.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "connection/record_schedule_entry.h"
#include "connection/recorded_file_entry.h"
#include "connection/timed_mutex.h"
#include "skinning/calendar_month.h"
#include "skinning/ruler_source.h"

namespace nw {

struct CameraDisplay;

// What the navigator's controls are told; the main window implements it
// (posting to the GUI thread when called from another). Defaults do nothing.
class TimeNavigatorViews {
public:
    virtual ~TimeNavigatorViews() = default;
    // The current time moved: the picker and the calendar show it, the ruler repaints.
    virtual void TimeMoved() {}
    // The lists, selections or markers changed: the ruler repaints, the calendar marks its days.
    virtual void ListsChanged() {}
    // The zoom level changed: the zoom buttons and the ruler follow.
    virtual void ZoomChanged() {}
    // The selected recording or schedule item changed (-1 none).
    virtual void SelectionChanged(int /*recording*/, int /*schedule*/) {}
    // LABEL_RECORD_TYPE and LABEL_DATE.
    virtual void ShowTypeText(const std::string &) {}
    virtual void ShowDateText(const std::string &) {}
    // The user moved the interval markers on the ruler (start never after end).
    virtual void MarkersMoved(const Timeval & /*start*/, const Timeval & /*end*/) {}
};

// Where a recording list comes from.
struct RecordingListSource {
    // The name of the viewer's key-event copy: the server's name, "__local__"
    // or "__cd__"; empty keeps no copy.
    std::string name;
    // A network display gives its camera's key events; null or a display
    // that plays local recordings takes localList.
    const CameraDisplay *display = nullptr;
    const std::vector<RecordedFileEntry> *localList = nullptr;
    int channel = 0;  // the copy's channel without a network display
    bool rewrite = false;
};

struct RecordingCounts {
    int unviewed = 0;
    int newCount = 0;
};

// The interval the markers hold (an export or a saved clip chooses it),
// start never after end.
struct SelectedInterval {
    bool on = false;
    Timeval start, end;
};

class CTimeNavigator : public RulerSource {
public:
    enum class Kind { Playback, Record };

    CTimeNavigator(CTimedMutex &dataLock, Kind kind);

    void SetViews(TimeNavigatorViews *views) { views_ = views; }
    // Takes the ruler's width (its pixel step follows from it), goes to the
    // attach zoom level and to the current time (now, unless set before).
    void Attach(int rulerWidth);
    Kind kind() const { return kind_; }
    bool showRecordings() const { return kind_ == Kind::Playback; }

    // The time of the group; false when it gave way to a held data lock.
    bool SetTime(const Timeval &t);
    Timeval current() const;
    RulerScale scale() const;
    // The time of the frame on screen and the display's server time (what a
    // recording still being made reaches); none clears them.
    void SetFrameTime(std::optional<Timeval> frame, const Timeval &serverTime);
    // Whether the last frame time lies within the visible range (ends included).
    bool IsCurrentTimeVisible() const;

    // Zoom.
    void SetZoom(int level);
    void ZoomIn();
    void ZoomOut();
    void ZoomAt(int x);
    void OnRulerWheel(int delta, int x);
    bool IsMaxZoom() const;
    bool IsMinZoom() const;
    int zoomLevel() const;

    // The wheels: the jog moves by its steps, the shuttle to the next or
    // previous item after every 10 of its units.
    void OnJog(int steps);
    void OnShuttle(int delta);
    void JumpToEntry(int index);

    // The interval markers: on puts both at the current time, the end one
    // division later. SetInterval moves them (either order).
    void SetMarkers(bool on);
    void SetInterval(const Timeval &a, const Timeval &b);
    SelectedInterval interval() const;

    // The lists. LoadSchedule takes the display's schedule of its camera
    // (none: the schedule list is emptied) and returns the item count.
    int LoadSchedule(const CameraDisplay *display);
    RecordingCounts BuildRecordingList(const RecordingListSource &source);
    // Marks the recording viewed in the key-event copy and in the list.
    bool MarkViewed(int index);
    // The display whose lists are shown (compared only, never read).
    const CameraDisplay *display() const;
    int channel() const;
    // The display ended: the navigator forgets it (the lists stay).
    void DisplayEnded(const CameraDisplay *display);
    // Shown while the display's key events have not arrived.
    void SetDownloading(bool on);
    // The server's event markers and the tooltip's source and channel.
    void SetEventMarkers(std::vector<RulerEventMarker> markers);
    void SetSourceLabel(const std::string &source, int channel);

    std::vector<TimeNavEntry> recordings() const;
    std::vector<TimeNavEntry> schedules() const;
    int selectedRecording() const;
    int selectedSchedule() const;
    void SelectRecording(int index);
    void SelectSchedule(int index);

    // Rolls the repeating schedule items into the visible range.
    void ExpandRepeats();
    // Sets the two marks of each day cell of the month: the full mark where a
    // recording lies on the day, the inner mark where a schedule entry does.
    void MarkCalendarDays(std::array<CalendarCell, kCalendarCells> &cells, int year, int month) const;
    // A day chosen in the calendar: the earliest item that lies wholly in it,
    // else the day at the current time of day; the widest zoom.
    void JumpToSelectedDay(int year, int month, int day);
    // A time typed into the picker, on the current day: a new second goes to
    // the finest level, a new minute to at least level 6.
    void OnDateTimeChanged(int hour, int minute, int second);
    // The local day of the current time.
    CalendarTime currentDay() const;

    // Texts.
    std::string ScheduleText(int index) const;
    std::string RecordingName(int index) const;
    static std::string DateText(const CalendarTime &t);

    // RulerSource
    bool RulerSnapshot(RulerPicture &picture) override;
    void RulerDragTo(const Timeval &t) override { SetTime(t); }
    void RulerZoomIn() override { ZoomIn(); }
    void RulerZoomOut() override { ZoomOut(); }
    void RulerZoomAt(int x) override { ZoomAt(x); }
    void RulerRecordingClicked(int index) override;
    void RulerScheduleClicked(int index) override { SelectSchedule(index); }
    void RulerSelectionCleared() override { SelectRecording(-1); }
    void RulerMarkersMoved(const Timeval &a, const Timeval &b) override;
    void RulerPointerAt(const Timeval &t) override;
    void RulerShowItemText(int recording, int schedule) override;

private:
    void SetTimeLocked(const Timeval &t);
    void SetZoomLocked(int level);
    void ExpandRepeatsLocked();
    void BuildItemsLocked();
    Timeval OpenEndLocked() const;
    void NotifyTime();
    void NotifyLists();
    void NotifyZoom();
    void NotifySelection();

    CTimedMutex &lock_;
    const Kind kind_;
    TimeNavigatorViews *views_ = nullptr;

    // Guarded by the data lock.
    Timeval current_;
    RulerScale scale_;
    std::vector<TimeNavEntry> recordings_;
    std::vector<TimeNavEntry> schedules_;
    std::vector<RecordScheduleEntry> scheduleTable_;  // the display's entries for its camera
    std::vector<RecordedFileEntry> keyEvents_;        // the source of recordings_
    std::string copyPath_;                            // the key-event copy of the last build
    const CameraDisplay *display_ = nullptr;
    const CameraDisplay *scheduleDisplay_ = nullptr;
    int channel_ = 0;
    int selectedRecording_ = -1;
    int selectedSchedule_ = -1;
    bool markersOn_ = false;
    Timeval markerStart_, markerEnd_;
    bool hasFrameTime_ = false;
    Timeval frameTime_, serverTime_;
    bool downloading_ = false;
    std::vector<RulerEventMarker> events_;
    std::string sourceName_ = "Local File";
    int sourceChannel_ = 0;
    int shuttleSum_ = 0;
};

}  // namespace nw
