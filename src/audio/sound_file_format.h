// Sound files ("<base><channel>/<8-digit number>") and their index
// "soundEvent<channel>": little-endian fields written one by one.
//
// File: a 96-byte header, then groups of a sync mark ("\nz", seconds,
// microseconds) and up to N coded frames, and on close "ee" with the end time.
// Index: 21-byte records {u8 type 1, number, start s, start us, end s, end us},
// end 0 while the file is open.
#pragma once

#include "recordings/stdio_file.h"
#include "recordings/whole_file.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/timeval.h"

namespace nw {

constexpr int kSoundHeaderBytes = 96;
constexpr int kSoundMarkBytes = 10;  // sync mark or end record
constexpr int kSoundEventBytes = 21;
constexpr char kSoundMagic[] = "morvane_audio";

struct SoundFileHeader {
    int32_t version = 0;
    int32_t channel = 0;
    int32_t framesPerSync = 10;
    int32_t codecType = 0;
    int32_t channels = 1;
    int32_t rate = 8000;
    int32_t bits = 16;
    int32_t frameBytes = 33;
    Timeval start;
    int32_t minutesWest = 0;
    int32_t dstFlag = 0;
};

std::vector<uint8_t> SerializeSoundFileHeader(const SoundFileHeader &header);
// False when the bytes are not a sound file header (magic or "\n\n" missing).
bool ParseSoundFileHeader(const uint8_t *bytes, size_t size, SoundFileHeader &header);

// A sync mark ("\nz") or end record ("ee") with its time.
std::vector<uint8_t> SerializeSoundMark(char first, char second, Timeval t);
bool ParseSoundMark(const uint8_t *bytes, char first, char second, Timeval &t);

struct SoundEventRecord {
    uint8_t type = 1;
    int32_t number = 0;
    Timeval start;
    Timeval end;
    friend bool operator==(const SoundEventRecord &, const SoundEventRecord &) = default;
};

std::vector<uint8_t> SerializeSoundEvents(const std::vector<SoundEventRecord> &records);
// Whole records only; a partial tail is ignored.
std::vector<SoundEventRecord> ParseSoundEvents(const std::vector<uint8_t> &bytes);
// The index of the record with the file number (records in number order), or -1.
int FindSoundEvent(const std::vector<SoundEventRecord> &records, int32_t number);

// The number a sound file's name begins with (its leading digits), held at
// the top of the 32-bit range; 0 without digits.
int32_t SoundFileNumberOfName(const std::string &name);

// "%s%d" and "%s%d/%08d": a channel's sound folder and one of its files.
std::string SoundFolderPath(const std::string &base, int channel);
std::string SoundFilePath(const std::string &base, int channel, int32_t number);

using FileHandle = FilePtr;

}  // namespace nw
