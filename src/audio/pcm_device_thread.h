// The thread a sound device runs on, shared by capture and playback: it opens
// the PCM stream when asked, runs one session on it and closes it again, while
// the caller's start and stop wait for each step only a bounded time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/sound_buffer.h"

namespace nw {

class PcmDeviceThread {
public:
    // What the owner does with the device, called on the device thread.
    class Session {
    public:
        virtual ~Session() = default;
        // Under the lock, at start: whether the owner is ready to run.
        virtual bool ReadyToStart() const = 0;
        // Opens the device, reporting a failure itself; null when it fails.
        virtual std::unique_ptr<PcmStream> OpenDevice(const PcmFormat &pcm) = 0;
        // Under the lock, once the device is open and running() is set.
        virtual void OnOpened() {}
        // Runs until running() turns false or the session ends by itself.
        virtual void RunDevice(PcmStream &stream, int bufferBytes) = 0;
        // Under the lock, once the device is closed again.
        virtual void OnClosed() {}
    };

    explicit PcmDeviceThread(Session &session);
    ~PcmDeviceThread();
    PcmDeviceThread(const PcmDeviceThread &) = delete;
    PcmDeviceThread &operator=(const PcmDeviceThread &) = delete;

    // Ends the thread; the owner calls it before its own members go.
    void Quit();

    // The lock that also guards the owner's settings read by the session.
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock(lock_); }

    // False when a run is on, the session is not ready, a closing device does
    // not close in time, or the device does not open (in time). A given
    // format replaces the current one; settle is a pause before the request.
    bool Start(const CWaveFormat *format, std::chrono::milliseconds settle);
    // Ends the run and waits, bounded, for the device to close.
    void Stop();

    bool running() const { return running_.load(); }
    CWaveFormat format() const;
    std::thread::id threadId() const { return threadId_; }

private:
    void ThreadMain();

    Session &session_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    CWaveFormat format_;
    bool openRequested_ = false;
    bool openDone_ = false;
    bool openOk_ = false;
    bool startAbandoned_ = false;
    bool deviceOpen_ = false;
    bool quit_ = false;

    std::atomic<bool> running_{false};
    std::thread::id threadId_;
    std::thread thread_;
};

}  // namespace nw
