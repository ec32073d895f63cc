/*
 * Adds decoded frames from several writers into shared sums and hands out their average slot by
 * slot. Writers and reader use running counts, and a count modulo kSlots gives the slot, so count
 * 250 means slot 50. MixSoundFrame adds samples, time and source count under the lock; TakeSlot
 * reads and clears them under the same lock and then moves readCount_, which makes room for
 * waiting writers.
 */
#include "audio/sound_mixer.h"

#include <chrono>
#include <memory>
#include <thread>

namespace nw {

SoundMixer::SoundMixer(std::string name, int bits, int channels, int rate)
    : name_(std::move(name)), bits_(bits), channels_(channels), rate_(rate) {}

Timeval SoundMixer::currentTime() const {
    std::lock_guard lock(lock_);
    return currentTime_;
}

void SoundMixer::setCurrentTime(Timeval t) {
    std::lock_guard lock(lock_);
    currentTime_ = t;
}

int SoundMixer::SourcesAtReadIndex() const {
    std::lock_guard lock(lock_);
    return sources_[readIndex()];
}

bool SoundMixer::TakeSlot(PlayedSlot &out) {
    std::lock_guard lock(lock_);
    uint64_t count = readCount_.load(std::memory_order_relaxed);
    int slot = static_cast<int>(count % kSlots);
    int n = sources_[slot];
    // An empty slot leaves readCount_ where it is, so the next frame mixed there is still played.
    if (n <= 0) return false;
    const int32_t low = bits_ <= 8 ? 0 : -32768;
    const int32_t high = bits_ <= 8 ? 255 : 32767;
    for (int i = 0; i < kSlotSamples; ++i) {
        // Two frames with 30000 and 20000 at one sample sum to 50000, more than 16 bits hold, and
        // play as 25000.
        int32_t v = n >= 2 ? sums_[slot][i] / n : sums_[slot][i];
        out.samples[i] = v < low ? low : v > high ? high : v;
        sums_[slot][i] = 0;
    }
    out.time = times_[slot];
    out.sources = n;
    sources_[slot] = 0;
    readCount_.store(count + 1, std::memory_order_release);
    return true;
}

std::unique_ptr<SoundMixer> CreateSoundMixer(const std::string &name, int bits, int channels, int rate) {
    return std::make_unique<SoundMixer>(name, bits, channels, rate);
}

void ClearSoundMixer(SoundMixer &mixer) {
    std::lock_guard lock(mixer.lock_);
    for (auto &slot : mixer.sums_) slot.fill(0);
    mixer.sources_.fill(0);
}

void StartMixerWriter(const SoundMixer &mixer, MixerWriter &writer) {
    writer.writeCount = writer.lastReadCount = mixer.readCount();
    writer.started = true;
}

int MixSoundFrame(SoundMixer &mixer, const int16_t *samples, MixerWriter &writer, Timeval time,
                  const std::function<bool()> &shouldStop, int maxWaitMs) {
    if (!writer.started) StartMixerWriter(mixer, writer);
    // A reader that has passed the writer's slot: start again where it reads.
    uint64_t read = mixer.readCount();
    if (writer.writeCount < read) writer.writeCount = read;

    int waited = 0;
    // Full means 99 slots ahead: with the reader at 5, count 103 can still be written and 104 has
    // to wait. Slots wrap at 100, so count 105 would land in slot 5 itself, on top of frames not
    // yet played.
    while (writer.writeCount - mixer.readCount() >= SoundMixer::kSlots - 1) {
        if (!mixer.readerRunning.load() || (shouldStop && shouldStop()) || waited >= maxWaitMs) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waited += 10;
        read = mixer.readCount();
        if (writer.writeCount < read) writer.writeCount = read;
    }
    writer.lastReadCount = mixer.readCount();

    {
        std::lock_guard lock(mixer.lock_);
        // Checked again under the lock: the reader may have moved on.
        read = mixer.readCount_.load(std::memory_order_relaxed);
        // A frame added to a slot the reader has already passed would play a whole lap late, so
        // the writer moves up first.
        if (writer.writeCount < read) writer.writeCount = read;
        int slot = static_cast<int>(writer.writeCount % SoundMixer::kSlots);
        auto &sums = mixer.sums_[slot];
        if (mixer.bits_ <= 8) {
            for (int i = 0; i < SoundMixer::kSlotSamples; ++i) sums[i] += static_cast<uint8_t>(samples[i]);
        } else {
            for (int i = 0; i < SoundMixer::kSlotSamples; ++i) sums[i] += samples[i];
        }
        // When several writers share a slot, it keeps the time of the last one.
        mixer.times_[slot] = time;
        mixer.sources_[slot] += 1;
        ++writer.writeCount;
        read = mixer.readCount_.load(std::memory_order_relaxed);
    }
    return static_cast<int>(writer.writeCount - read);
}

}  // namespace nw
