#include "audio/local_sound_playback.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "connection/time_values.h"

namespace nw {

Timeval SystemSoundClock::Now() {
    Timeval t;
    getTimeOfDay(t);
    return t;
}

void SystemSoundClock::SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {

constexpr int64_t kLookAgainUs = 1000000;
constexpr int64_t kResyncLimitUs = 1000000;
constexpr int kResyncSlots = 50;

}  // namespace

void PlayLocalSound(SoundMixer &mixer, int channel, const SoundFileSet &files, const PlaybackAnchorSource &anchor,
                    const std::atomic<int> &state, LocalSoundClock &clock) {
    if (channel < 0) return;  // no sound channel chosen
    const int64_t d = mixer.rate() >= 160 ? 1000000 / (mixer.rate() / 160) : 20000;
    auto stopped = [&] { return state.load() == kSoundStateStop; };
    auto videoClock = [&](const PlaybackAnchor &a) {
        return ToMicros(a.movie) + (ToMicros(clock.Now()) - ToMicros(a.wall));
    };

    MixerWriter writer;
    StartMixerWriter(mixer, writer);
    auto buffered = [&] {
        uint64_t read = mixer.readCount();
        return writer.writeCount > read ? static_cast<int64_t>(writer.writeCount - read) : 0;
    };

    SoundReaderPtr reader = FindSoundFileAt(FromMicros(videoClock(anchor())), channel, files);
    int64_t lastLook = ToMicros(clock.Now());
    int16_t samples[kMaxDecodedSamples];

    while (!stopped()) {
        const PlaybackAnchor a = anchor();
        if (a.paused) {
            clock.SleepMs(10);
            continue;
        }
        if (!reader) {
            int64_t now = ToMicros(clock.Now());
            if (now - lastLook >= kLookAgainUs) {
                lastLook = now;
                reader = FindSoundFileAt(FromMicros(videoClock(a) + buffered() * d), channel, files);
            } else {
                clock.SleepMs(10);
            }
            continue;
        }

        int count = 0;
        reader = ReadAndDecodeSoundFrame(std::move(reader), samples, &count);
        if (!reader) {
            lastLook = ToMicros(clock.Now());
            continue;
        }
        const int64_t frameTime = ToMicros(reader->frameTime);
        int ahead = 0;
        bool dropped = false;
        for (int i = 0; i + kMixerFrameSamples <= count && !stopped(); i += kMixerFrameSamples) {
            int n = MixSoundFrame(mixer, samples + i, writer, FromMicros(frameTime + (i / kMixerFrameSamples) * d),
                                  stopped);
            if (n < 0) {
                dropped = true;
                n = SoundMixer::kSlots - 1;
            }
            ahead = n;
        }
        // A mixer nobody drains takes no more: do not race through the file.
        if (dropped) clock.SleepMs(10);

        const int64_t audible = frameTime - ahead * d;
        const int64_t video = videoClock(a);
        const int64_t off = std::llabs(video - audible);
        if (off < kResyncLimitUs && off <= kResyncSlots * d) continue;

        const Timeval target = FromMicros(video + ahead * d);
        if (target >= reader->start && target <= reader->end)
            reader = SeekSoundTime(std::move(reader), target);
        else
            reader = FindSoundFileAt(target, channel, files);
        if (!reader) lastLook = ToMicros(clock.Now());
    }
    CloseSoundFileReader(reader);
}

}  // namespace nw
