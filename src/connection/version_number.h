// Version numbers: major * 1,000,000 + minor * 1,000 + patch, compared as
// unsigned integers.
#pragma once

#include <cstdint>
#include <string>

namespace nw {

constexpr uint32_t MakeVersion(uint32_t major, uint32_t minor, uint32_t patch) {
    return major * 1000000u + minor * 1000u + patch;
}

constexpr uint32_t kDefaultClientVersion = MakeVersion(4, 0, 5);

// Reads "%d.%d.%d" from the start of the text; false when it does not begin
// with three such numbers or one of them is negative.
bool ParseVersion(const std::string &text, uint32_t &version);

// "major.minor.patch".
std::string VersionText(uint32_t version);
int VersionMajor(uint32_t version);
int VersionMinor(uint32_t version);
int VersionPatch(uint32_t version);

// The client's own version from the text file (by default "version" in the
// current folder); 4.0.5 when the file is missing or malformed.
uint32_t ReadClientVersion(const std::string &path = "version");

}  // namespace nw
