// Saved clips: an interval cut out of a channel's local recordings and kept
// as a movie of its own, saved<channel>/<name>.jmv and .seek, and the frame
// stepping an AVI export of a local pane reads its interval with.
#pragma once

#include <string>
#include <vector>

#include "connection/timeval.h"
#include "recordings/movie_reader.h"

namespace nw {

constexpr char kSavedClipStem[] = "saved";
constexpr size_t kMaxClipNameLength = 99;

// Results of SaveInterval.
constexpr int kSaveIntervalDone = 1;
constexpr int kSaveIntervalNoFiles = -1;   // no recording holds the interval's start
constexpr int kSaveIntervalCutShort = -2;  // the recordings end before the interval does
constexpr int kSaveIntervalBadIndex = -4;  // the .seek cannot be created, or the name is not a file name
constexpr int kSaveIntervalBadData = -5;   // the .jmv cannot be created
constexpr int kSaveIntervalExists = -6;    // a clip of that name exists: it is never replaced

// "saved<channel>/<name>" without extension.
std::string SavedClipPath(const std::string &name, int channel);
// True for a name that can be a clip's file name: not empty, at most 99
// characters, no path separator, not "." and no "..".
bool IsValidClipName(const std::string &name);

// Copies the frames of the channel's local recordings from `from` up to
// the first frame not before `to` (that frame included) into a new clip.
// A copy stops early where the frames change codec. now anchors the reader.
int SaveInterval(const std::string &name, const Timeval &from, const Timeval &to, int channel,
                 int32_t clientVersion, const Timeval &now);

// The next frame of an interval for an export: opens the recording that holds
// (or, inside the interval, follows) `from` when there is no reader, steps one
// frame, and ends (no reader) at the first frame not before `to` or when the
// recordings end. With switchFlag a reading that ends in a gap starts again
// after the last frame.
ReaderPtr SaveIntervalStep(ReaderPtr reader, const PlaybackSource &source, const Timeval &from,
                           const Timeval &to, int channel, PlaybackFrame &out, bool switchFlag,
                           const Timeval &now);

// Deletes the clip's two files; false for a name that is not a clip name.
bool DeleteSavedClip(const std::string &name, int channel);

// The channel's clips by name, in the byte order of their names.
std::vector<std::string> ListSavedClips(int channel);

}  // namespace nw
