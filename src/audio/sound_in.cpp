#include "audio/sound_in.h"

#include <chrono>
#include <vector>

namespace nw {
namespace {
constexpr auto kOpenWait = std::chrono::seconds(5);
constexpr auto kCloseWait = std::chrono::seconds(2);
constexpr int kReadDeadlineMs = 50;
}  // namespace

CSoundIn::CSoundIn(SoundBackend &backend, std::string deviceName, SoundErrorSink *errors)
    : backend_(backend), deviceName_(std::move(deviceName)), errors_(errors) {
    thread_ = std::thread([this] { ThreadMain(); });
    threadId_ = thread_.get_id();
}

CSoundIn::~CSoundIn() {
    {
        std::lock_guard lock(lock_);
        quit_ = true;
        running_ = false;
    }
    changed_.notify_all();
    thread_.join();
}

void CSoundIn::SetCallback(DataCallback callback, void *context) {
    std::lock_guard lock(lock_);
    callback_ = callback;
    context_ = context;
}

CWaveFormat CSoundIn::format() const {
    std::lock_guard lock(lock_);
    return format_;
}

bool CSoundIn::Start(const CWaveFormat *format) {
    std::unique_lock lock(lock_);
    if (running_ || !callback_ || !context_) return false;
    // A device still closing from the last stop is waited for, briefly.
    if (!changed_.wait_for(lock, kCloseWait, [&] { return !deviceOpen_ && !openRequested_; })) return false;
    if (format) format_ = *format;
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

int CSoundIn::stop() {
    std::unique_lock lock(lock_);
    if (!running_) return 0;
    running_ = false;
    changed_.notify_all();
    changed_.wait_for(lock, kCloseWait, [&] { return !deviceOpen_; });
    return 0;
}

void CSoundIn::ThreadMain() {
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
            backend_.Open(PcmDirection::kCapture, deviceName_, pcm, kQueuedBuffers, error);
        if (!stream && errors_) errors_->ShowErrorBox(FormatSoundDeviceError(true, error, "in Start()"));

        lock.lock();
        if (stream && startAbandoned_) stream.reset();
        openOk_ = stream != nullptr;
        openDone_ = true;
        deviceOpen_ = openOk_;
        if (openOk_) running_ = true;
        changed_.notify_all();
        if (!openOk_) continue;
        lock.unlock();

        Capture(*stream, bufferBytes);
        stream->Drop();
        stream.reset();

        lock.lock();
        deviceOpen_ = false;
        queued_ = 0;
        changed_.notify_all();
    }
}

void CSoundIn::Capture(PcmStream &stream, int bufferBytes) {
    std::vector<uint8_t> block(bufferBytes);
    queued_ = kQueuedBuffers;
    DataCallback callback;
    void *context;
    {
        std::lock_guard lock(lock_);
        callback = callback_;
        context = context_;
    }
    bool reported = false;
    while (running_) {
        int n = stream.Read(block.data(), kReadDeadlineMs);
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
