// The playback thread: owns the output PCM stream while playback runs and
// asks the fill callback, on this thread, for every buffer it plays.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "audio/sound_buffer.h"

namespace nw {

class CSoundOut {
public:
    // Fills the buffer and returns the bytes to play; 0 ends playback.
    using FillCallback = int (*)(CSoundBuffer &buffer, void *context);
    static constexpr int kQueuedBuffers = 30;

    CSoundOut(SoundBackend &backend, std::string deviceName, SoundErrorSink *errors);
    ~CSoundOut();
    CSoundOut(const CSoundOut &) = delete;
    CSoundOut &operator=(const CSoundOut &) = delete;

    void SetCallback(FillCallback callback, void *context);
    // False when playback already runs, no callback or context is set, or the
    // device cannot be opened. The first 30 buffers are filled while prefill
    // is set.
    bool start(const CWaveFormat *format = nullptr);
    // Ends playback, drops what is queued and closes the device; returns
    // within a bounded time, even while the fill callback waits for data.
    int stop();

    bool running() const { return running_.load(); }
    bool prefill() const { return prefill_.load(); }
    CWaveFormat format() const;
    int queued() const { return queued_.load(); }
    std::thread::id threadId() const { return threadId_; }

private:
    void ThreadMain();
    void Play(PcmStream &stream, int bufferBytes);
    bool WriteWhileRunning(PcmStream &stream, const uint8_t *data, bool &reported);

    SoundBackend &backend_;
    std::string deviceName_;
    SoundErrorSink *errors_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    CWaveFormat format_;
    FillCallback callback_ = nullptr;
    void *context_ = nullptr;
    bool openRequested_ = false;
    bool openDone_ = false;
    bool openOk_ = false;
    bool startAbandoned_ = false;
    bool deviceOpen_ = false;
    bool quit_ = false;

    std::atomic<bool> running_{false};
    std::atomic<bool> prefill_{false};
    std::atomic<int> queued_{0};
    std::thread::id threadId_;
    std::thread thread_;
};

}  // namespace nw
