// One key-event entry naming a recorded file or a motion period
// (44 bytes, the same in files and on the wire).
#pragma once

#include <cstdint>

#include "connection/timeval.h"
#include "platform/byte_io.h"

namespace nw {

struct RecordedFileEntry {
    char name[20] = {};  // the file number printed with "%08d", NUL-terminated
    Timeval start;
    Timeval end;              // seconds 0: the entry is still open
    int32_t fileNumber = 0;   // movie number, or a running number for motion entries
    uint8_t viewerFlags = 0;  // kEntryViewed, kEntryNew, kEntryNavMark; 0 in timeLabels files
    uint8_t type = 0;         // kEntry* types
};

constexpr uint8_t kEntryViewed = 0x04;
constexpr uint8_t kEntryNew = 0x08;
constexpr uint8_t kEntryNavMark = 0x10;

constexpr uint8_t kEntryRecording = 1;
constexpr uint8_t kEntryMotion = 4;
constexpr uint8_t kEntrySecondMotion = 0x84;
constexpr uint8_t kEntryServerEvent = 0x80;

constexpr int kRecordedFileEntrySize = 44;

// The 44-byte form, the same in files and on the wire.
inline void WriteRecordedFileEntry(ByteWriter &w, const RecordedFileEntry &e) {
    w.bytes(e.name, sizeof e.name - 1);
    w.u8(0);
    w.i32(e.start.seconds);
    w.i32(e.start.microseconds);
    w.i32(e.end.seconds);
    w.i32(e.end.microseconds);
    w.i32(e.fileNumber);
    w.u8(e.viewerFlags);
    w.u8(e.type);
    w.zeros(2);
}

// Reads one entry; false when fewer than 44 bytes remain. The name is always
// NUL-terminated in memory, whatever the bytes held.
inline bool ReadRecordedFileEntry(ByteReader &r, RecordedFileEntry &e) {
    if (r.remaining() < static_cast<size_t>(kRecordedFileEntrySize)) return false;
    r.bytes(e.name, sizeof e.name);
    e.name[sizeof e.name - 1] = 0;
    e.start.seconds = r.i32();
    e.start.microseconds = r.i32();
    e.end.seconds = r.i32();
    e.end.microseconds = r.i32();
    e.fileNumber = r.i32();
    e.viewerFlags = r.u8();
    e.type = r.u8();
    r.skip(2);
    return r.ok();
}

}  // namespace nw
