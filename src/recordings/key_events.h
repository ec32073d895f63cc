// The key-event index: one entry per recording and per motion period inside
// it. Local recordings keep theirs in timeLabels<channel>.dat (nothing but
// 44-byte entries in the order they were appended); the viewer keeps a copy of
// each server's lists in keyEventFiles/<server><channel>.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "connection/recorded_file_entry.h"
#include "connection/timeval.h"
#include "recordings/movie_trailer.h"
#include "recordings/recordings_observer.h"

namespace nw {

constexpr uint8_t kActionStartRecording = 1;
constexpr uint8_t kActionStopRecording = 2;
constexpr uint8_t kActionMotionStarted = 4;
constexpr uint8_t kActionSecondMotionStarted = 0x84;
constexpr uint8_t kActionMotionStopped = 8;

// A key event may lie at most this far before the previous one.
constexpr int32_t kKeyEventBackStepSeconds = 100;

constexpr char kLocalMovieStem[] = "video";

using KeyEventList = std::vector<RecordedFileEntry>;

// The key-event side of a channel's recorder: its counters, the time of the
// last event appended and the in-file events of the movie being recorded.
struct KeyEventState {
    int channel = 0;
    int32_t nextRecordingNumber = 0;
    int32_t nextMotionNumber = 0;
    Timeval lastKeyEventTime;
    MovieTrailer trailer;
};

std::string TimeLabelsPath(int channel);
// "<stem><channel>/<number printed with %08d>": a movie's path without extension.
std::string MoviePath(const std::string &stem, int channel, int32_t fileNumber);
// The viewer's copy for a server and channel; nothing when the server name
// holds a path separator or "..".
std::optional<std::string> KeyEventCopyPath(const std::string &server, int channel);

// The number after n for a file or motion entry: 0 for a negative n, and n
// itself at the top of the 32-bit range (numbers never wrap).
int32_t NextNumberAfter(int32_t n);
// seconds + shift, held within the 32-bit range of the files' times.
int32_t ShiftedSeconds(int32_t seconds, int64_t shift);

// An entry named "%08d" of its number.
RecordedFileEntry MakeKeyEventEntry(int32_t number, const Timeval &start, uint8_t type);

// Applies one action at time t to a list (now is the current time). True when
// an entry was added or closed, false when the action was refused.
bool TimeLabelAppendKeyEvent(KeyEventState &rec, KeyEventList &list, const Timeval &t, uint8_t action,
                             const Timeval &now);

// Loads the channel's index, applies the action and, when it added or closed
// an entry, replaces the file and tells the observer.
bool AppendKeyEvent(KeyEventState &rec, const Timeval &t, uint8_t action, const Timeval &now,
                    RecordingsObserver *observer);

// Parses whole 44-byte entries; a torn tail is ignored.
KeyEventList ParseKeyEvents(const std::vector<uint8_t> &bytes);
std::vector<uint8_t> SerializeKeyEvents(const KeyEventList &list);

// Reads an index file (absent or unreadable: an empty list). With a recorder,
// its next motion number becomes one more than the highest motion entry's.
// Non-zero start and end seconds are shifted by shiftSeconds.
KeyEventList ReadKeyEventFile(KeyEventState *rec, const std::string &path, int32_t shiftSeconds = 0);
KeyEventList LoadKeyEvents(KeyEventState *rec, int channel, int32_t shiftSeconds = 0);

// The shift of a copied recording set's times into local time, in seconds:
// (local minutes west - 60 while daylight saving is in force - the recording
// machine's minutes west) * 60.
int32_t RecordingSetShiftSeconds(int localMinutesWest, bool daylightSavingInForce, int recordingMinutesWest);

// Deletes one local recording from the channel's index and its two files: the
// first closed recording entry (with oldest), else the one whose movie path is
// moviePath, else the one starting exactly at t. Later entries overlapping it
// go too. Nothing is deleted when no closed recording entry matches, whatever
// the path names. Returns whether anything was deleted.
bool DeleteRecording(int channel, const std::string *moviePath, const Timeval &t, bool oldest,
                     RecordingsObserver *observer);

// Keeps the viewer's copy at path in step with a received list: carries the
// viewer flags over, marks and counts new and unviewed recordings, and writes
// the whole list (rewrite) or appends the entries beyond the stored ones.
bool MergeKeyEvents(const std::string &path, KeyEventList &list, int &unviewedCount, int &newCount,
                    bool rewrite);

}  // namespace nw

namespace nw {

// Marks every entry of the viewer's copy at path that starts at start as
// viewed and no longer new, keeping every other byte and the order, and
// replaces the file whole. False when the copy cannot be read or replaced
// (it then stays as it was).
bool MarkKeyEventCopyViewed(const std::string &path, const Timeval &start);

}  // namespace nw
