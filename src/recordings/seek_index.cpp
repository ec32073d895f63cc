/*
 * Converts a .seek file to and from a list of entries, setting aside an incomplete last entry
 * instead of rejecting the file.
 */
#include "recordings/seek_index.h"

#include "recordings/whole_file.h"

namespace nw {

std::optional<SeekIndex> ParseSeekIndex(const std::vector<uint8_t> &bytes) {
    if (bytes.size() < static_cast<size_t>(kSeekHeaderSize)) return std::nullopt;
    ByteReader r(bytes);
    SeekIndex index;
    index.version = r.i32();
    // A 30-byte file has 26 bytes after the version word: 2 entries and 2 torn bytes.
    size_t whole = r.remaining() / kSeekEntrySize;
    index.entries.resize(whole);
    for (SeekEntry &e : index.entries) ReadSeekEntry(r, e);
    index.tornBytes = r.remaining();
    return index;
}

std::optional<SeekIndex> ReadSeekIndexFile(const std::string &path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    return ParseSeekIndex(*bytes);
}

std::vector<uint8_t> SerializeSeekIndex(const SeekIndex &index) {
    ByteWriter w;
    w.i32(index.version);
    for (const SeekEntry &e : index.entries) WriteSeekEntry(w, e);
    return w.take();
}

}  // namespace nw
