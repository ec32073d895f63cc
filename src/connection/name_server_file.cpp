/*
 * Keeps the two lookup addresses in a text file, one a line, and judges whether each can be used.
 * Writing ends by running the same reader over the new file, so the settings hold what the file
 * yields, not what the caller passed.
 */
#include "connection/name_server_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "platform/replace_file.h"

namespace nw {
namespace {

constexpr size_t kMaxLine = 198;

bool ReadLine(std::ifstream &in, std::string &line) {
    if (!std::getline(in, line)) return false;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // getline has already consumed the whole line, so the cut-off rest is dropped and cannot be
    // read as the second address.
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    return true;
}

}  // namespace

bool IsUsableLookupAddress(const std::string &address) {
    int a = 0, b = 0, c = 0, d = 0;
    // Fewer than four numbers is a refusal: "10.0.0" converts three.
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
    if (ReadLine(in, line)) {
        servers.second = line;
        servers.secondValid = IsUsableLookupAddress(line);
    } else {
        servers.second = defaultSecond;
    }
}

bool WriteNameServerFile(NameServers &servers, const std::string &first, const std::string &second,
                         const std::string &defaultSecond, const std::string &path) {
    // A line break inside an address would shift the lines of the file.
    auto line = [](const std::string &text) {
        std::string out;
        for (char c : text)
            if (c != '\n' && c != '\r') out += c;
        return out + "\n";
    };
    std::string text = line(first);
    // Without this line the read-back below finds no second address and takes defaultSecond.
    if (!second.empty()) text += line(second);
    if (!ReplaceFileWithMode(path, std::vector<uint8_t>(text.begin(), text.end()), 0644)) return false;
    ReadNameServerFile(servers, defaultSecond, path);
    return true;
}

}  // namespace nw
