// The sound recorder of a channel: codes every captured buffer into its GSM
// frame ring (which the talk sender reads) and, when its settings ask for it,
// writes the sound into numbered sound files listed in the channel's index.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "audio/sound_config.h"
#include "audio/sound_device.h"
#include "audio/sound_file_format.h"
#include "audio/sound_frame_ring.h"

namespace nw {

// A machine's zone as sound file headers carry it: minutes west of UTC
// outside daylight saving time, and 1 while daylight saving time is in force.
struct SoundFileZone {
    int32_t minutesWest = 0;
    int32_t dstFlag = 0;
    friend bool operator==(const SoundFileZone &, const SoundFileZone &) = default;
};

// This machine's zone at the given time.
SoundFileZone MachineSoundZone(int64_t unixSeconds);

struct SoundRecorderOptions {
    std::string soundBase = "sound";  // always the local folders, also in CD mode
    std::string indexStem = "soundEvent";
    std::string configStem = "soundConfig";
    uint32_t version = 0;  // the program's version integer
    // This machine's zone; CreateSoundRecorder takes it from the machine
    // (at the recorder's clock) when it is not given.
    std::optional<SoundFileZone> zone;
    std::function<Timeval()> clock;  // the time of day unless set
};

class SoundRecorder : public SoundCaptureTarget {
public:
    static constexpr int32_t kFramesPerSync = 10;
    static constexpr int32_t kMaxFileBytes = 10000000;
    static constexpr int32_t kGapSeconds = 60;

    SoundRecorder(int channel, SoundRecorderOptions options, SoundRecorderSettings settings);
    ~SoundRecorder() override;

    const SoundFrameRing &captureRing() const override { return *ring_; }
    SoundFrameRing &ring() { return *ring_; }
    void RecordSoundFrame(const uint8_t *samples, int bytes, Timeval time) override;

    // The coded frame of the buffer (empty for a buffer of the wrong size).
    std::span<const uint8_t> Record(const uint8_t *samples, int bytes, Timeval t);

    void SoundRecorderSafetyCheck();

    const SoundRecorderSettings &settings() const { return settings_; }
    int channel() const { return channel_; }
    int32_t nextFileNumber() const { return nextFileNumber_; }
    bool fileOpen() const { return file_ != nullptr; }
    int32_t bytesWritten() const { return bytesWritten_; }
    void setMaxFileBytes(int32_t bytes) { maxFileBytes_ = bytes; }
    std::string folder() const { return SoundFolderPath(options_.soundBase, channel_); }
    std::string indexPath() const { return options_.indexStem + std::to_string(channel_); }

private:
    Timeval Now() const;
    bool OpenSoundFileForWrite(Timeval t);
    void WriteSoundFrame(const uint8_t *frame, Timeval t);
    void CloseSoundFile(Timeval t);
    void UpdateSoundEventsOpen(int32_t number, Timeval start);
    void UpdateSoundEventsClose(int32_t number, Timeval end);
    bool Write(const void *data, size_t n);

    int channel_;
    SoundRecorderOptions options_;
    SoundRecorderSettings settings_;
    std::unique_ptr<SoundFrameRing> ring_;

    FileHandle file_;
    bool writeFailed_ = false;  // a file could not be made or written: no more files this run
    Timeval motionStart_{};
    bool motionStartSet_ = false;
    Timeval lastWritten_{};
    int32_t gap_ = kGapSeconds;
    int32_t nextFileNumber_ = 0;
    int32_t openNumber_ = 0;  // the number of the file being written
    int32_t framesPerSync_ = kFramesPerSync;
    int32_t maxFileBytes_ = kMaxFileBytes;
    int32_t frameInGroup_ = 0;
    int32_t bytesWritten_ = 0;
};

// Defaults, this machine's zone (unless the options give one), the settings
// file "<configStem><channel>", a GSM ring, the channel's sound folder (made
// when missing) and, when the settings file was there, the start-up check of
// the folder against the index.
std::unique_ptr<SoundRecorder> CreateSoundRecorder(int channel, const SoundRecorderOptions &options);

// Checks one file: 1 when it opens and its times are in order (its start not
// before the previous record's end, its end not after now, its start not after
// its end); the record takes the file's times.
int ValidateSoundFile(const std::string &path, SoundEventRecord &record, const SoundEventRecord *previous,
                      Timeval now);

}  // namespace nw
