// The speaker's mixer: 100 slots of 160 summed samples that any number of
// writers add decoded frames into and one playback thread drains, playing the
// average of the frames added into each slot. Sums are taken under the
// mixer's lock; positions are running 64-bit counts, so a writer that was
// idle for any length of time is never confused by wrapped indexes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "audio/sound_codec_table.h"
#include "connection/timeval.h"

namespace nw {

struct MixerWriter;

class SoundMixer {
public:
    static constexpr int kSlots = 100;
    static constexpr int kSlotSamples = kMixerFrameSamples;

    SoundMixer(std::string name, int bits, int channels, int rate);

    const std::string &name() const { return name_; }
    int bits() const { return bits_; }
    int channels() const { return channels_; }
    int rate() const { return rate_; }

    // The slot that plays next, 0..99.
    int readIndex() const { return static_cast<int>(readCount_.load(std::memory_order_acquire) % kSlots); }
    uint64_t readCount() const { return readCount_.load(std::memory_order_acquire); }

    // Set by the playback thread while it finds data.
    std::atomic<bool> playing{false};
    // Set while a playback thread drains the mixer; without one, writers do
    // not wait for room.
    std::atomic<bool> readerRunning{false};

    Timeval currentTime() const;
    void setCurrentTime(Timeval t);

    // One drained slot: the average of its frames (a single frame as it is),
    // cut to the mixer's sample width, and the slot's time stamp.
    struct PlayedSlot {
        std::array<int32_t, kSlotSamples> samples{};
        Timeval time;
        int sources = 0;
    };
    // Takes the slot at the read index when it holds at least one frame:
    // returns its average, clears the slot and moves the read index on.
    bool TakeSlot(PlayedSlot &out);
    // Frames added into the slot at the read index so far.
    int SourcesAtReadIndex() const;

private:
    friend void ClearSoundMixer(SoundMixer &);
    friend int MixSoundFrame(SoundMixer &, const int16_t *, MixerWriter &, Timeval,
                             const std::function<bool()> &, int);

    std::string name_;
    int bits_, channels_, rate_;

    mutable std::mutex lock_;
    std::array<Timeval, kSlots> times_{};
    std::array<int32_t, kSlots> sources_{};
    std::array<std::array<int32_t, kSlotSamples>, kSlots> sums_{};
    std::atomic<uint64_t> readCount_{0};
    Timeval currentTime_{};
};

// A writer's own two positions: where it writes next and the reader position
// it saw last (both running counts).
struct MixerWriter {
    uint64_t writeCount = 0;
    uint64_t lastReadCount = 0;
    bool started = false;
};

std::unique_ptr<SoundMixer> CreateSoundMixer(const std::string &name, int bits, int channels, int rate);

// All sums and source counts become 0; the positions stay.
void ClearSoundMixer(SoundMixer &mixer);

// Starts a writer at the mixer's read index.
void StartMixerWriter(const SoundMixer &mixer, MixerWriter &writer);

// Adds 160 samples (signed 16-bit values; for a mixer of 8 bits or fewer,
// unsigned byte values) into the writer's slot with the time stamp. While the
// mixer is full it waits in 10 ms sleeps for the playback thread, but never
// when no playback thread runs, never once shouldStop() is true, and never for
// more than maxWaitMs: the frame is then dropped and -1 returned. Otherwise the
// result is the number of slots buffered ahead of the reader after this frame.
int MixSoundFrame(SoundMixer &mixer, const int16_t *samples, MixerWriter &writer, Timeval time,
                  const std::function<bool()> &shouldStop = {}, int maxWaitMs = 1000);

}  // namespace nw
