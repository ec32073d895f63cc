/*
 * Reads key-event lists, ranges and change lists from a socket and merges ranges and changes into
 * a list the caller owns. The receive functions fill a local object and move it out once the last
 * field has arrived, so a failure leaves the caller's data unchanged. Whole lists and ranges share
 * one entry reader. Ranges and change lists are received first and applied in a separate step that
 * touches no socket.
 */
#include "connection/key_event_wire.h"

#include <cstdio>
#include <cstring>

#include "connection/wire_fields.h"

namespace nw {

namespace {

bool ReadEntry(FieldReader &r, bool namesOnWire, int32_t zoneShift, RecordedFileEntry &e) {
    e = RecordedFileEntry{};
    if (namesOnWire) {
        r.bytes(e.name, sizeof e.name);
        // A name that fills the whole field may arrive without a terminator, so the last byte is
        // forced to zero.
        e.name[sizeof e.name - 1] = 0;
    }
    e.start.seconds = ShiftSeconds(r.i32(), zoneShift);
    e.start.microseconds = r.i32();
    e.end.seconds = ShiftSeconds(r.i32(), zoneShift);
    e.end.microseconds = r.i32();
    e.fileNumber = r.i32();
    e.viewerFlags = r.u8();
    e.type = r.u8();
    // Needs fileNumber, so it runs after the fields are read: number 7 gives "00000007".
    if (!namesOnWire) SetEntryNameFromNumber(e);
    return r.ok();
}

}  // namespace

void SetEntryNameFromNumber(RecordedFileEntry &e) {
    std::snprintf(e.name, sizeof e.name, "%08d", e.fileNumber);
}

bool ReceiveKeyEvents(SocketHandle s, bool namesOnWire, int32_t zoneShift,
                      std::vector<RecordedFileEntry> &list, uint8_t &camera, float &diskUsage) {
    FieldReader r(s);
    int32_t n = r.i32();
    uint8_t cam = r.u8();
    if (!r.ok() || n < 0 || n > kMaxKeyEventListSize) return false;
    std::vector<RecordedFileEntry> entries;
    for (int32_t i = 0; i < n; ++i) {
        RecordedFileEntry e;
        if (!ReadEntry(r, namesOnWire, zoneShift, e)) return false;
        entries.push_back(e);
    }
    float disk = r.f32();
    if (!r.ok()) return false;
    list = std::move(entries);
    camera = cam;
    diskUsage = disk;
    return true;
}

bool ReceiveKeyEventRange(SocketHandle s, bool namesOnWire, int32_t zoneShift, KeyEventRange &out) {
    FieldReader r(s);
    KeyEventRange range;
    range.first = r.i32();
    range.last = r.i32();
    range.total = r.i32();
    range.camera = r.u8();
    if (!r.ok() || range.camera > 16) return false;
    if (range.first < 0 || range.total < 0 || range.total > kMaxKeyEventListSize) return false;
    // With first 4 and total 10, last 3 is an empty range, last 9 runs to the end, and last 2 or
    // 10 is refused.
    if (range.last < range.first - 1 || range.last >= range.total) return false;
    for (int32_t i = range.first; i <= range.last; ++i) {
        RecordedFileEntry e;
        if (!ReadEntry(r, namesOnWire, zoneShift, e)) return false;
        range.entries.push_back(e);
    }
    range.diskUsage = r.f32();
    if (!r.ok()) return false;
    out = std::move(range);
    return true;
}

bool ApplyKeyEventRange(std::vector<RecordedFileEntry> &list, const KeyEventRange &range, size_t room) {
    const size_t total = range.total > 0 ? static_cast<size_t>(range.total) : 0;
    const size_t first = range.first > 0 ? static_cast<size_t>(range.first) : 0;
    // The cap keeps first + i inside the announced total too. With 5 entries in the list, total 8
    // and a range 4..7, index 4 is overwritten, 5 to 7 are appended and the result is true. With
    // room 6 the list stops at 6 entries and the result is false.
    if (room > total) room = total;
    if (first <= list.size()) {
        for (size_t i = 0; i < range.entries.size() && first + i < room; ++i) {
            if (first + i < list.size())
                list[first + i] = range.entries[i];
            else
                list.push_back(range.entries[i]);
        }
    }
    if (list.size() > total) list.resize(total);
    return range.last >= range.total - 1 && list.size() == total;
}

ChangeListResult GetKeyEventsChange(SocketHandle s, int32_t zoneShift, KeyEventChangeList &out) {
    FieldReader r(s);
    KeyEventChangeList list;
    list.camera = r.u8();
    if (!r.ok()) return ChangeListResult::Failed;
    if (list.camera > 20) return ChangeListResult::BadCamera;
    list.diskUsage = r.f32();
    int32_t m = r.i32();
    // A count of zero or less skips the loop and gives an empty change list.
    for (int32_t i = 0; i < m && r.ok(); ++i) {
        KeyEventChange c;
        c.action = r.u8();
        c.fileNumber = r.i32();
        c.time.seconds = ShiftSeconds(r.i32(), zoneShift);
        c.time.microseconds = r.i32();
        if (r.ok()) list.changes.push_back(c);
    }
    if (!r.ok()) return ChangeListResult::Failed;
    out = std::move(list);
    return ChangeListResult::Ok;
}

void ApplyKeyEventChanges(std::vector<RecordedFileEntry> &list, const std::vector<KeyEventChange> &changes,
                          size_t room) {
    for (const KeyEventChange &c : changes) {
        // An exact match, while the later tests look at single bits: action 3 takes the append
        // branch and leaves the end unset.
        if (c.action == kChangeDelete) {
            for (auto it = list.begin(); it != list.end(); ++it) {
                // The list and the change must have been shifted by the same zoneShift, or equal
                // moments compare as different.
                if (it->fileNumber == c.fileNumber && it->start == c.time) {
                    list.erase(it);
                    break;
                }
            }
        } else if (c.action & 0x05) {
            if (list.size() >= room) continue;
            RecordedFileEntry e;
            e.fileNumber = c.fileNumber;
            SetEntryNameFromNumber(e);
            e.start = c.time;
            e.type = c.action;
            list.push_back(e);
        } else if (c.action & 0x0A) {
            if (!list.empty()) list.back().end = c.time;
        }
    }
}

}  // namespace nw
