// The capture thread: owns the input PCM stream while capture runs and hands
// every filled buffer to the data callback, on this thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "audio/sound_buffer.h"

namespace nw {

class CSoundIn {
public:
    using DataCallback = void (*)(const CSoundBuffer &buffer, void *context);
    static constexpr int kQueuedBuffers = 3;

    CSoundIn(SoundBackend &backend, std::string deviceName, SoundErrorSink *errors);
    ~CSoundIn();
    CSoundIn(const CSoundIn &) = delete;
    CSoundIn &operator=(const CSoundIn &) = delete;

    void SetCallback(DataCallback callback, void *context);
    // False when capture already runs, no callback or context is set, or the
    // device cannot be opened. A given format replaces the current one.
    bool Start(const CWaveFormat *format = nullptr);
    // Ends capture and closes the device; returns within a bounded time.
    int stop();

    bool running() const { return running_.load(); }
    CWaveFormat format() const;
    int queued() const { return queued_.load(); }
    std::thread::id threadId() const { return threadId_; }

private:
    void ThreadMain();
    void Capture(PcmStream &stream, int bufferBytes);

    SoundBackend &backend_;
    std::string deviceName_;
    SoundErrorSink *errors_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    CWaveFormat format_;
    DataCallback callback_ = nullptr;
    void *context_ = nullptr;
    bool openRequested_ = false;
    bool openDone_ = false;
    bool openOk_ = false;
    bool startAbandoned_ = false;
    bool deviceOpen_ = false;
    bool quit_ = false;

    std::atomic<bool> running_{false};
    std::atomic<int> queued_{0};
    std::thread::id threadId_;
    std::thread thread_;
};

}  // namespace nw
