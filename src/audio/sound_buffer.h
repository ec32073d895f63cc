// PCM blocks and formats of the sound device threads.
#pragma once

#include <cstdint>
#include <string>

#include "audio/sound_backend.h"

namespace nw {

// Receives the texts of failing sound device steps. The program shows them in
// a message box on its user-interface thread; tests record them.
class SoundErrorSink {
public:
    virtual ~SoundErrorSink() = default;
    virtual void ShowErrorBox(const std::string &text) = 0;
};

// "WAVEIN:%x:%s %s" (input) or "WAVEOUT:%x:%s %s": the driver's error number
// in hexadecimal, its text and the step that failed.
std::string FormatSoundDeviceError(bool input, const SoundBackendError &error, const char *step);

// A block of bytes, owned (allocated by the buffer, freed with it) or borrowed.
class CSoundBuffer {
public:
    // Allocates size bytes; a failed allocation reports "Out of memory!" and
    // leaves the buffer empty.
    explicit CSoundBuffer(int32_t size, SoundErrorSink *errors = nullptr);
    // A borrowed view; a missing block gives size 0.
    CSoundBuffer(uint8_t *data, int32_t size);
    ~CSoundBuffer();
    CSoundBuffer(const CSoundBuffer &) = delete;
    CSoundBuffer &operator=(const CSoundBuffer &) = delete;

    uint8_t *data() const { return data_; }
    int32_t size() const { return size_; }
    bool owns() const { return owns_; }

private:
    uint8_t *data_;
    int32_t size_;
    bool owns_;
};

// The PCM format of a stream plus the samples moved per buffer.
class CWaveFormat {
public:
    CWaveFormat() { Recompute(); }

    int formatTag() const { return 1; }  // PCM
    int channels() const { return channels_; }
    int samplesPerSecond() const { return rate_; }
    int bitsPerSample() const { return bits_; }
    int blockAlign() const { return blockAlign_; }
    int averageBytesPerSecond() const { return averageBytesPerSecond_; }
    int extraSize() const { return 0; }
    int32_t samplesPerBuffer = 1000;

    void setBits(int bits) {
        bits_ = bits;
        Recompute();
    }
    void setRate(int rate) {
        rate_ = rate;
        Recompute();
    }
    void setChannels(int channels) {
        channels_ = channels;
        Recompute();
    }

    int bufferBytes() const { return blockAlign_ * samplesPerBuffer; }
    PcmFormat pcm() const { return {channels_, rate_, bits_, samplesPerBuffer}; }

private:
    void Recompute() {
        blockAlign_ = channels_ * bits_ / 8;
        averageBytesPerSecond_ = rate_ * blockAlign_;
    }
    int channels_ = 1;
    int rate_ = 22050;
    int bits_ = 16;
    int blockAlign_ = 0;
    int averageBytesPerSecond_ = 0;
};

}  // namespace nw
