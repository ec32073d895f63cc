/*
 * Provides file access by whole contents, and a check on names used to build paths. Reading
 * collects blocks until the end of the file, while replacing is left to ReplaceFileWithMode.
 */
#include "recordings/whole_file.h"

#include "platform/replace_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace nw {

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    for (;;) {
        // A read may return fewer bytes than asked for; 0 alone means the end. An empty file
        // therefore gives an empty vector, not nullopt.
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return out;
}

bool ReplaceFileContents(const std::string &path, const std::vector<uint8_t> &bytes) {
    return ReplaceFileWithMode(path, bytes, 0644);
}

bool IsSafeFileNamePart(const std::string &name) {
    if (name.empty() || name == ".") return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    // Refuses two dots anywhere, so "a..b" fails as well as "..".
    return name.find("..") == std::string::npos;
}

}  // namespace nw
