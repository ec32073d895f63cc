/*
 * Opens ALSA devices as streams that move sound in whole chunks within a time limit.
 * AlsaSoundBackend::Open checks the format, gets a non-blocking handle from OpenHandle, falls back
 * to the null device where allowed, and gives the handle to an AlsaPcmStream, which closes it.
 * Read and Write both run through Transfer, which keeps a partial chunk in staging_ with its
 * progress in done_. Errors leave as positive codes with ALSA's text.
 */
#include "audio/alsa_sound_backend.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace nw {
namespace {

using Clock = std::chrono::steady_clock;

class AlsaPcmStream : public PcmStream {
public:
    AlsaPcmStream(snd_pcm_t *handle, PcmDirection direction, const PcmFormat &format, bool paced,
                  int bufferedChunks)
        : handle_(handle),
          direction_(direction),
          format_(format),
          frameBytes_(format.channels * format.bits / 8),
          staging_(format.chunkBytes()),
          paced_(paced),
          aheadFrames_(direction == PcmDirection::kPlayback ? bufferedChunks * format.chunkFrames : 0) {}

    ~AlsaPcmStream() override { snd_pcm_close(handle_); }

    int Read(uint8_t *data, int timeoutMs) override { return Transfer(data, nullptr, timeoutMs); }
    int Write(const uint8_t *data, int timeoutMs) override { return Transfer(nullptr, data, timeoutMs); }

    void Drop() override {
        snd_pcm_drop(handle_);
        // A partly moved chunk is given up too, so the next transfer begins a new one.
        done_ = 0;
    }

    const PcmFormat &format() const override { return format_; }
    SoundBackendError LastError() const override { return error_; }

private:
    // Moves one chunk, keeping a partial chunk between calls so that a
    // deadline never loses samples.
    int Transfer(uint8_t *in, const uint8_t *out, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        const int chunkFrames = format_.chunkFrames;
        // New data is taken only at the start of a chunk. After a 0 return with part of a chunk
        // written, the staged bytes are finished first, so the caller should pass the same chunk
        // again.
        if (out && done_ == 0) std::memcpy(staging_.data(), out, staging_.size());
        while (done_ < chunkFrames) {
            if (paced_ && !WaitForClock(deadline)) return 0;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // The cast truncates toward zero, so a deadline missed by less than a millisecond
            // still counts as 0 left and allows one more try.
            if (left < 0) return 0;
            int w = snd_pcm_wait(handle_, static_cast<int>(std::min<long long>(left, 1000)));
            // If recovery fails, the original error is reported rather than the recovery's own
            // result.
            if (w < 0 && Recover(w) < 0) return Fail(w);
            // Continues where the last transfer stopped: with 40 frames done at 2 bytes each, at
            // byte 80.
            uint8_t *p = staging_.data() + static_cast<size_t>(done_) * frameBytes_;
            snd_pcm_sframes_t r = direction_ == PcmDirection::kCapture
                                      ? snd_pcm_readi(handle_, p, chunkFrames - done_)
                                      : snd_pcm_writei(handle_, p, chunkFrames - done_);
            if (r == -EAGAIN) continue;
            if (r < 0) {
                if (Recover(static_cast<int>(r)) < 0) return Fail(static_cast<int>(r));
                continue;
            }
            if (r == 0) {
                // A source with nothing to give (a capture file at its end):
                // wait a little instead of spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            done_ += static_cast<int>(r);
            moved_ += r;
        }
        if (in) std::memcpy(in, staging_.data(), staging_.size());
        done_ = 0;
        return static_cast<int>(staging_.size());
    }

    // Keeps an unpaced device from running ahead of the sample clock by more
    // than its buffer. False when the deadline comes first.
    bool WaitForClock(Clock::time_point deadline) {
        if (moved_ == 0) start_ = Clock::now();
        // Frames beyond the allowance set the due time. At 8000 Hz with 4 buffered chunks of 160
        // frames, 640 may go at once; after 800 the next transfer is due 160 frames, or 20 ms,
        // after the start. Capture has no allowance.
        auto due = start_ + std::chrono::microseconds(
                                (std::max<int64_t>(moved_ - aheadFrames_, 0) * 1000000) / format_.rate);
        if (due <= Clock::now()) return true;
        if (due > deadline) {
            std::this_thread::sleep_until(deadline);
            return false;
        }
        std::this_thread::sleep_until(due);
        return true;
    }

    int Recover(int err) {
        if (err == -EAGAIN) return 0;
        // snd_pcm_recover handles interrupts, overruns, underruns and suspends, and returns other
        // errors unchanged. The 1 keeps it from printing messages.
        return snd_pcm_recover(handle_, err, 1);
    }

    int Fail(int err) {
        error_.code = -err;
        error_.text = snd_strerror(err);
        // The result must be negative, since 0 would read as a timeout and a positive number as
        // moved bytes.
        return err < 0 ? err : -EIO;
    }

    snd_pcm_t *handle_;
    PcmDirection direction_;
    PcmFormat format_;
    int frameBytes_;
    std::vector<uint8_t> staging_;
    int done_ = 0;
    bool paced_;
    int64_t aheadFrames_;
    int64_t moved_ = 0;
    Clock::time_point start_;
    SoundBackendError error_;
};

snd_pcm_t *OpenHandle(PcmDirection direction, const std::string &device, const PcmFormat &format,
                      int bufferedChunks, int &err) {
    snd_pcm_t *handle = nullptr;
    snd_pcm_stream_t stream =
        direction == PcmDirection::kCapture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
    err = snd_pcm_open(&handle, device.c_str(), stream, SND_PCM_NONBLOCK);
    if (err < 0) return nullptr;
    snd_pcm_format_t sampleFormat = format.bits <= 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // The latency is the playing time of the buffered chunks: 4 chunks of 160 frames at 8000 Hz
    // give 80000 microseconds. The product is 64-bit because 4 chunks of 1024 frames times 1000000
    // would already overflow an int.
    unsigned latencyUs = static_cast<unsigned>(
        (static_cast<int64_t>(std::max(bufferedChunks, 1)) * format.chunkFrames * 1000000) / format.rate);
    // The 1 before the latency lets ALSA resample in software, so a device that lacks the wanted
    // rate can still be opened.
    err = snd_pcm_set_params(handle, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                             format.rate, 1, latencyUs);
    // Capture is started by hand, as no frames arrive to wait for until it runs; playback starts
    // by itself once writes have filled the buffer.
    if (err >= 0 && direction == PcmDirection::kCapture) {
        err = snd_pcm_prepare(handle);
        if (err >= 0) err = snd_pcm_start(handle);
    }
    if (err < 0) {
        snd_pcm_close(handle);
        return nullptr;
    }
    return handle;
}

bool MachineHasSoundCard() {
    int card = -1;
    // card stays at -1 when ALSA finds no card, even though the call itself succeeds.
    return snd_card_next(&card) == 0 && card >= 0;
}

}  // namespace

// Only the default device may be replaced. A device asked for by name fails with its own error,
// even on a machine without a sound card.
bool FallsBackToNullDevice(const std::string &device, bool machineHasSoundCard) {
    return !machineHasSoundCard && (device.empty() || device == "default");
}

std::unique_ptr<PcmStream> AlsaSoundBackend::Open(PcmDirection direction, const std::string &device,
                                                  const PcmFormat &format, int bufferedChunks,
                                                  SoundBackendError &error) {
    // Refused before any device is opened; the rate is also a divisor in the latency and the
    // pacing.
    if (format.rate <= 0 || format.channels <= 0 || format.chunkFrames <= 0 ||
        (format.bits != 8 && format.bits != 16)) {
        error = {EINVAL, snd_strerror(-EINVAL)};
        return nullptr;
    }
    int err = 0;
    std::string name = device.empty() ? "default" : device;
    snd_pcm_t *handle = OpenHandle(direction, name, format, bufferedChunks, err);
    if (!handle && FallsBackToNullDevice(name, MachineHasSoundCard())) {
        std::fprintf(stderr, "sound device %s: %s, using null\n", name.c_str(), snd_strerror(err));
        name = "null";
        handle = OpenHandle(direction, name, format, bufferedChunks, err);
    }
    if (!handle) {
        error = {-err, snd_strerror(err)};
        return nullptr;
    }
    // The null device takes and gives frames at once, so its stream is paced by the clock, also
    // when the caller asked for "null" by name.
    return std::make_unique<AlsaPcmStream>(handle, direction, format, name == "null", bufferedChunks);
}

}  // namespace nw
