// videoPanels.dat: the server and camera each pane showed, sixteen records of
// 58 bytes (name[50], scale float32, camera int32; little-endian).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nw {

constexpr char kVideoPanelsFile[] = "videoPanels.dat";
constexpr char kNoServerName[] = "__NO_SERVER__";
constexpr int kVideoPanelRecordSize = 58;
constexpr int kVideoPanelNameSize = 50;

struct VideoPanelRecord {
    std::string serverName = kNoServerName;  // at most 49 characters are stored
    float scale = 0.5f;
    int32_t camera = 0;
    bool operator==(const VideoPanelRecord &) const = default;
};

std::vector<uint8_t> SerializeVideoPanels(const std::vector<VideoPanelRecord> &records);
// Whole records only, at most sixteen.
std::vector<VideoPanelRecord> ParseVideoPanels(const std::vector<uint8_t> &bytes);

// An absent file gives no records.
std::vector<VideoPanelRecord> ReadVideoPanelsFile(const std::string &path = kVideoPanelsFile);
// Writes a temporary file beside the target and renames it over; false when
// it cannot be written (the old file then stays).
bool WriteVideoPanelsFile(const std::vector<VideoPanelRecord> &records,
                          const std::string &path = kVideoPanelsFile);

}  // namespace nw
