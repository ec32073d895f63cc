// An owned C stdio file (closed on destruction), with 64-bit positions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace nw {

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

inline FilePtr OpenFile(const std::string &path, const char *mode) {
    return FilePtr(std::fopen(path.c_str(), mode));
}

// The size of an open file, or -1; the position is left where it was.
int64_t FileSize(std::FILE *f);

// Reads exactly n bytes; false on a short read.
bool ReadExact(std::FILE *f, void *out, size_t n);
// Writes exactly n bytes; false on a short write.
bool WriteExact(std::FILE *f, const void *data, size_t n);

bool SeekTo(std::FILE *f, int64_t offset);
int64_t Tell(std::FILE *f);

}  // namespace nw
