// Time offsets of a recording set copied from a DVR (timeOffsets<channel>.dat,
// nothing but 20-byte entries; never written by this program), and the zone
// file minuteswest of the machine that recorded the set.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "connection/timeval.h"

namespace nw {

constexpr int kTimeOffsetEntrySize = 20;
constexpr int kOffsetTableChannels = 16;

struct TimeOffsetEntry {
    Timeval key;  // start time of a movie: its first index entry
    Timeval offset;
    int32_t direction = 0;  // low byte not 0: the offset is subtracted

    bool subtract() const { return (direction & 0xFF) != 0; }
    friend bool operator==(const TimeOffsetEntry &, const TimeOffsetEntry &) = default;
};

std::string TimeOffsetsPath(int channel);

// Parses whole entries; a short tail is ignored.
std::vector<TimeOffsetEntry> ParseTimeOffsets(const std::vector<uint8_t> &bytes);
// Reads timeOffsets<channel>.dat; an absent file gives an empty table.
std::vector<TimeOffsetEntry> LoadTimeOffsets(int channel);

// The offset tables of the sixteen channels, each loaded on first use.
// Safe to use from several threads.
class TimeOffsetTables {
public:
    // The entry whose key equals the given key exactly, or all zeros.
    TimeOffsetEntry GetTimeOffset(const Timeval &key, int channel);

private:
    std::mutex mutex_;
    std::array<std::optional<std::vector<TimeOffsetEntry>>, kOffsetTableChannels> tables_;
};

constexpr int kDefaultMinutesWest = 480;

// The path of the zone file for a playback folder stem: the stem cut at its
// last '/' or '\\' (whole when it has neither), then "/minuteswest".
std::string MinutesWestPath(const std::string &stem);
// Minutes west of UTC of the recording machine: the number in the zone file,
// else 480, or 420 while daylight saving time is in force locally.
int ReadMinutesWest(const std::string &stem, bool daylightSavingInForce);
// The same with the local daylight-saving state of the present moment.
int ReadMinutesWest(const std::string &stem);

}  // namespace nw
