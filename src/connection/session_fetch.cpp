// Fetching one camera's key events and record schedule on the session socket.
#include <memory>
#include <vector>

#include "connection/camera_display.h"
#include "connection/diagnostics.h"
#include "connection/key_event_wire.h"
#include "connection/pano_settings.h"
#include "connection/protocol_versions.h"
#include "connection/schedule_wire.h"
#include "connection/session_runner.h"
#include "connection/timed_mutex.h"

namespace nw {

namespace {

// The list of a camera, shared with the followers; created when missing.
std::vector<RecordedFileEntry> &CameraList(CameraDisplay &d, int camera) {
    // The reference is to the display's own slot, so a list made here is stored in the display at
    // once and the caller edits it in place.
    auto &list = d.keyEventLists[camera];
    if (list == nullptr) list = std::make_shared<std::vector<RecordedFileEntry>>();
    return *list;
}

// How many entries the camera's list may hold: what the display's other
// lists leave of its bound, and never more than one list may hold.
size_t KeyEventRoom(const CameraDisplay &d, int camera) {
    // The camera's own list is left out of the sum because the result bounds that list's full
    // size, not the number of entries still to be added.
    size_t others = 0;
    for (int c = 0; c < kMaxCameras; ++c)
        if (c != camera && d.keyEventLists[c] != nullptr) others += d.keyEventLists[c]->size();
    // The comparison must come before the subtraction: size_t is unsigned, so lists already over
    // the bound would wrap to a huge room instead of giving 0.
    const size_t left = others < kMaxKeyEventsPerDisplay ? kMaxKeyEventsPerDisplay - others : 0;
    return left < static_cast<size_t>(kMaxKeyEventListSize) ? left : kMaxKeyEventListSize;
}

}  // namespace

// Reads one camera's schedule from the socket and returns false once the user has been told and
// the display is stopping. The reply is read even when the camera is not held, because its bytes
// would otherwise be taken for the next field.
bool SessionRunner::getRecordSchedule(int camera) {
    // One scratch buffer per thread, so sessions on different threads don't write into the same
    // one.
    static thread_local std::vector<RecordScheduleEntry> dropped(kMaxScheduleEntries);
    int count = 0;
    bool ok;
    {
        // The lock ends with this block, before the message box and before stopDisplay, which may
        // take the same lock through sendAction.
        TimedLock lock(d_.commandMutex.get());
        if (camera >= 0 && camera < kMaxCameras) {
            ok = ReceiveRecordSchedule(d_.socket.load(), d_.schedules[camera].data(),
                                       d_.scheduleCounts[camera], zoneShift_);
            count = d_.scheduleCounts[camera];
        } else {  // cameras beyond the 20 held: read and dropped
            ok = ReceiveRecordSchedule(d_.socket.load(), dropped.data(), count, zoneShift_);
        }
    }
    log("getRecordSchedule%d=%d\n", camera, ok ? count : -1);
    if (!ok) {
        window_.MessageBox("Network Error: receiving record schedule", "ERROR", MessageIcon::None);
        stopDisplay();
    }
    return ok;
}

// Reads one reply in the form the versions and the state of the list call for: the full list, the
// changes to a complete list, or a range that fills it step by step. The result is then handed to
// the followers. True means the reply was read, even if its entries were dropped.
bool SessionRunner::getKeyEvents(int camera) {
    const bool current = isCurrent();
    // The data lock is taken before the command lock, and only for the display the window shows;
    // others pass a null mutex.
    TimedLock dataLock(current ? env_.dataMutex : nullptr);
    TimedLock commandLock(d_.commandMutex.get());
    const SocketHandle s = d_.socket.load();
    const bool held = camera >= 0 && camera < kMaxCameras;
    bool complete = false;

    if (S_ < 2007001 || C_ < 2007001) {
        std::vector<RecordedFileEntry> list;
        uint8_t wireCamera = 0;
        float disk = 0.0f;
        if (!ReceiveKeyEvents(s, C_ < kKeyEventNamesDroppedVersion, zoneShift_, list, wireCamera, disk)) {
            debugNote("Network error receiving key events");
            return false;
        }
        d_.diskUsage = disk;
        // The entries of a camera that is not held are dropped here, but the disk usage from the
        // reply is kept.
        if (!held) return true;
        const size_t room = KeyEventRoom(d_, camera);
        if (list.size() > room) {
            list.resize(room);
            list.shrink_to_fit();
        }
        d_.keyEventCounts[camera] = static_cast<int>(list.size());
        // A new vector replaces the old one, so followers still pointing at the old list keep it
        // intact until their pointers are changed below.
        d_.keyEventLists[camera] = std::make_shared<std::vector<RecordedFileEntry>>(std::move(list));
    } else if (held && d_.keyEventsComplete[camera] && BothAtLeast(S_, C_, kKeyEventNamesDroppedVersion)) {
        KeyEventChangeList changes;
        ChangeListResult r = GetKeyEventsChange(s, zoneShift_, changes);
        if (r == ChangeListResult::BadCamera) {
            // The message box may wait for the user, so both locks are let go first.
            commandLock.release();
            dataLock.release();
            window_.MessageBox("GetKeyEventsChange error", "ERROR", MessageIcon::Warning);
            return false;
        }
        if (r == ChangeListResult::Failed) {
            debugNote("Network error receiving key event changes");
            return false;
        }
        // Changes meant for another camera would corrupt this list, so they are refused before
        // anything is applied.
        if (changes.camera != camera) {
            commandLock.release();
            dataLock.release();
            window_.MessageBox("Unexpected channel number while receive file names", "ERROR",
                               MessageIcon::None);
            return false;
        }
        log("get key events change %d %d: ", camera, static_cast<int>(changes.changes.size()));
        d_.diskUsage = changes.diskUsage;
        auto &list = CameraList(d_, camera);
        // The count decides how much of the list is valid. A negative count is taken as 0, since
        // the cast would turn it into a huge size.
        const size_t held_count =
            d_.keyEventCounts[camera] > 0 ? static_cast<size_t>(d_.keyEventCounts[camera]) : 0;
        if (list.size() > held_count) list.resize(held_count);
        ApplyKeyEventChanges(list, changes.changes, KeyEventRoom(d_, camera));
        d_.keyEventCounts[camera] = static_cast<int>(list.size());
    } else {
        KeyEventRange range;
        const bool names = S_ < kKeyEventNamesDroppedVersion || C_ < kKeyEventNamesDroppedVersion;
        if (!ReceiveKeyEventRange(s, names, zoneShift_, range)) {
            debugNote("Network error receiving key events");
            return false;
        }
        d_.diskUsage = range.diskUsage;
        log("realloc key events %d %d: ", camera, range.total);
        if (!held) return true;
        auto &list = CameraList(d_, camera);
        complete = ApplyKeyEventRange(list, range, KeyEventRoom(d_, camera));
        d_.keyEventCounts[camera] = static_cast<int>(list.size());
        // Once the flag is set, later calls can take the change branch above, if both versions
        // allow it.
        if (complete) {
            d_.keyEventsComplete[camera] = 1;
            d_.lastListRebuild.seconds = 0;
            const PanoSettings *p = d_.panoSettings;
            if (p != nullptr && camera < kPanoViews && (p->viewMode[camera] & 1)) {
                // Marks the directly following cameras in mode 2 as complete too. If camera 0 has
                // mode 1, cameras 1 and 2 mode 2 and camera 3 mode 0, then 1 and 2 are marked and
                // the loop ends at 3.
                for (int next = camera + 1; next < d_.numCams && next < kPanoViews && p->viewMode[next] == 2;
                     ++next)
                    d_.keyEventsComplete[next] = 1;
            }
        }
    }
    log("  disk %f\n", static_cast<double>(d_.diskUsage));

    if (!held) return true;
    if (d_.keyEventsComplete[camera] && current && d_.channel == camera) window_.RefreshKeyEventList(d_);

    // What is written into the followers needs the command lock they share.
    if (!commandLock.held()) return true;
    CameraDisplay *cur = window_.currentDisplay();
    ForEachFollower(d_, [&](CameraDisplay &f) {
        f.keyEventLists[camera] = d_.keyEventLists[camera];
        f.keyEventCounts[camera] = d_.keyEventCounts[camera];
        // The full set of flags is copied, because the panorama step may have marked more than
        // this camera.
        f.keyEventsComplete = d_.keyEventsComplete;
        if (&f == cur && f.channel == camera) window_.RefreshKeyEventList(f);
        if (d_.keyEventsComplete[camera]) f.lastListRebuild.seconds = 0;
    });
    return true;
}

}  // namespace nw
