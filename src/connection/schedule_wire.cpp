/*
 * Carries a record schedule over a socket, adding the zone shift on receipt and taking it off on
 * sending, so callers hold local times.
 */
#include "connection/schedule_wire.h"

#include <vector>

#include "connection/wire_fields.h"
#include "platform/byte_io.h"

namespace nw {

bool ReceiveRecordSchedule(SocketHandle s, RecordScheduleEntry *entries, int &count, int32_t zoneShift) {
    FieldReader r(s);
    int32_t n = r.i32();
    if (!r.ok() || n > kMaxScheduleEntries) return false;
    // Entries gather here and are copied out after the last field has arrived, which keeps the
    // caller's schedule whole when the connection breaks midway.
    std::vector<RecordScheduleEntry> got;
    for (int32_t i = 0; i < n; ++i) {
        RecordScheduleEntry e;
        e.start.seconds = ShiftSeconds(r.i32(), zoneShift);
        e.start.microseconds = r.i32();
        e.end.seconds = ShiftSeconds(r.i32(), zoneShift);
        e.end.microseconds = r.i32();
        e.fps = r.f32();
        e.flags = r.u8();
        if (!r.ok()) return false;
        got.push_back(e);
    }
    for (size_t i = 0; i < got.size(); ++i) entries[i] = got[i];
    count = static_cast<int>(got.size());
    return true;
}

bool SendRecordSchedule(SocketHandle s, const RecordScheduleEntry *entries, int count, int32_t zoneShift) {
    if (count < 0) count = 0;
    if (count > kMaxScheduleEntries) count = kMaxScheduleEntries;
    ByteWriter w;
    w.i32(count);
    // Negated as unsigned, since negating the smallest int32 directly would overflow. A shift of
    // 3600 becomes -3600, so local 7200 goes out as 3600.
    const int32_t back = static_cast<int32_t>(0u - static_cast<uint32_t>(zoneShift));
    for (int i = 0; i < count; ++i) {
        const RecordScheduleEntry &e = entries[i];
        w.i32(ShiftSeconds(e.start.seconds, back));
        w.i32(e.start.microseconds);
        w.i32(ShiftSeconds(e.end.seconds, back));
        w.i32(e.end.microseconds);
        w.f32(e.fps);
        w.u8(e.flags);
    }
    return SendBytes(s, w.data());
}

}  // namespace nw
