/*
 * Feeds an output stream from a fill callback, through hooks that device_ drives. RunDevice first
 * sends up to kQueuedBuffers buffers while prefill_ is set, then clears the flag and asks for one
 * buffer at a time until the callback returns 0 or less or playback is stopped. WriteWhileRunning
 * passes each buffer to the stream and tests running() between attempts, so a stop is noticed
 * while the device is full. A callback and a non-null context must be set before start.
 */
#include "audio/sound_out.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace nw {
namespace {
constexpr int kWriteDeadlineMs = 50;

// Above-normal priority for the playback thread, where the system allows it.
void RaisePriority() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -5); }
}  // namespace

CSoundOut::CSoundOut(SoundBackend &backend, std::string deviceName, SoundErrorSink *errors)
    : backend_(backend), deviceName_(std::move(deviceName)), errors_(errors) {}

CSoundOut::~CSoundOut() { device_.Quit(); }

void CSoundOut::SetCallback(FillCallback callback, void *context) {
    auto lock = device_.Lock();
    callback_ = callback;
    context_ = context;
}

CWaveFormat CSoundOut::format() const { return device_.format(); }

bool CSoundOut::start(const CWaveFormat *format) {
    return device_.Start(format, std::chrono::milliseconds(10));
}

int CSoundOut::stop() {
    device_.Stop();
    return 0;
}

bool CSoundOut::ReadyToStart() const { return callback_ && context_; }

std::unique_ptr<PcmStream> CSoundOut::OpenDevice(const PcmFormat &pcm) {
    SoundBackendError error;
    std::unique_ptr<PcmStream> stream =
        backend_.Open(PcmDirection::kPlayback, deviceName_, pcm, kQueuedBuffers, error);
    if (!stream && errors_) errors_->ShowErrorBox(FormatSoundDeviceError(false, error, "in start()"));
    return stream;
}

void CSoundOut::OnOpened() { prefill_ = true; }

void CSoundOut::OnClosed() {
    prefill_ = false;
    queued_ = 0;
}

// True once the stream took the buffer, false when playback stopped or the write failed. A result
// of 0 offers the same data again. The caller owns the reported flag, so a run of failures across
// several buffers shows one box.
bool CSoundOut::WriteWhileRunning(PcmStream &stream, const uint8_t *data, bool &reported) {
    while (device_.running()) {
        int n = stream.Write(data, kWriteDeadlineMs);
        if (n > 0) {
            reported = false;
            return true;
        }
        if (n < 0) {
            if (!reported && errors_)
                errors_->ShowErrorBox(FormatSoundDeviceError(false, stream.LastError(), "in OnWOM_DONE()"));
            reported = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;  // this buffer is abandoned
        }
    }
    return false;
}

void CSoundOut::RunDevice(PcmStream &stream, int bufferBytes) {
    FillCallback callback;
    void *context;
    {
        auto lock = device_.Lock();
        callback = callback_;
        context = context_;
    }
    std::vector<uint8_t> block(bufferBytes);
    CSoundBuffer view(block.data(), bufferBytes);
    bool reported = false;
    // The first buffers are silence, given while prefill is set.
    for (int i = 0; i < kQueuedBuffers && device_.running(); ++i) {
        // The result is ignored here, so a callback that returns 0 during prefill does not end
        // playback.
        callback(view, context);
        if (WriteWhileRunning(stream, block.data(), reported)) ++queued_;
    }
    prefill_ = false;
    RaisePriority();
    while (device_.running()) {
        int n = callback(view, context);
        if (n <= 0) break;
        // A failed write costs only this buffer; the loop goes on with the next one.
        WriteWhileRunning(stream, block.data(), reported);
    }
}

}  // namespace nw
