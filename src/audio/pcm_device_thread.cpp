#include "audio/pcm_device_thread.h"

namespace nw {
namespace {
constexpr auto kOpenWait = std::chrono::seconds(5);
constexpr auto kCloseWait = std::chrono::seconds(2);
}  // namespace

PcmDeviceThread::PcmDeviceThread(Session &session) : session_(session) {
    thread_ = std::thread([this] { ThreadMain(); });
    threadId_ = thread_.get_id();
}

PcmDeviceThread::~PcmDeviceThread() { Quit(); }

void PcmDeviceThread::Quit() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(lock_);
        quit_ = true;
        running_ = false;
    }
    changed_.notify_all();
    thread_.join();
}

CWaveFormat PcmDeviceThread::format() const {
    std::lock_guard lock(lock_);
    return format_;
}

bool PcmDeviceThread::Start(const CWaveFormat *format, std::chrono::milliseconds settle) {
    std::unique_lock lock(lock_);
    if (running_ || !session_.ReadyToStart()) return false;
    // A device still closing from the last stop is waited for, briefly.
    if (!changed_.wait_for(lock, kCloseWait, [&] { return !deviceOpen_ && !openRequested_; })) return false;
    if (format) format_ = *format;
    if (settle.count() > 0) {
        lock.unlock();
        std::this_thread::sleep_for(settle);
        lock.lock();
    }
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

void PcmDeviceThread::Stop() {
    std::unique_lock lock(lock_);
    if (!running_) return;
    running_ = false;
    changed_.notify_all();
    changed_.wait_for(lock, kCloseWait, [&] { return !deviceOpen_; });
}

void PcmDeviceThread::ThreadMain() {
    std::unique_lock lock(lock_);
    for (;;) {
        changed_.wait(lock, [&] { return quit_ || openRequested_; });
        if (quit_) return;
        openRequested_ = false;
        const PcmFormat pcm = format_.pcm();
        const int bufferBytes = format_.bufferBytes();
        lock.unlock();

        std::unique_ptr<PcmStream> stream = session_.OpenDevice(pcm);

        lock.lock();
        if (stream && startAbandoned_) stream.reset();
        openOk_ = stream != nullptr;
        openDone_ = true;
        deviceOpen_ = openOk_;
        if (openOk_) {
            running_ = true;
            session_.OnOpened();
        }
        changed_.notify_all();
        if (!openOk_) continue;
        lock.unlock();

        session_.RunDevice(*stream, bufferBytes);
        stream->Drop();
        stream.reset();

        lock.lock();
        running_ = false;
        deviceOpen_ = false;
        session_.OnClosed();
        changed_.notify_all();
    }
}

}  // namespace nw
