// Reading sound files back: open and check a file, find the file that holds a
// time through the channel's index, seek by time and read frame after frame,
// going on into the next numbered file. The same record without a file is the
// receiver of a network sound stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/sound_file_format.h"
#include "audio/sound_frame_ring.h"

namespace nw {

// Where a channel's sound files and index are, and how their times map to the
// program's clock.
struct SoundFileSet {
    std::string soundBase = "sound";       // folders "<base><channel>"
    std::string indexStem = "soundEvent";  // index "<stem><channel>"
    bool cdMode = false;
    // In CD mode: the index's zone shift z (seconds) and the program's time
    // offset (seconds) added to the files' times.
    int32_t zoneShiftSeconds = 0;
    int64_t offsetSeconds = 0;
};

struct SoundFileReader {
    FileHandle file;
    std::string path;
    std::unique_ptr<SoundFrameRing> ring;
    Timeval start, end;
    Timeval syncTime;   // time of the last sync mark read
    Timeval frameTime;  // time of the last frame read
    int32_t framesPerSync = 10;
    int32_t frameInGroup = 0;
    int32_t fileNumber = 0;
    int32_t channel = 0;
    int32_t version = 0;
    int64_t dataStart = kSoundHeaderBytes;
    int64_t endPosition = 0;  // offset of the end record, or of the last sync mark
    bool closedFile = false;  // the file ends with its end record
    int32_t minutesWest = 0, dstFlag = 0;
    Timeval streamStart;       // network streams: the announced start
    int64_t offsetMicros = 0;  // added to every time read (CD mode)

    int32_t frameDurationUs() const;
    int64_t groupBytes() const;
};

using SoundReaderPtr = std::unique_ptr<SoundFileReader>;

// Opens and checks a sound file; nothing (after a diagnostic) when it cannot.
SoundReaderPtr OpenSoundFile(const std::string &path, int64_t offsetSeconds = 0);
void CloseSoundFileReader(SoundReaderPtr &reader);
// Positions the reader at the frame that holds t; nothing (reader closed) when
// t is outside the file or cannot be found.
SoundReaderPtr SeekSoundTime(SoundReaderPtr reader, Timeval t);
// The zone shift of a CD set's index in seconds: (this machine's standard
// minutes west, less 60 while daylight saving time is in force, less the
// recording machine's minutes west) * 60, each zone held to a day either way.
int32_t SoundIndexZoneShift(int standardMinutesWest, bool daylightSaving, int recordingMinutesWest);

// The file of the channel that holds t, positioned at t; nothing when none.
SoundReaderPtr FindSoundFileAt(Timeval t, int channel, const SoundFileSet &set);
// Reads the next coded frame (into frame, room for kMaxSoundFrameBytes) and pushes it into
// the reader's ring, going on into the next file when this one ends and the
// next starts less than 3 s later. The reader (maybe the next file's) or nothing.
SoundReaderPtr ReadSoundFrame(SoundReaderPtr reader, uint8_t *frame);
// ReadSoundFrame, then the frame decoded to 16-bit samples (*count of them).
SoundReaderPtr ReadAndDecodeSoundFrame(SoundReaderPtr reader, int16_t *samples, int *count);

}  // namespace nw
