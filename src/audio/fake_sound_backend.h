// A sound back end of our own for tests and tools: capture streams hand out
// fed samples and playback streams collect what they are given, one chunk per
// tick of a clock the owner advances. Reads and writes still honour their
// deadlines in real time, so a stop is never held up by the fake clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "audio/sound_backend.h"

namespace nw {

class FakeSoundBackend : public SoundBackend {
public:
    std::unique_ptr<PcmStream> Open(PcmDirection direction, const std::string &device,
                                    const PcmFormat &format, int bufferedChunks,
                                    SoundBackendError &error) override;

    // Opening this device name fails with the error.
    void FailOpen(const std::string &device, SoundBackendError error);
    // Bytes the capture streams hand out, in order; silence when none are left.
    void FeedCapture(const std::vector<uint8_t> &bytes);
    // Advances the clock by chunks: every capture stream may deliver that many
    // more chunks and every playback stream plays that many of its queued ones.
    void Tick(int chunks = 1);

    // Everything the playback streams played, in order.
    std::vector<uint8_t> Played() const;
    // Waits (in real time, at most timeoutMs) until at least bytes were played
    // or queued for playing.
    bool WaitForPlayback(size_t bytes, int timeoutMs) const;
    // Waits until chunks were handed to capture readers.
    bool WaitForCaptured(int chunks, int timeoutMs) const;

    int opens(PcmDirection d) const;
    int openStreams(PcmDirection d) const;
    std::vector<std::string> openedNames() const;

private:
    friend class FakePcmStream;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::deque<uint8_t> captureFeed_;
    std::vector<uint8_t> played_;
    std::deque<std::vector<uint8_t>> queued_;
    size_t queuedBytes_ = 0;
    int captureCredit_ = 0;
    int captured_ = 0;
    int playbackCapacity_ = 0;
    int opens_[2] = {0, 0};
    int open_[2] = {0, 0};
    std::vector<std::string> openedNames_;
    std::vector<std::pair<std::string, SoundBackendError>> failing_;
};

}  // namespace nw
