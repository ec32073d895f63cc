#include "audio/sound_out.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace nw {
namespace {
constexpr auto kOpenWait = std::chrono::seconds(5);
constexpr auto kCloseWait = std::chrono::seconds(2);
constexpr int kWriteDeadlineMs = 50;

// Above-normal priority for the playback thread, where the system allows it.
void RaisePriority() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -5); }
}  // namespace

CSoundOut::CSoundOut(SoundBackend &backend, std::string deviceName, SoundErrorSink *errors)
    : backend_(backend), deviceName_(std::move(deviceName)), errors_(errors) {
    thread_ = std::thread([this] { ThreadMain(); });
    threadId_ = thread_.get_id();
}

CSoundOut::~CSoundOut() {
    {
        std::lock_guard lock(lock_);
        quit_ = true;
        running_ = false;
    }
    changed_.notify_all();
    thread_.join();
}

void CSoundOut::SetCallback(FillCallback callback, void *context) {
    std::lock_guard lock(lock_);
    callback_ = callback;
    context_ = context;
}

CWaveFormat CSoundOut::format() const {
    std::lock_guard lock(lock_);
    return format_;
}

bool CSoundOut::start(const CWaveFormat *format) {
    std::unique_lock lock(lock_);
    if (running_ || !callback_ || !context_) return false;
    if (!changed_.wait_for(lock, kCloseWait, [&] { return !deviceOpen_ && !openRequested_; })) return false;
    if (format) format_ = *format;
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lock.lock();
    openRequested_ = true;
    openDone_ = false;
    startAbandoned_ = false;
    changed_.notify_all();
    if (!changed_.wait_for(lock, kOpenWait, [&] { return openDone_; })) {
        startAbandoned_ = true;
        return false;
    }
    return openOk_;
}

int CSoundOut::stop() {
    std::unique_lock lock(lock_);
    if (!running_) return 0;
    running_ = false;
    changed_.notify_all();
    changed_.wait_for(lock, kCloseWait, [&] { return !deviceOpen_; });
    return 0;
}

void CSoundOut::ThreadMain() {
    std::unique_lock lock(lock_);
    for (;;) {
        changed_.wait(lock, [&] { return quit_ || openRequested_; });
        if (quit_) return;
        openRequested_ = false;
        const PcmFormat pcm = format_.pcm();
        const int bufferBytes = format_.bufferBytes();
        lock.unlock();

        SoundBackendError error;
        std::unique_ptr<PcmStream> stream =
            backend_.Open(PcmDirection::kPlayback, deviceName_, pcm, kQueuedBuffers, error);
        if (!stream && errors_) errors_->ShowErrorBox(FormatSoundDeviceError(false, error, "in start()"));

        lock.lock();
        if (stream && startAbandoned_) stream.reset();
        openOk_ = stream != nullptr;
        openDone_ = true;
        deviceOpen_ = openOk_;
        if (openOk_) {
            running_ = true;
            prefill_ = true;
        }
        changed_.notify_all();
        if (!openOk_) continue;
        lock.unlock();

        Play(*stream, bufferBytes);
        stream->Drop();
        stream.reset();

        lock.lock();
        running_ = false;
        prefill_ = false;
        deviceOpen_ = false;
        queued_ = 0;
        changed_.notify_all();
    }
}

bool CSoundOut::WriteWhileRunning(PcmStream &stream, const uint8_t *data, bool &reported) {
    while (running_) {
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

void CSoundOut::Play(PcmStream &stream, int bufferBytes) {
    FillCallback callback;
    void *context;
    {
        std::lock_guard lock(lock_);
        callback = callback_;
        context = context_;
    }
    std::vector<uint8_t> block(bufferBytes);
    CSoundBuffer view(block.data(), bufferBytes);
    bool reported = false;
    // The first buffers are silence, given while prefill is set.
    for (int i = 0; i < kQueuedBuffers && running_; ++i) {
        callback(view, context);
        if (WriteWhileRunning(stream, block.data(), reported)) ++queued_;
    }
    prefill_ = false;
    RaisePriority();
    while (running_) {
        int n = callback(view, context);
        if (n <= 0) break;
        WriteWhileRunning(stream, block.data(), reported);
    }
}

}  // namespace nw
