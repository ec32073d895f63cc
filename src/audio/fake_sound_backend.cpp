/*
 * Stands in for sound hardware with queues and counters that the owner drives through Tick. Reads
 * wait for capture credit and writes wait for room in the playback queue; Tick supplies both and
 * moves queued chunks to the played bytes. This state belongs to the back end, not to the streams,
 * and is guarded by one lock, with one condition variable announcing its changes.
 */
#include "audio/fake_sound_backend.h"

#include <chrono>

namespace nw {

class FakePcmStream : public PcmStream {
public:
    FakePcmStream(FakeSoundBackend &owner, PcmDirection direction, const PcmFormat &format)
        : owner_(owner), direction_(direction), format_(format) {}
    // The stream works through a reference to its owner, so the back end must outlive it.
    ~FakePcmStream() override {
        std::lock_guard lock(owner_.lock_);
        --owner_.open_[static_cast<int>(direction_)];
        owner_.changed_.notify_all();
    }

    int Read(uint8_t *data, int timeoutMs) override {
        std::unique_lock lock(owner_.lock_);
        // Waits for credit, not for fed bytes. The credit is one count shared by the capture
        // streams, and a timeout returns 0 without using any.
        if (!owner_.changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return owner_.captureCredit_ > 0; }))
            return 0;
        --owner_.captureCredit_;
        const int n = format_.chunkBytes();
        for (int i = 0; i < n; ++i) {
            if (owner_.captureFeed_.empty()) {
                // Silence is the midpoint 0x80 for samples of up to 8 bits and zero for wider
                // ones. A feed that runs out midway leaves the rest of the chunk silent.
                data[i] = format_.bits <= 8 ? 0x80 : 0;
            } else {
                data[i] = owner_.captureFeed_.front();
                owner_.captureFeed_.pop_front();
            }
        }
        ++owner_.captured_;
        owner_.changed_.notify_all();
        return n;
    }

    int Write(const uint8_t *data, int timeoutMs) override {
        std::unique_lock lock(owner_.lock_);
        // The queue is limited in chunks, not bytes; Tick or Drop makes room. On a timeout nothing
        // has been queued.
        if (!owner_.changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
                return static_cast<int>(owner_.queued_.size()) < owner_.playbackCapacity_;
            }))
            return 0;
        const int n = format_.chunkBytes();
        owner_.queued_.emplace_back(data, data + n);
        owner_.queuedBytes_ += n;
        owner_.changed_.notify_all();
        return n;
    }

    void Drop() override {
        std::lock_guard lock(owner_.lock_);
        // Only chunks still waiting are discarded; bytes already played stay recorded. Waking the
        // waiters lets a blocked write use the room.
        if (direction_ == PcmDirection::kPlayback) {
            owner_.queued_.clear();
            owner_.queuedBytes_ = 0;
        }
        owner_.changed_.notify_all();
    }

    const PcmFormat &format() const override { return format_; }
    SoundBackendError LastError() const override { return {}; }

private:
    FakeSoundBackend &owner_;
    PcmDirection direction_;
    PcmFormat format_;
};

std::unique_ptr<PcmStream> FakeSoundBackend::Open(PcmDirection direction, const std::string &device,
                                                  const PcmFormat &format, int bufferedChunks,
                                                  SoundBackendError &error) {
    std::lock_guard lock(lock_);
    // Checked before the counters change, so a refused open shows up neither in opens nor in
    // openedNames. The first entry for a name wins and stays in force.
    for (const auto &[name, failure] : failing_) {
        if (name == device) {
            error = failure;
            return nullptr;
        }
    }
    int d = static_cast<int>(direction);
    ++opens_[d];
    ++open_[d];
    openedNames_.push_back(device);
    if (direction == PcmDirection::kPlayback) playbackCapacity_ = bufferedChunks;
    changed_.notify_all();
    return std::make_unique<FakePcmStream>(*this, direction, format);
}

void FakeSoundBackend::FailOpen(const std::string &device, SoundBackendError error) {
    std::lock_guard lock(lock_);
    failing_.emplace_back(device, std::move(error));
}

void FakeSoundBackend::FeedCapture(const std::vector<uint8_t> &bytes) {
    std::lock_guard lock(lock_);
    // Nobody is woken here, because readers wait for credit and not for bytes.
    captureFeed_.insert(captureFeed_.end(), bytes.begin(), bytes.end());
}

void FakeSoundBackend::Tick(int chunks) {
    std::lock_guard lock(lock_);
    // Unused credit adds up, whereas playback ticks on an empty queue are lost: Tick(3) with two
    // chunks queued plays two, yet grants three reads.
    captureCredit_ += chunks;
    for (int i = 0; i < chunks && !queued_.empty(); ++i) {
        played_.insert(played_.end(), queued_.front().begin(), queued_.front().end());
        queuedBytes_ -= queued_.front().size();
        queued_.pop_front();
    }
    changed_.notify_all();
}

std::vector<uint8_t> FakeSoundBackend::Played() const {
    std::lock_guard lock(lock_);
    return played_;
}

bool FakeSoundBackend::WaitForPlayback(size_t bytes, int timeoutMs) const {
    std::unique_lock lock(lock_);
    // Queued bytes count too, so this can succeed without a Tick; Drop takes them out of the sum
    // again.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return played_.size() + queuedBytes_ >= bytes; });
}

bool FakeSoundBackend::WaitForCaptured(int chunks, int timeoutMs) const {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return captured_ >= chunks; });
}

int FakeSoundBackend::opens(PcmDirection d) const {
    std::lock_guard lock(lock_);
    return opens_[static_cast<int>(d)];
}

int FakeSoundBackend::openStreams(PcmDirection d) const {
    std::lock_guard lock(lock_);
    return open_[static_cast<int>(d)];
}

std::vector<std::string> FakeSoundBackend::openedNames() const {
    std::lock_guard lock(lock_);
    return openedNames_;
}

}  // namespace nw
