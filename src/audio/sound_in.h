// The capture thread: owns the input PCM stream while capture runs and hands
// every filled buffer to the data callback, on this thread.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "audio/pcm_device_thread.h"
#include "audio/sound_buffer.h"

namespace nw {

class CSoundIn : private PcmDeviceThread::Session {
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

    bool running() const { return device_.running(); }
    CWaveFormat format() const;
    int queued() const { return queued_.load(); }
    std::thread::id threadId() const { return device_.threadId(); }

private:
    bool ReadyToStart() const override;
    std::unique_ptr<PcmStream> OpenDevice(const PcmFormat &pcm) override;
    void RunDevice(PcmStream &stream, int bufferBytes) override;
    void OnClosed() override;

    SoundBackend &backend_;
    std::string deviceName_;
    SoundErrorSink *errors_;

    DataCallback callback_ = nullptr;  // both guarded by the device lock
    void *context_ = nullptr;
    std::atomic<int> queued_{0};
    PcmDeviceThread device_{*this};  // last, so that it goes before what its thread uses
};

}  // namespace nw
