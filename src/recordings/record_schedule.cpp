#include "recordings/record_schedule.h"

#include <cstdio>
#include <limits>

#include "recordings/time_arith.h"
#include "recordings/whole_file.h"

namespace nw {

void WriteScheduleEntryFile(ByteWriter &w, const RecordScheduleEntry &e) {
    w.i32(e.start.seconds);
    w.i32(e.start.microseconds);
    w.i32(e.end.seconds);
    w.i32(e.end.microseconds);
    w.f32(e.fps);
    w.u8(e.flags);
    w.zeros(3);
}

bool ReadScheduleEntryFile(ByteReader &r, RecordScheduleEntry &e) {
    if (r.remaining() < static_cast<size_t>(kScheduleEntryFileSize)) return false;
    e.start.seconds = r.i32();
    e.start.microseconds = r.i32();
    e.end.seconds = r.i32();
    e.end.microseconds = r.i32();
    e.fps = r.f32();
    e.flags = r.u8();
    r.skip(3);
    return r.ok();
}

bool IsValidScheduleEntry(const RecordScheduleEntry &e) {
    switch (e.flags) {
    case 0x01: case 0x04: case 0x11: case 0x14: case 0x21:
    case 0x24: case 0x41: case 0x84: case 0x94: case 0xA4:
        break;
    default:
        return false;
    }
    return e.fps >= 0.0f && !TimeIsBefore(e.end, e.start);
}

bool IsRepeatingEntry(const RecordScheduleEntry &e) {
    return (e.flags & (kScheduleDaily | kScheduleWeekly)) != 0;
}

std::string RecordSchedulePath(int channel) {
    return "record_schedule" + std::to_string(channel) + ".dat";
}

std::vector<uint8_t> SerializeRecordSchedule(const RecordSchedule &s) {
    ByteWriter w;
    w.i32(static_cast<int32_t>(s.entries.size()));
    for (const RecordScheduleEntry &e : s.entries) WriteScheduleEntryFile(w, e);
    return w.take();
}

bool ParseRecordSchedule(const std::vector<uint8_t> &bytes, RecordSchedule &s) {
    s.entries.clear();
    ByteReader r(bytes);
    int32_t count = r.i32();
    if (!r.ok() || count < 0 || count > kMaxScheduleEntries) return false;
    if (r.remaining() / kScheduleEntryFileSize < static_cast<size_t>(count)) return false;
    s.entries.resize(static_cast<size_t>(count));
    for (RecordScheduleEntry &e : s.entries) ReadScheduleEntryFile(r, e);
    return true;
}

bool WriteRecordSchedule(const RecordSchedule &s) {
    if (ReplaceFileContents(RecordSchedulePath(s.channel), SerializeRecordSchedule(s))) return true;
    std::fprintf(stderr, "ERROR: could not write %s\n", RecordSchedulePath(s.channel).c_str());
    return false;
}

bool ReadRecordSchedule(RecordSchedule &s) {
    auto bytes = ReadWholeFile(RecordSchedulePath(s.channel));
    if (!bytes) {
        s.entries.clear();
        return true;
    }
    return ParseRecordSchedule(*bytes, s);
}

bool RollScheduleForward(RecordSchedule &s, const Timeval &now) {
    bool moved = false;
    for (RecordScheduleEntry &e : s.entries) {
        if (!IsRepeatingEntry(e) || TimeIsAfter(e.end, now)) continue;
        int64_t period = (e.flags & kScheduleWeekly) ? kWeekSeconds : kDaySeconds;
        // Whole periods so that the end comes out later than now.
        int64_t behind = DiffMicroseconds64(now, e.end);
        int64_t k = behind / (period * kMicrosPerSecond) + 1;
        int64_t shift = k * period;
        int64_t start = e.start.seconds + shift;
        int64_t end = e.end.seconds + shift;
        if (end > std::numeric_limits<int32_t>::max() || start > std::numeric_limits<int32_t>::max())
            continue;  // past what the 32-bit file fields can hold
        e.start.seconds = static_cast<int32_t>(start);
        e.end.seconds = static_cast<int32_t>(end);
        moved = true;
    }
    if (moved) WriteRecordSchedule(s);
    return moved;
}

bool InsertScheduleEntry(RecordSchedule &s, const Timeval &start, const Timeval &end,
                         uint8_t flags, float rate, RecordingsObserver *observer) {
    if (s.entries.size() >= static_cast<size_t>(kMaxScheduleEntries)) return false;
    size_t at = 0;
    while (at < s.entries.size() && !TimeIsAfter(s.entries[at].start, start)) ++at;
    RecordScheduleEntry e;
    e.start = start;
    e.end = end;
    e.flags = flags;
    e.fps = rate;
    s.entries.insert(s.entries.begin() + static_cast<ptrdiff_t>(at), e);
    WriteRecordSchedule(s);
    NotifyRecordingsChanged(observer);
    return true;
}

bool DeleteScheduleEntry(RecordSchedule &s, int index, RecordingsObserver *observer) {
    if (index < 0 || static_cast<size_t>(index) >= s.entries.size()) return false;
    s.entries.erase(s.entries.begin() + index);
    WriteRecordSchedule(s);
    NotifyRecordingsChanged(observer);
    return true;
}

}  // namespace nw
