// Reading a movie for playback: finds the movie that holds a time through the
// channel's key events, paces frames by the wall clock and the play speed in
// either direction, steps single frames, and carries on into the movie before
// or after. RTjpeg movies are read through the frame assembly, so any frame
// can be shown whatever was shown before it.
//
// Every operation that returns no reader has closed the one it was given;
// the caller takes that as the end of playback.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "connection/timeval.h"
#include "recordings/frame_record.h"
#include "recordings/playback_clock.h"
#include "recordings/playback_source.h"
#include "recordings/rtjpeg_assembly.h"
#include "recordings/seek_index.h"
#include "recordings/stdio_file.h"
#include "recordings/time_offsets.h"

namespace nw {

// A wait longer than this is never slept: the clock is re-anchored instead,
// so a gap in a recording is skipped at once.
constexpr int64_t kMaxPlaybackWait = 14999999;
// A speed argument that keeps the speed of the reader being replaced.
constexpr float kKeepSpeed = -1000.0f;

struct PlaybackFrame {
    std::vector<uint8_t> image;
    FrameBlobs blobs;
};

struct MovieReader {
    Timeval current;    // time of the frame read last; 0 before the first
    Timeval reference;  // wall-clock time at which the playback clock was anchored
    Timeval start;      // movie time the clock showed at reference
    int32_t frameSize = 0;
    uint8_t marker = kFrameMarker;
    int channel = 0;
    std::string path;  // without extension
    float speed = 1.0f;
    int64_t interval = 0;         // microseconds between the last two frames read
    TimeOffsetEntry offsetEntry;  // applied to every time of the index
    int32_t frameOffset = 0;
    int32_t lastReadOffset = 0;
    FrameInfo info;  // of the record read last
    bool savedClip = false;
    int32_t version = 0;
    int32_t fileNumber = -1;      // -1 for a movie not found through the key events
    int64_t recordingIndex = -1;  // its place among the channel's recording entries
    RTjpegAssembly assembly;
    FilePtr dataFile;
    FilePtr indexFile;
    std::vector<SeekEntry> entries;  // the index as stored (times unshifted)
    int64_t indexBytesRead = 0;      // of the .seek file, whole entries only
    bool indexCut = false;           // the index lists more records than the data holds
    int64_t position = 1;            // the entry the next forward read takes
    int64_t shown = -1;              // the entry of the frame delivered last; -1 none
    bool jumpPending = false;
    PlaybackSource source;

    // The time of entry k with the movie's offset applied.
    Timeval EntryTime(int64_t k) const;
    int64_t EntryCount() const { return static_cast<int64_t>(entries.size()); }
    // Reads index entries appended since the movie was opened (the movie may
    // still be recording), never more than the data file can hold records;
    // true when there are any.
    bool RefreshIndex();
};

using ReaderPtr = std::unique_ptr<MovieReader>;

// The clock and the pane's abort flag that the pacing waits on.
struct PlaybackPacing {
    PlaybackClock &clock;
    std::atomic<bool> &abort;
};

// Opens "<path>.jmv" and "<path>.seek" for reading; needs two index entries
// (the first, the movie's start, is never played). Nothing on failure.
ReaderPtr OpenMovie(const std::string &path, int channel, const PlaybackSource &source);
// Closes both files and frees the reader.
inline void CloseMovie(ReaderPtr &reader) { reader.reset(); }

// From the reader's position, the first entry later than t: the next read
// takes it; current and start become its time. Returns its distance from t in
// microseconds (above 0), -1 when the index ends first, -4 when the data file
// cannot be positioned.
int64_t SeekMovie(MovieReader &reader, const Timeval &t);

// The movie of the channel's recording that holds t (with an end bound:
// whose start is not after the bound), positioned at t; its clock anchored at
// now with the given speed (kKeepSpeed: that of `old`, 1.0 without).
ReaderPtr OpenMovieAt(ReaderPtr old, const PlaybackSource &source, int channel, const Timeval &t,
                      const Timeval &endBound, const Timeval &now, float speed);
ReaderPtr OpenMovieAtTime(ReaderPtr old, const PlaybackSource &source, int channel, const Timeval &t,
                          const Timeval &now, float speed);
// OpenMovieAtTime; the next frame is shown without waiting.
ReaderPtr JumpToTime(ReaderPtr old, const PlaybackSource &source, int channel, const Timeval &t,
                     const Timeval &now, float speed);

// Re-anchors the clock at the frame shown last and changes the speed.
void SetPlaybackSpeed(MovieReader &reader, const Timeval &now, float speed);

// The frame the clock has reached, after waiting for it. With continueIntoNext
// (never for a saved clip) playback goes on into the channel's next (or, backwards,
// previous) recording at the end of the movie, and also when a damaged record
// ends the movie early.
ReaderPtr NextPlaybackFrame(ReaderPtr reader, PlaybackFrame &out, const Timeval &now, bool continueIntoNext,
                            PlaybackPacing pacing);
// One frame forward or back, into the neighbouring recording at the edge of
// the movie; the clock is anchored at the frame.
ReaderPtr StepForward(ReaderPtr reader, PlaybackFrame &out, const Timeval &now);
ReaderPtr StepBackward(ReaderPtr reader, PlaybackFrame &out, const Timeval &now);

// Reads the frame of entry k into out (RTjpeg movies: assembled so that it
// shows correctly after the frame delivered last). False on a read failure,
// reported on the error stream.
bool ReadFrameAtEntry(MovieReader &reader, int64_t k, PlaybackFrame &out);
// The RTjpeg form of ReadFrameAtEntry: entry k as it is when it follows the
// frame delivered last, else assembled from the records before it (reaching
// into the movie this one continues after a split when blocks are missing).
bool ReadPlaybackData_RTjpeg(MovieReader &reader, int64_t k, PlaybackFrame &out);

// The number of frames of the channel's recordings between from and to, and
// their length in whole seconds.
int MeasureInterval(const PlaybackSource &source, int channel, const Timeval &from, const Timeval &to,
                    int &lengthSeconds);

}  // namespace nw
