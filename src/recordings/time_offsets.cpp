/*
 * Turns small binary and text files into time corrections. GetTimeOffset fills a channel's table
 * on first use, through LoadTimeOffsets and ParseTimeOffsets, and answers later lookups from
 * memory under one mutex. ReadMinutesWest keeps nothing and reads its file again on each call. An
 * unreadable file is no error here: a table comes out empty and the zone falls back to its
 * default.
 */
#include "recordings/time_offsets.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/byte_io.h"
#include "platform/time_zone.h"
#include "recordings/whole_file.h"

namespace nw {

std::string TimeOffsetsPath(int channel) { return "timeOffsets" + std::to_string(channel) + ".dat"; }

std::vector<TimeOffsetEntry> ParseTimeOffsets(const std::vector<uint8_t> &bytes) {
    // The division drops a partial entry: 45 bytes give 2 entries and the last 5 bytes are never
    // read.
    std::vector<TimeOffsetEntry> out(bytes.size() / kTimeOffsetEntrySize);
    ByteReader r(bytes);
    for (TimeOffsetEntry &e : out) {
        e.key.seconds = r.i32();
        e.key.microseconds = r.i32();
        e.offset.seconds = r.i32();
        e.offset.microseconds = r.i32();
        e.direction = r.i32();
    }
    return out;
}

std::vector<TimeOffsetEntry> LoadTimeOffsets(int channel) {
    auto bytes = ReadWholeFile(TimeOffsetsPath(channel));
    if (!bytes) return {};
    return ParseTimeOffsets(*bytes);
}

TimeOffsetEntry TimeOffsetTables::GetTimeOffset(const Timeval &key, int channel) {
    if (channel < 0 || channel >= kOffsetTableChannels) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    auto &table = tables_[static_cast<size_t>(channel)];
    // An absent file is kept as an empty table too, so it is not looked for again while this
    // object lives.
    if (!table) table = LoadTimeOffsets(channel);
    for (const TimeOffsetEntry &e : *table)
        if (e.key == key) return e;
    return {};
}

std::string MinutesWestPath(const std::string &stem) {
    size_t cut = stem.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? stem : stem.substr(0, cut);
    return folder + "/minuteswest";
}

int ReadMinutesWest(const std::string &stem, bool daylightSavingInForce) {
    int minutes = daylightSavingInForce ? kDefaultMinutesWest - 60 : kDefaultMinutesWest;
    auto bytes = ReadWholeFile(MinutesWestPath(stem));
    if (!bytes) return minutes;
    // strtol needs a terminated string, which the raw bytes are not.
    std::string text(bytes->begin(),
                     bytes->begin() + static_cast<ptrdiff_t>(std::min<size_t>(bytes->size(), 32)));
    const char *p = text.c_str();
    char *end = nullptr;
    // strtol reports overflow through errno but never clears it, so an old error would reject a
    // good number.
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end != p && errno == 0) minutes = ZoneMinutesOr(v, minutes);
    return minutes;
}

int ReadMinutesWest(const std::string &stem) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ReadMinutesWest(stem, local.tm_isdst > 0);
}

}  // namespace nw
