// What the recordings side tells the main window: after every change of a
// local key-event list or record schedule it reloads its list of local
// recordings and refreshes its controls. The GUI implements this; tests use a
// recording fake.
#pragma once

namespace nw {

class RecordingsObserver {
public:
    virtual ~RecordingsObserver() = default;
    virtual void LocalRecordingsChanged() = 0;
};

inline void NotifyRecordingsChanged(RecordingsObserver *observer) {
    if (observer) observer->LocalRecordingsChanged();
}

}  // namespace nw
