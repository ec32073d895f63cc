/*
 * Turns a playback source into concrete paths and loads the index data found there. Local and
 * recording-set sources share the same methods and differ only in the stem, folder and shift
 * fields filled in at creation.
 */
#include "recordings/playback_source.h"

#include "recordings/time_arith.h"
#include "recordings/whole_file.h"

namespace nw {

PlaybackSource PlaybackSource::Local() { return PlaybackSource{}; }

PlaybackSource PlaybackSource::RecordingSet(const std::string &folder, int localMinutesWest) {
    PlaybackSource s;
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    s.movieStem = base + "/video";
    s.indexFolder = base;
    s.cdMode = true;
    // Computed once here; LoadKeyEvents then applies it to the key events on each load.
    s.zoneShiftSeconds = RecordingSetShiftSeconds(localMinutesWest, false, ReadMinutesWest(s.movieStem));
    return s;
}

std::string PlaybackSource::IndexPath(const std::string &name) const {
    return indexFolder.empty() ? name : indexFolder + "/" + name;
}

std::string PlaybackSource::MoviePathOf(int channel, int32_t fileNumber) const {
    return MoviePath(movieStem, channel, fileNumber);
}

KeyEventList PlaybackSource::LoadKeyEvents(int channel) const {
    return ReadKeyEventFile(nullptr, IndexPath(TimeLabelsPath(channel)), cdMode ? zoneShiftSeconds : 0);
}

TimeOffsetEntry PlaybackSource::TimeOffsetFor(const Timeval &key, int channel) const {
    auto bytes = ReadWholeFile(IndexPath(TimeOffsetsPath(channel)));
    if (!bytes) return {};
    // The first entry whose key equals the start time exactly wins; an unreadable file gives the
    // same zero entry as no match.
    for (const TimeOffsetEntry &e : ParseTimeOffsets(*bytes))
        if (e.key == key) return e;
    return {};
}

TimeOffsetEntry FoldZoneShift(const TimeOffsetEntry &entry, int32_t zoneShiftSeconds) {
    int64_t o = ToMicroseconds(entry.offset);
    // The sum is taken on signed values, then split. Subtracting 10 s with a 3600 s shift nets
    // +3590 s, direction 0; a net of -30 s becomes direction 1 with offset 30 s.
    int64_t net = (entry.subtract() ? -o : o) + int64_t{zoneShiftSeconds} * kMicrosPerSecond;
    TimeOffsetEntry out = entry;
    out.direction = net < 0 ? 1 : 0;
    out.offset = FromMicroseconds(net < 0 ? -net : net);
    return out;
}

}  // namespace nw
