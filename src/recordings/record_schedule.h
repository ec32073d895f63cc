// A channel's record schedule and its file record_schedule<channel>.dat: an
// int32 count, then that many 24-byte entries, sorted by start time.
#pragma once

#include <string>
#include <vector>

#include "connection/record_schedule_entry.h"
#include "platform/byte_io.h"
#include "recordings/local_calendar.h"
#include "recordings/recordings_observer.h"

namespace nw {

constexpr int32_t kDaySeconds = 86400;
constexpr int32_t kWeekSeconds = 604800;

struct RecordSchedule {
    int channel = 0;
    std::vector<RecordScheduleEntry> entries;  // at most kMaxScheduleEntries
};

void WriteScheduleEntryFile(ByteWriter &w, const RecordScheduleEntry &e);
bool ReadScheduleEntryFile(ByteReader &r, RecordScheduleEntry &e);

// True for the flag values a schedule entry may carry, a rate not below 0
// and an end not before the start.
bool IsValidScheduleEntry(const RecordScheduleEntry &e);
bool IsRepeatingEntry(const RecordScheduleEntry &e);

std::string RecordSchedulePath(int channel);

// The whole file form of a schedule.
std::vector<uint8_t> SerializeRecordSchedule(const RecordSchedule &s);
// Parses a whole file; false (and an empty schedule) for a count outside
// 0..1000 or entries shorter than the count says.
bool ParseRecordSchedule(const std::vector<uint8_t> &bytes, RecordSchedule &s);

// Rewrites the channel's schedule file; false when it could not be written.
bool WriteRecordSchedule(const RecordSchedule &s);
// Reads the channel's schedule file: an absent file gives an empty schedule
// and true; a bad count or short entries give an empty schedule and false.
bool ReadRecordSchedule(RecordSchedule &s);

// Moves every daily or weekly entry forward by whole periods of local
// calendar days (1 or 7) until its end is later than now, so that it keeps
// its local times of day across daylight-saving changes; rewrites the file
// when anything moved. An entry that would leave the 32-bit time range stays
// where it is. Returns whether one moved.
bool RollScheduleForward(RecordSchedule &s, const Timeval &now, const LocalCalendar &calendar);
// The same in the machine's own time zone.
bool RollScheduleForward(RecordSchedule &s, const Timeval &now);

// Inserts behind every entry with the same or an earlier start, rewrites the
// file and tells the observer. A full schedule refuses (false).
bool InsertScheduleEntry(RecordSchedule &s, const Timeval &start, const Timeval &end, uint8_t flags,
                         float rate, RecordingsObserver *observer);
// Deletes the entry at index, rewrites the file and tells the observer.
bool DeleteScheduleEntry(RecordSchedule &s, int index, RecordingsObserver *observer);

}  // namespace nw
