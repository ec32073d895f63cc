// What a time ruler shows and whom it tells: a copy of its navigator's state
// taken for one paint or one hit test, and the navigator operations the
// ruler's mouse handling calls. The navigator is plain C++ and may be
// changed from other threads; the copy is taken under its data lock.
#pragma once

#include <string>
#include <vector>

#include "connection/time_values.h"
#include "skinning/ruler_scale.h"

namespace nw {

// One entry of the server's event list as the ruler marks it.
struct RulerEventMarker {
    Timeval time;
    std::string icon;  // the marker picture's file name ("loginIcon.bmp", ...)
    std::string tip;   // the tooltip markup
};

struct RulerPicture {
    Timeval centre;
    RulerScale scale;
    bool showRecordings = false;
    bool showSchedules = false;
    bool selectsSchedules = false;  // the record ruler selects and edits schedule items
    std::vector<TimeNavEntry> recordings;
    std::vector<TimeNavEntry> schedules;
    int selectedRecording = -1;
    int selectedSchedule = -1;
    bool markersOn = false;
    Timeval markerStart, markerEnd;
    bool hasFrameTime = false;
    Timeval frameTime;         // the time of the frame on screen
    Timeval openEnd;           // where a recording still being made ends (the display's server time)
    bool downloading = false;  // the display's key events have not arrived yet
    // The local day the navigator's calendar shows: its midnight and the next.
    int64_t dayStart = 0, nextDayStart = 0;
    CalendarTime day;
    std::string sourceName;  // the pane's server name or "Local File"
    int channel = 0;         // the display's camera + 1, 0 without a display
    std::vector<RulerEventMarker> events;
};

class RulerSource {
public:
    virtual ~RulerSource() = default;
    // The state to draw; false (nothing copied) while another thread holds
    // the navigator's data lock, so a paint never waits for a session.
    virtual bool RulerSnapshot(RulerPicture &picture) = 0;
    // The user drags the ruler: the centre time becomes t.
    virtual void RulerDragTo(const Timeval &t) = 0;
    virtual void RulerZoomIn() = 0;
    virtual void RulerZoomOut() = 0;
    // Zoom in one level keeping the time under x where it is.
    virtual void RulerZoomAt(int x) = 0;
    // A recording item was clicked: it becomes the selection and is marked viewed.
    virtual void RulerRecordingClicked(int index) = 0;
    // A schedule item (or none, -1) was clicked on a ruler that selects them.
    virtual void RulerScheduleClicked(int index) = 0;
    // The recording selection is cleared by a click beside every item.
    virtual void RulerSelectionCleared() = 0;
    // The interval markers moved (start and end in either order).
    virtual void RulerMarkersMoved(const Timeval &a, const Timeval &b) = 0;
    // The pointer shows a time, an item's text, or (empty) the selection's.
    virtual void RulerPointerAt(const Timeval &t) = 0;
    virtual void RulerShowItemText(int recording, int schedule) = 0;
};

}  // namespace nw
