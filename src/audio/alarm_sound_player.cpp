/*
 * Mixes a looping sound file into the speaker for displays that see motion. Each call of
 * playAlarmSound updates one display's state: motion starts or prolongs the alarm, ensureSound
 * loads the file at the first need, and fill tops up the mixer. The loaded sound and the count of
 * sounding displays are shared, while the read offset and writer position belong to each
 * AlarmDisplayState. Calls must keep coming, since both the topping up and the stop happen inside
 * them.
 */
#include "audio/alarm_sound_player.h"

#include <cstdio>
#include <memory>

#include "audio/sound_mixer.h"

namespace nw {
namespace {

constexpr int kChunkSamples = SoundMixer::kSlotSamples;  // 160
constexpr int64_t kSoundingSeconds = 5;

struct AlarmFileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

}  // namespace

AlarmSoundPlayer::AlarmSoundPlayer(AudioHost &host, std::string startFolder,
                                   std::function<int64_t()> secondsNow)
    : host_(host), startFolder_(std::move(startFolder)), now_(std::move(secondsNow)) {}

bool AlarmSoundPlayer::ensureSound(int bits) {
    if (tried_) return length_ > 0;
    // Set before the load, so a missing or too short file is not looked for again at every motion.
    tried_ = true;
    bits_ = bits <= 8 ? 8 : 16;
    const std::string name = bits_ == 8 ? "skin/alarmSound8.raw" : "skin/alarmSound16.raw";
    const std::string path = startFolder_.empty() ? name : startFolder_ + "/" + name;
    std::unique_ptr<FILE, AlarmFileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0 &&
           static_cast<int64_t>(sound_.size()) < kMaxSoundBytes)
        sound_.insert(sound_.end(), buf, buf + std::min<size_t>(n, kMaxSoundBytes - sound_.size()));
    const int bytesPerSample = bits_ / 8;
    // Drops an incomplete last sample: 1001 bytes of 16-bit sound become 1000.
    sound_.resize(sound_.size() / bytesPerSample * bytesPerSample);
    const size_t chunk = static_cast<size_t>(kChunkSamples) * bytesPerSample;
    // A sound shorter than one chunk cannot fill one; it is not played.
    if (sound_.size() < chunk) {
        sound_.clear();
        return false;
    }
    length_ = static_cast<int64_t>(sound_.size());
    // A chunk may start anywhere before the end: its tail comes from the start.
    sound_.insert(sound_.end(), sound_.begin(), sound_.begin() + chunk);
    return true;
}

void AlarmSoundPlayer::fill(SoundMixer &mixer, AlarmDisplayState &state, int64_t now) {
    MixerWriter writer{state.writeCount, state.lastReadCount, state.writerStarted};
    const int bytesPerSample = bits_ / 8;
    const int64_t chunk = static_cast<int64_t>(kChunkSamples) * bytesPerSample;
    int16_t samples[kChunkSamples];
    const Timeval time{static_cast<int32_t>(now), 0};
    for (int slots = 0; slots < SoundMixer::kSlots; ++slots) {
        // Stops once the writer is kSlots - 1 slots ahead of the reader, so a full mixer is not
        // overrun. A writer that has not started skips this test.
        if (writer.started && writer.writeCount >= mixer.readCount() &&
            writer.writeCount - mixer.readCount() >= SoundMixer::kSlots - 1)
            break;
        if (state.readOffset < 0 || state.readOffset >= length_) state.readOffset = 0;
        const uint8_t *p = sound_.data() + state.readOffset;
        for (int i = 0; i < kChunkSamples; ++i)
            samples[i] = bytesPerSample == 1 ? p[i] : static_cast<int16_t>(p[2 * i] | p[2 * i + 1] << 8);
        // A refused frame leaves readOffset alone, so the same chunk is tried again at the next
        // call.
        if (MixSoundFrame(mixer, samples, writer, time, {}, 0) < 0) break;
        state.readOffset += chunk;
        // Subtracting keeps the loop seamless. With 1000 bytes and 320-byte chunks, offset 960
        // plays 40 bytes of the end and 280 of the copied start; 1280 - 1000 then continues at
        // 280.
        if (state.readOffset >= length_) state.readOffset -= length_;
    }
    state.writeCount = writer.writeCount;
    state.lastReadCount = writer.lastReadCount;
    state.writerStarted = writer.started;
}

void AlarmSoundPlayer::playAlarmSound(AlarmDisplayState &state, bool enabled, bool motion) {
    if (!enabled) return;
    const int64_t now = now_();
    SoundMixer *mixer = host_.speakerMixer();
    std::lock_guard hold(lock_);
    if (motion) {
        // Only the step from silent to sounding counts the display and switches playback on;
        // further motion just moves lastMotionSeconds.
        if (!state.sounding) {
            state.sounding = true;
            sounding_.fetch_add(1);
            if (mixer) ClearSoundMixer(*mixer);
            host_.EnableSoundPlayback(true);
        }
        state.lastMotionSeconds = now;
        if (mixer) ensureSound(mixer->bits());
    }
    if (!state.sounding) return;
    // Motion last seen at second 100 keeps the sound going through 105; a call at 106 ends it.
    if (now <= state.lastMotionSeconds + kSoundingSeconds) {
        if (mixer && length_ > 0) fill(*mixer, state, now);
        return;
    }
    state.sounding = false;
    state.lastMotionSeconds = 0;
    // The speaker stops with the last sounding alarm, not while another
    // display still sounds.
    if (sounding_.fetch_sub(1) == 1) host_.EnableSoundPlayback(false);
}

}  // namespace nw
