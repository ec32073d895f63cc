// The program's full-duplex sound device: a capture thread that feeds the
// talk recorder and a playback thread that drains the speaker mixer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "audio/sound_in.h"
#include "audio/sound_mixer.h"
#include "audio/sound_out.h"
#include "connection/timeval.h"

namespace nw {

class SoundFrameRing;

// What capture feeds: the recorder that codes every captured buffer.
class SoundCaptureTarget {
public:
    virtual ~SoundCaptureTarget() = default;
    // The ring whose format capture takes.
    virtual const SoundFrameRing &captureRing() const = 0;
    // One captured buffer (160 16-bit samples) with its capture time.
    virtual void RecordSoundFrame(const uint8_t *samples, int bytes, Timeval time) = 0;
};

class CSoundDevice {
public:
    using Clock = std::function<Timeval()>;

    // programClosing, when given, ends every wait of the playback thread once
    // set; clock gives the current time (the time of day unless set).
    CSoundDevice(SoundBackend &backend, const SoundDeviceNames &names, SoundErrorSink *errors,
                 const std::atomic<bool> *programClosing = nullptr, Clock clock = {});
    ~CSoundDevice();
    CSoundDevice(const CSoundDevice &) = delete;
    CSoundDevice &operator=(const CSoundDevice &) = delete;

    bool StartCapture(SoundCaptureTarget *recorder);
    void StopCapture();
    bool StartPlayback(SoundMixer *mixer);
    void StopPlayback();

    // The time stamp of the mixer slot that started playing last and the
    // wall-clock time it started, read together.
    struct PlayingTimes {
        Timeval playingTime;
        Timeval playingSince;
    };
    PlayingTimes playing() const;

    CSoundIn &soundIn() { return in_; }
    CSoundOut &soundOut() { return out_; }

    static void OnCaptureBuffer(const CSoundBuffer &buffer, void *device);
    static int FillPlaybackBuffer(CSoundBuffer &buffer, void *device);

private:
    Timeval Now() const;

    const std::atomic<bool> *programClosing_;
    Clock clock_;
    std::atomic<SoundCaptureTarget *> recorder_{nullptr};
    std::atomic<SoundMixer *> mixer_{nullptr};
    mutable std::mutex timesLock_;
    PlayingTimes times_;
    CSoundIn in_;
    CSoundOut out_;
};

}  // namespace nw
