// The movie files of a folder, as the start-up check and the saved-clip list
// see them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nw {

// The names of all files in the folder ending in ".jmv" or ".seek", sorted by
// byte value (an absent folder gives none).
std::vector<std::string> ListMovieFiles(const std::string &folder);

// The number of a movie file name "<digits>.jmv" or "<digits>.seek" (at most
// ten digits, within the 32-bit range), or -1 for any other name.
int64_t MovieFileNumber(const std::string &name);

}  // namespace nw
