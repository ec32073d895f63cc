/*
 * Capture is written here as hooks that device_ drives: a readiness test, opening the stream, the
 * read loop and the reset after closing. RunDevice reads whole buffers and hands each one to the
 * callback on the same thread, so a slow callback delays the next read. The callback and its
 * context are shared under the device lock. SetCallback has to come before Start, because
 * ReadyToStart wants both a callback and a non-null context.
 */
#include "audio/sound_in.h"

#include <chrono>
#include <vector>

namespace nw {
namespace {
constexpr int kReadDeadlineMs = 50;
}  // namespace

CSoundIn::CSoundIn(SoundBackend &backend, std::string deviceName, SoundErrorSink *errors)
    : backend_(backend), deviceName_(std::move(deviceName)), errors_(errors) {}

CSoundIn::~CSoundIn() { device_.Quit(); }

void CSoundIn::SetCallback(DataCallback callback, void *context) {
    auto lock = device_.Lock();
    callback_ = callback;
    context_ = context;
}

CWaveFormat CSoundIn::format() const { return device_.format(); }

bool CSoundIn::Start(const CWaveFormat *format) {
    return device_.Start(format, std::chrono::milliseconds(0));
}

int CSoundIn::stop() {
    device_.Stop();
    return 0;
}

bool CSoundIn::ReadyToStart() const { return callback_ && context_; }

std::unique_ptr<PcmStream> CSoundIn::OpenDevice(const PcmFormat &pcm) {
    SoundBackendError error;
    std::unique_ptr<PcmStream> stream =
        backend_.Open(PcmDirection::kCapture, deviceName_, pcm, kQueuedBuffers, error);
    if (!stream && errors_) errors_->ShowErrorBox(FormatSoundDeviceError(true, error, "in Start()"));
    return stream;
}

void CSoundIn::OnClosed() { queued_ = 0; }

void CSoundIn::RunDevice(PcmStream &stream, int bufferBytes) {
    std::vector<uint8_t> block(bufferBytes);
    queued_ = kQueuedBuffers;
    DataCallback callback;
    void *context;
    {
        // Copied once under the lock, so the callback runs without holding it and a SetCallback
        // made during capture does not affect this run.
        auto lock = device_.Lock();
        callback = callback_;
        context = context_;
    }
    bool reported = false;
    while (device_.running()) {
        int n = stream.Read(block.data(), kReadDeadlineMs);
        // A result that is neither a full buffer nor negative delivers nothing and just brings the
        // loop back to running().
        if (n == bufferBytes) {
            reported = false;
            CSoundBuffer view(block.data(), n);
            callback(view, context);
        } else if (n < 0) {
            // One box per run of failures; the thread keeps running.
            if (!reported && errors_)
                errors_->ShowErrorBox(FormatSoundDeviceError(true, stream.LastError(), "in OnWIM_DATA()"));
            reported = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

}  // namespace nw
