// The key-event lists as a DVR sends them: a whole list, a range of a list,
// and a change list; and the server's logins list. Every non-zero seconds
// value is shifted by the zone difference the caller gives
// ((local minutes west - server minutes west) * 60). A closed connection or a
// failed receive in the middle fails the reader, which keeps nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "connection/recorded_file_entry.h"
#include "connection/socket_helpers.h"
#include "connection/timeval.h"

namespace nw {

// Names travel with the entries only when the client (whole lists) or the
// server or the client (ranges) is older than this.
constexpr uint32_t kKeyEventNamesDroppedVersion = 4001003;
// A list or range announcing more entries than this is refused.
constexpr int32_t kMaxKeyEventListSize = 1000000;
// All the key-event lists of one display together hold at most this many
// entries (about 44 MB); entries beyond it are read and dropped.
constexpr size_t kMaxKeyEventsPerDisplay = 1000000;

// Whole list: int32 n (0..kMaxKeyEventListSize), u8 camera, n entries,
// float32 disk usage. The list grows by the entries that arrive.
bool ReceiveKeyEvents(SocketHandle s, bool namesOnWire, int32_t zoneShift,
                      std::vector<RecordedFileEntry> &list, uint8_t &camera, float &diskUsage);

struct KeyEventRange {
    int32_t first = 0;
    int32_t last = -1;
    int32_t total = 0;
    uint8_t camera = 0;
    std::vector<RecordedFileEntry> entries;  // entries first..last
    float diskUsage = 0.0f;
};

// Range: int32 first, int32 last, int32 total, u8 camera (at most 16),
// entries first..last, float32 disk usage. A range outside 0..total-1 fails
// (an empty range, last = first - 1, is allowed).
bool ReceiveKeyEventRange(SocketHandle s, bool namesOnWire, int32_t zoneShift, KeyEventRange &out);
// Stores the range's entries from index first on, growing the list only by
// the entries that arrived and never beyond room entries; a list longer
// than the total is cut to it. A range that starts beyond the end of the
// list would leave a gap and stores nothing. True when the list is then
// complete: the range reaches the total and the list holds every entry.
bool ApplyKeyEventRange(std::vector<RecordedFileEntry> &list, const KeyEventRange &range,
                        size_t room = kMaxKeyEventListSize);

struct KeyEventChange {
    uint8_t action = 0;
    int32_t fileNumber = 0;
    Timeval time;
};

struct KeyEventChangeList {
    uint8_t camera = 0;
    float diskUsage = 0.0f;
    std::vector<KeyEventChange> changes;
};

enum class ChangeListResult { Ok, BadCamera, Failed };
constexpr uint8_t kChangeDelete = 64;

// Change list: u8 camera (above 20: BadCamera, nothing more is read),
// float32 disk usage, int32 m, m changes of u8 action, int32 file number,
// int32 seconds, int32 microseconds.
ChangeListResult GetKeyEventsChange(SocketHandle s, int32_t zoneShift, KeyEventChangeList &out);
// Action 64 deletes the entry with that number and start time; bit 0x01 or
// 0x04 appends a new open entry of that type; bit 0x02 or 0x08 sets the end
// of the newest entry. The list holds exactly its entries afterwards and
// never grows beyond room entries (further new entries are dropped).
void ApplyKeyEventChanges(std::vector<RecordedFileEntry> &list, const std::vector<KeyEventChange> &changes,
                          size_t room = kMaxKeyEventListSize);

// The name "%08d" of a file number.
void SetEntryNameFromNumber(RecordedFileEntry &e);

}  // namespace nw
