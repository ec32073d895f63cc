// The check of a channel's key-event index against its movies on disk, run
// when the program starts and before anything records: open entries of
// recordings that were cut off are completed from their movies' indexes,
// torn index tails are cut, entries whose movies are gone are dropped,
// movies that were not closed are cut back to their last whole frame and
// closed, broken movies are deleted, and an index that cannot be trusted is
// built again from the movie files themselves. Every step is reported on the
// error stream; the check never stops the program.
#pragma once

#include <cstdint>
#include <string>

#include "connection/timeval.h"
#include "recordings/key_events.h"

namespace nw {

// Above this many movie files an index that merely misses some is not
// rebuilt at start-up (a wrong entry type or order is rebuilt whatever the count).
constexpr size_t kRebuildFileLimit = 500;
// An entry may start at most this far before the one accepted before it.
constexpr int32_t kIndexOrderToleranceSeconds = 5;

// Completes the open entry list[index] of a channel's index from its movie's
// .seek file (the entry's own movie for a recording, else that of the
// nearest recording before it), cutting a torn tail off that file first. On
// success the completed entry is appended to out.
bool RepairKeyEventEntry(const KeyEventList &list, size_t index, int channel, const Timeval &now,
                         KeyEventList &out);

// How MovieSafetyTest replays a movie into an index.
struct MovieReplay {
    int openMotionCount = 0;  // motion periods open at the end of the movie before
    Timeval lastEnd;          // end of the movie before
};

// Checks the movie at path (without extension) of the recorder's channel.
// Without replay only the two files' existence is tested (a half without its
// partner is deleted). With replay the movie's index and trailer are checked
// and repaired, and its recording and motion periods are appended to out.
// True when the movie is usable, false when it is missing or was deleted.
bool MovieSafetyTest(KeyEventState &rec, const std::string &path, MovieReplay *replay, KeyEventList &out,
                     const Timeval &now);

struct KeyEventCheckResult {
    bool rebuilt = false;
    int32_t nextRecordingNumber = 0;  // one more than the highest movie number seen
};

// The whole check of the recorder's channel (its local movies under "video<channel>"
// and timeLabels<channel>.dat). The recorder's next recording number is set
// from the result.
KeyEventCheckResult CheckKeyEvents(KeyEventState &rec, const Timeval &now);

}  // namespace nw
