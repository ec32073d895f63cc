// The playback thread: owns the output PCM stream while playback runs and
// asks the fill callback, on this thread, for every buffer it plays.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "audio/pcm_device_thread.h"
#include "audio/sound_buffer.h"

namespace nw {

class CSoundOut : private PcmDeviceThread::Session {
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

    bool running() const { return device_.running(); }
    bool prefill() const { return prefill_.load(); }
    CWaveFormat format() const;
    int queued() const { return queued_.load(); }
    std::thread::id threadId() const { return device_.threadId(); }

private:
    bool ReadyToStart() const override;
    std::unique_ptr<PcmStream> OpenDevice(const PcmFormat &pcm) override;
    void OnOpened() override;
    void RunDevice(PcmStream &stream, int bufferBytes) override;
    void OnClosed() override;
    bool WriteWhileRunning(PcmStream &stream, const uint8_t *data, bool &reported);

    SoundBackend &backend_;
    std::string deviceName_;
    SoundErrorSink *errors_;

    FillCallback callback_ = nullptr;  // both guarded by the device lock
    void *context_ = nullptr;
    std::atomic<bool> prefill_{false};
    std::atomic<int> queued_{0};
    PcmDeviceThread device_{*this};  // last, so that it goes before what its thread uses
};

}  // namespace nw
