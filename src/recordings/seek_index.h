// The .seek file of a movie: a version word, then one 12-byte entry per frame
// record (time and byte offset of the record in the .jmv), in time order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "connection/timeval.h"
#include "platform/byte_io.h"

namespace nw {

struct SeekEntry {
    Timeval time;
    int32_t offset = 0;  // byte offset of the frame record in the .jmv

    friend bool operator==(const SeekEntry &, const SeekEntry &) = default;
};

constexpr int kSeekHeaderSize = 4;
constexpr int kSeekEntrySize = 12;

inline void WriteSeekEntry(ByteWriter &w, const SeekEntry &e) {
    w.i32(e.time.seconds);
    w.i32(e.time.microseconds);
    w.i32(e.offset);
}

inline bool ReadSeekEntry(ByteReader &r, SeekEntry &e) {
    if (r.remaining() < static_cast<size_t>(kSeekEntrySize)) return false;
    e.time.seconds = r.i32();
    e.time.microseconds = r.i32();
    e.offset = r.i32();
    return r.ok();
}

struct SeekIndex {
    int32_t version = 0;
    std::vector<SeekEntry> entries;
    size_t tornBytes = 0;  // bytes after the last whole entry (a torn tail)
};

// Parses a whole .seek file; nothing when it is shorter than its version word.
std::optional<SeekIndex> ParseSeekIndex(const std::vector<uint8_t> &bytes);
// Reads and parses a .seek file.
std::optional<SeekIndex> ReadSeekIndexFile(const std::string &path);

// The whole .seek file form of an index (without a torn tail).
std::vector<uint8_t> SerializeSeekIndex(const SeekIndex &index);

}  // namespace nw
