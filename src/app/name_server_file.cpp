/*
 * Reads two lookup addresses, one per line, and flags each line read by whether it is a usable
 * address.
 */
#include "app/name_server_file.h"

#include <cstdio>
#include <fstream>

namespace nw {
namespace {

constexpr size_t kMaxLine = 198;

bool ReadLine(std::ifstream &in, std::string &line) {
    if (!std::getline(in, line)) return false;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    return true;
}

}  // namespace

bool IsUsableLookupAddress(const std::string &address) {
    int a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(address.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d) != 4) return false;
    return a != 0 || b != 0 || c != 0 || d != 0;
}

void ReadNameServerFile(NameServers &servers, const std::string &defaultSecond, const std::string &path) {
    servers.first = "0.0.0.0";
    servers.second = "0.0.0.0";
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::string line;
    if (ReadLine(in, line)) {
        servers.first = line;
        servers.firstValid = IsUsableLookupAddress(line);
    }
    // An empty second line still counts as read; the default is used only when the line is absent.
    if (ReadLine(in, line)) {
        servers.second = line;
        servers.secondValid = IsUsableLookupAddress(line);
    } else {
        servers.second = defaultSecond;
    }
}

}  // namespace nw
