// Replacing a whole file safely: the new bytes go to a temporary file in the
// same folder, are flushed to disk and renamed over the old file, so a crash
// or a full disk leaves either the old file or the new one whole.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

namespace nw {

// The temporary file (and so the new file) is created with the given
// permission bits; false when the file could not be replaced (the old one
// then stays as it was).
bool ReplaceFileWithMode(const std::string &path, const std::vector<uint8_t> &bytes, mode_t mode);

}  // namespace nw
