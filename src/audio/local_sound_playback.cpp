#include "audio/local_sound_playback.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "connection/time_values.h"

namespace nw {

namespace {

constexpr int64_t kLookAgainUs = 1000000;
constexpr int64_t kResyncLimitUs = 1000000;
constexpr int kResyncSlots = 50;

}  // namespace

void PlayLocalSound(SoundMixer &mixer, int channel, const SoundFileSet &files,
                    const PlaybackAnchorSource &anchor, const std::atomic<int> &state, PlaybackClock &clock) {
    if (channel < 0) return;  // no sound channel chosen
    const int64_t d = mixer.rate() >= 160 ? 1000000 / (mixer.rate() / 160) : 20000;
    auto stopped = [&] { return state.load() == kSoundStateStop; };
    auto videoClock = [&](const PlaybackAnchor &a) {
        return ToMicroseconds(a.movie) + (ToMicroseconds(clock.Now()) - ToMicroseconds(a.wall));
    };

    MixerWriter writer;
    StartMixerWriter(mixer, writer);
    auto buffered = [&] {
        uint64_t read = mixer.readCount();
        return writer.writeCount > read ? static_cast<int64_t>(writer.writeCount - read) : 0;
    };

    SoundReaderPtr reader = FindSoundFileAt(FromMicroseconds(videoClock(anchor())), channel, files);
    int64_t lastLook = ToMicroseconds(clock.Now());
    int16_t samples[kMaxDecodedSamples];

    while (!stopped()) {
        const PlaybackAnchor a = anchor();
        if (a.paused) {
            clock.SleepMicroseconds(10000);
            continue;
        }
        if (!reader) {
            int64_t now = ToMicroseconds(clock.Now());
            if (now - lastLook >= kLookAgainUs) {
                lastLook = now;
                reader = FindSoundFileAt(FromMicroseconds(videoClock(a) + buffered() * d), channel, files);
            } else {
                clock.SleepMicroseconds(10000);
            }
            continue;
        }

        int count = 0;
        reader = ReadAndDecodeSoundFrame(std::move(reader), samples, &count);
        if (!reader) {
            lastLook = ToMicroseconds(clock.Now());
            continue;
        }
        const int64_t frameTime = ToMicroseconds(reader->frameTime);
        int ahead = 0;
        bool dropped = false;
        for (int i = 0; i + kMixerFrameSamples <= count && !stopped(); i += kMixerFrameSamples) {
            int n = MixSoundFrame(mixer, samples + i, writer,
                                  FromMicroseconds(frameTime + (i / kMixerFrameSamples) * d), stopped);
            if (n < 0) {
                dropped = true;
                n = SoundMixer::kSlots - 1;
            }
            ahead = n;
        }
        // A mixer nobody drains takes no more: do not race through the file.
        if (dropped) clock.SleepMicroseconds(10000);

        const int64_t audible = frameTime - ahead * d;
        const int64_t video = videoClock(a);
        const int64_t off = std::llabs(video - audible);
        if (off < kResyncLimitUs && off <= kResyncSlots * d) continue;

        const Timeval target = FromMicroseconds(video + ahead * d);
        if (target >= reader->start && target <= reader->end)
            reader = SeekSoundTime(std::move(reader), target);
        else
            reader = FindSoundFileAt(target, channel, files);
        if (!reader) lastLook = ToMicroseconds(clock.Now());
    }
    CloseSoundFileReader(reader);
}

}  // namespace nw
