/*
 * Lists a folder's movie and index files by name and reads the number out of such a name,
 * reporting failure through an empty or shorter list or -1.
 */
#include "recordings/movie_listing.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace nw {

namespace {

bool EndsWith(const std::string &s, const char *tail) {
    const std::string t(tail);
    // The size test comes first because the unsigned subtraction would wrap for a name shorter
    // than the tail.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

std::vector<std::string> ListMovieFiles(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code lets a failed check skip one entry without ending the loop, which
        // stops on ec.
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        std::string name = it->path().filename().string();
        if (EndsWith(name, ".jmv") || EndsWith(name, ".seek")) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());  // std::string compares by byte value
    return names;
}

int64_t MovieFileNumber(const std::string &name) {
    const size_t dot = name.find('.');
    // Ten digits at most also keep the sum below from overflowing 64 bits.
    if (dot == 0 || dot == std::string::npos || dot > 10) return -1;
    const std::string ext = name.substr(dot);
    if (ext != ".jmv" && ext != ".seek") return -1;
    int64_t n = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    // Ten digits can still exceed the range: 2147483647.jmv is accepted, 2147483648.jmv gives -1.
    return n <= std::numeric_limits<int32_t>::max() ? n : -1;
}

}  // namespace nw
