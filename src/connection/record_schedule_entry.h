// One record-schedule entry (24 bytes in files, 21 on the wire).
#pragma once

#include <cstdint>

#include "connection/timeval.h"

namespace nw {

struct RecordScheduleEntry {
    Timeval start;
    Timeval end;
    float fps = 0.0f;   // frames per second
    uint8_t flags = 0;  // kSchedule* bits
};

constexpr uint8_t kScheduleRecord = 0x01;
constexpr uint8_t kScheduleMotionOnly = 0x04;
constexpr uint8_t kScheduleDaily = 0x10;
constexpr uint8_t kScheduleWeekly = 0x20;
constexpr uint8_t kScheduleInstant = 0x40;
constexpr uint8_t kScheduleSecondMotionKind = 0x80;

constexpr int kMaxScheduleEntries = 1000;
constexpr int kScheduleEntryFileSize = 24;
constexpr int kScheduleEntryWireSize = 21;

}  // namespace nw
