// One key-event entry naming a recorded file or a motion period
// (44 bytes, the same in files and on the wire).
#pragma once

#include <cstdint>

#include "connection/timeval.h"

namespace nw {

struct RecordedFileEntry {
    char name[20] = {};      // the file number printed with "%08d", NUL-terminated
    Timeval start;
    Timeval end;             // seconds 0: the entry is still open
    int32_t fileNumber = 0;  // movie number, or a running number for motion entries
    uint8_t viewerFlags = 0; // kEntryViewed, kEntryNew, kEntryNavMark; 0 in timeLabels files
    uint8_t type = 0;        // kEntry* types
};

constexpr uint8_t kEntryViewed = 0x04;
constexpr uint8_t kEntryNew = 0x08;
constexpr uint8_t kEntryNavMark = 0x10;

constexpr uint8_t kEntryRecording = 1;
constexpr uint8_t kEntryMotion = 4;
constexpr uint8_t kEntrySecondMotion = 0x84;
constexpr uint8_t kEntryServerEvent = 0x80;

constexpr int kRecordedFileEntrySize = 44;

}  // namespace nw
