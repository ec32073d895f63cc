// A camera's record schedule as it travels between client and DVR: int32 n,
// then n entries of 21 bytes (start seconds, start microseconds, end
// seconds, end microseconds, float32 rate, u8 flags).
#pragma once

#include <cstdint>

#include "connection/record_schedule_entry.h"
#include "connection/socket_helpers.h"

namespace nw {

// Receives into entries (room for kMaxScheduleEntries) and count, shifting
// every non-zero seconds value by +zoneShift into local time. n above 1000
// or a field that does not arrive whole fails (false) and leaves entries and
// count as they were; n <= 0 gives an empty schedule.
bool ReceiveRecordSchedule(SocketHandle s, RecordScheduleEntry *entries, int &count, int32_t zoneShift);

// Sends the schedule, shifting every non-zero seconds value by -zoneShift
// into the DVR's time. False when a send failed.
bool SendRecordSchedule(SocketHandle s, const RecordScheduleEntry *entries, int count, int32_t zoneShift);

}  // namespace nw
