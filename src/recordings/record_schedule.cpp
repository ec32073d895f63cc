/*
 * Holds a channel's record schedule in memory and keeps it in its file as one unit. Loading reads
 * the whole file and parses it into the entry vector. Inserting, deleting and rolling forward
 * change the vector first and then serialize and replace the whole file, so no code here patches a
 * single entry on disk. Inserting and deleting notify the observer last, while rolling forward
 * reports a move only through its result.
 */
#include "recordings/record_schedule.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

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
    // Pads the entry to 24 bytes: four int32 fields, a float and the flag byte make 21, and the
    // reader skips the same 3.
    w.zeros(3);
}

bool ReadScheduleEntryFile(ByteReader &r, RecordScheduleEntry &e) {
    // Checked before the first field is read, so a short buffer leaves e untouched.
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

// The flags are matched as whole values, not bit by bit, because only certain combinations count:
// 0x41 passes but 0x44 does not, and 0x84 passes but 0x81 does not. A NaN rate fails the >= test,
// and an entry whose end equals its start is accepted.
bool IsValidScheduleEntry(const RecordScheduleEntry &e) {
    switch (e.flags) {
    case 0x01:
    case 0x04:
    case 0x11:
    case 0x14:
    case 0x21:
    case 0x24:
    case 0x41:
    case 0x84:
    case 0x94:
    case 0xA4: break;
    default: return false;
    }
    return e.fps >= 0.0f && !TimeIsBefore(e.end, e.start);
}

bool IsRepeatingEntry(const RecordScheduleEntry &e) {
    return (e.flags & (kScheduleDaily | kScheduleWeekly)) != 0;
}

std::string RecordSchedulePath(int channel) { return "record_schedule" + std::to_string(channel) + ".dat"; }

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
    // The count comes from the file, so it is bounded before it sizes the vector.
    if (!r.ok() || count < 0 || count > kMaxScheduleEntries) return false;
    // Dividing the bytes left avoids multiplying an unchecked count. With 50 bytes left there is
    // room for 2 entries, so a count of 3 is refused; bytes beyond the counted entries are
    // ignored.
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

namespace {

// seconds moved by `days` local calendar days, at the same local time of day
// (nothing when the calendar cannot say).
std::optional<int64_t> AddLocalDays(int32_t seconds, int64_t days, const LocalCalendar &calendar) {
    std::tm fields = calendar.Break(seconds);
    // The day may run past the month's end, such as 30 + 7 = 37; calendar.Make has to normalise
    // it. The sum is 64-bit so that the range check comes before the narrowing.
    const int64_t mday = fields.tm_mday + days;
    if (mday > std::numeric_limits<int>::max() || mday < std::numeric_limits<int>::min()) return std::nullopt;
    fields.tm_mday = static_cast<int>(mday);
    // -1 leaves it open whether daylight saving applies on the new date; keeping the old date's
    // value could shift the hour.
    fields.tm_isdst = -1;
    const int64_t moved = calendar.Make(fields);
    if (moved == -1) return std::nullopt;
    return moved;
}

}  // namespace

bool RollScheduleForward(RecordSchedule &s, const Timeval &now, const LocalCalendar &calendar) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    bool moved = false;
    for (RecordScheduleEntry &e : s.entries) {
        // An end exactly at now counts as past, so that entry is moved.
        if (!IsRepeatingEntry(e) || TimeIsAfter(e.end, now)) continue;
        // Weekly wins if both repeat bits are set.
        const int64_t periodDays = (e.flags & kScheduleWeekly) ? 7 : 1;
        const int64_t period = periodDays * kDaySeconds;
        // Whole periods of local calendar days, so that the entry keeps its
        // local times of day across daylight-saving changes; the fewest that
        // bring the end past now. A day is 23 to 25 hours long, so the count
        // of whole 24-hour periods is at most one off either way.
        const int64_t behind = DiffMicroseconds64(now, e.end);
        // Example for a daily entry whose end lies 50 hours back: 50 / 24 gives k = 2, which still
        // ends 2 hours before now, so the next try with k = 3 is taken. The minimum of 1 covers an
        // end less than one period back.
        int64_t k = std::max<int64_t>(1, behind / (period * kMicrosPerSecond));
        std::optional<int64_t> start, end;
        bool found = false;
        for (int tries = 0; tries < 4 && !found; ++tries, ++k) {
            start = AddLocalDays(e.start.seconds, k * periodDays, calendar);
            end = AddLocalDays(e.end.seconds, k * periodDays, calendar);
            if (!start || !end || *end > kMax) break;
            found = TimeIsAfter(Timeval{static_cast<int32_t>(*end), e.end.microseconds}, now);
        }
        // Past what the 32-bit file fields can hold: the entry stays.
        if (!found || *start > kMax) continue;
        e.start.seconds = static_cast<int32_t>(*start);
        e.end.seconds = static_cast<int32_t>(*end);
        moved = true;
    }
    // One rewrite after the loop covers all moved entries.
    if (moved) WriteRecordSchedule(s);
    return moved;
}

bool RollScheduleForward(RecordSchedule &s, const Timeval &now) {
    const SystemLocalCalendar local;
    return RollScheduleForward(s, now, local);
}

bool InsertScheduleEntry(RecordSchedule &s, const Timeval &start, const Timeval &end, uint8_t flags,
                         float rate, RecordingsObserver *observer) {
    // The same limit is enforced when parsing, so a schedule filled here can be read back.
    if (s.entries.size() >= static_cast<size_t>(kMaxScheduleEntries)) return false;
    // Stops at the first later start, so equal starts stay in order of insertion: a new 20 among
    // 10, 20, 20, 30 goes to index 3.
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
    // An empty schedule refuses every index, and erase is never given the end position.
    if (index < 0 || static_cast<size_t>(index) >= s.entries.size()) return false;
    s.entries.erase(s.entries.begin() + index);
    WriteRecordSchedule(s);
    NotifyRecordingsChanged(observer);
    return true;
}

}  // namespace nw
