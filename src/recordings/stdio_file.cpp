/*
 * Wraps stdio calls so that partial transfers and failed seeks become plain results.
 */
#include "recordings/stdio_file.h"

#include <sys/types.h>

namespace nw {

int64_t FileSize(std::FILE *f) {
    // Remembered because measuring moves the position to the end.
    off_t here = ftello(f);
    if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
    off_t end = ftello(f);
    if (fseeko(f, here, SEEK_SET) != 0) return -1;
    return end;
}

// Zero bytes succeed without touching the file, so out may then be null.
bool ReadExact(std::FILE *f, void *out, size_t n) { return n == 0 || std::fread(out, 1, n, f) == n; }

bool WriteExact(std::FILE *f, const void *data, size_t n) {
    return n == 0 || std::fwrite(data, 1, n, f) == n;
}

bool SeekTo(std::FILE *f, int64_t offset) {
    return offset >= 0 && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t Tell(std::FILE *f) { return static_cast<int64_t>(ftello(f)); }

}  // namespace nw
