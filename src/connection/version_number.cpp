/*
 * Converts between the packed version number and its dotted text, and loads the client's own
 * version from a file. Parsing leaves the output untouched on failure, so the file reader falls
 * back to the default.
 */
#include "connection/version_number.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace nw {

bool ParseVersion(const std::string &text, uint32_t &version) {
    int major = 0, minor = 0, patch = 0;
    if (std::sscanf(text.c_str(), "%d.%d.%d", &major, &minor, &patch) != 3) return false;
    // 4293 is the largest major that fits 32 bits with full minor and patch: 4293.999.999 packs to
    // 4293999999, below 4294967296. Above 999, a minor or patch would spill into its neighbour.
    if (major < 0 || minor < 0 || patch < 0 || major > 4293 || minor > 999 || patch > 999) return false;
    version =
        MakeVersion(static_cast<uint32_t>(major), static_cast<uint32_t>(minor), static_cast<uint32_t>(patch));
    return true;
}

int VersionMajor(uint32_t version) { return static_cast<int>(version / 1000000u); }
int VersionMinor(uint32_t version) { return static_cast<int>(version / 1000u % 1000u); }
int VersionPatch(uint32_t version) { return static_cast<int>(version % 1000u); }

std::string VersionText(uint32_t version) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d", VersionMajor(version), VersionMinor(version),
                  VersionPatch(version));
    return text;
}

uint32_t ReadClientVersion(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kDefaultClientVersion;
    std::string text;
    char c;
    while (text.size() < 64 && in.get(c)) text.push_back(c);
    uint32_t version = 0;
    return ParseVersion(text, version) ? version : kDefaultClientVersion;
}

}  // namespace nw
