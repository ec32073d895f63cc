// Whole-file reads and replacements for the index and schedule files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nw {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string &path);

// Replaces the file with the given bytes: they are written to a temporary
// file in the same folder, flushed to disk and renamed over the old file, so
// a crash or a full disk leaves either the old file or the new one whole.
bool ReplaceFileContents(const std::string &path, const std::vector<uint8_t> &bytes);

// True when the name can be used as one file-name part: not empty, no path
// separator, not "." and no "..".
bool IsSafeFileNamePart(const std::string &name);

}  // namespace nw
