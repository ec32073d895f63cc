// Where a pane's recorded video comes from: the local recordings of this
// client (movies under "video<channel>", index files in the start folder), or
// a recording set copied from a DVR in a folder of its own ("CD mode"). A
// recording set is only ever read: nothing in its folder is repaired,
// rewritten or deleted.
#pragma once

#include <cstdint>
#include <string>

#include "connection/timeval.h"
#include "recordings/key_events.h"
#include "recordings/time_offsets.h"

namespace nw {

struct PlaybackSource {
    // Stem of the movie folders: "video", or "<folder>/video".
    std::string movieStem = kLocalMovieStem;
    // Folder of timeLabels<channel>.dat and timeOffsets<channel>.dat; empty
    // for the start folder.
    std::string indexFolder;
    bool cdMode = false;
    // In CD mode: the shift of the set's times into local time, in seconds
    // (the local zone minus the recording machine's zone).
    int32_t zoneShiftSeconds = 0;

    // The local recordings of this client.
    static PlaybackSource Local();
    // A recording set in a folder, read in place; the shift comes from the
    // folder's minuteswest and the local zone (minutes west, daylight saving
    // included).
    static PlaybackSource RecordingSet(const std::string &folder, int localMinutesWest);

    std::string IndexPath(const std::string &name) const;
    // "<stem><channel>/<number>" without extension.
    std::string MoviePathOf(int channel, int32_t fileNumber) const;
    // The channel's key events, shifted into local time in CD mode.
    KeyEventList LoadKeyEvents(int channel) const;
    // The time-offset entry keyed by a movie's start time (all zeros when none).
    TimeOffsetEntry TimeOffsetFor(const Timeval &key, int channel) const;
};

// The offset a movie's times are shifted by, combined with a zone shift:
// the signed sum of both, split again into magnitude and direction.
TimeOffsetEntry FoldZoneShift(const TimeOffsetEntry &entry, int32_t zoneShiftSeconds);

}  // namespace nw
