#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "audio/local_sound_playback.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

constexpr int64_t kFrameUs = 20000;
const int64_t kT0 = int64_t{1700000000} * 1000000;

struct FakeClock : PlaybackClock {
    std::atomic<int64_t> us{kT0 + 86400LL * 1000000};  // the wall clock, a day after the recording
    Timeval Now() override { return FromMicroseconds(us.load()); }
    void SleepMicroseconds(int64_t n) override {
        us += n;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

struct Anchor {
    std::mutex m;
    PlaybackAnchor value;
    void Set(Timeval wall, Timeval movie) {
        std::lock_guard lock(m);
        value = {wall, movie, false};
    }
    PlaybackAnchorSource Source() {
        return [this] {
            std::lock_guard lock(m);
            return value;
        };
    }
};

// A closed GSM sound file of `frames` frames from start, numbered number.
void WriteFile(int number, int64_t start, int frames) {
    SoundFileHeader h;
    h.start = FromMicroseconds(start);
    std::vector<uint8_t> out = SerializeSoundFileHeader(h);
    for (int k = 0; k < frames; ++k) {
        if (k % 10 == 0) {
            auto mark = SerializeSoundMark('\n', 'z', FromMicroseconds(start + k * kFrameUs));
            out.insert(out.end(), mark.begin(), mark.end());
        }
        out.insert(out.end(), 33, 0);
    }
    auto end = SerializeSoundMark('e', 'e', FromMicroseconds(start + frames * kFrameUs));
    out.insert(out.end(), end.begin(), end.end());
    fs::create_directories("sound0");
    ReplaceFileContents(SoundFilePath("sound", 0, number), out);
}

void WriteIndex(const std::vector<std::pair<int64_t, int>> &files) {
    std::vector<SoundEventRecord> records;
    for (size_t i = 0; i < files.size(); ++i)
        records.push_back({1, static_cast<int32_t>(i), FromMicroseconds(files[i].first),
                           FromMicroseconds(files[i].first + files[i].second * kFrameUs)});
    ReplaceFileContents("soundEvent0", SerializeSoundEvents(records));
}

TEST(LocalSoundPlayback, FollowsTheVideoClockAcrossAJump) {
    nwtest::ScratchDir dir;
    const int64_t later = kT0 + 600LL * 1000000;
    WriteFile(0, kT0, 1000);
    WriteFile(1, later, 1000);
    WriteIndex({{kT0, 1000}, {later, 1000}});

    FakeClock clock;
    Anchor anchor;
    anchor.Set(clock.Now(), FromMicroseconds(kT0 + 1000000));
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    mixer->readerRunning = true;  // this test plays the speaker's part
    std::atomic<int> state{0};
    std::thread player([&] { PlayLocalSound(*mixer, 0, SoundFileSet{}, anchor.Source(), state, clock); });

    auto deadline = steady_clock::now() + std::chrono::seconds(20);
    // Plays one slot, as the speaker would, and moves the clock by its length.
    auto play = [&](Timeval &time) {
        SoundMixer::PlayedSlot slot;
        while (!mixer->TakeSlot(slot)) {
            if (steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        clock.us += kFrameUs;
        time = slot.time;
        return true;
    };
    Timeval t;
    ASSERT_TRUE(play(t));
    EXPECT_EQ(ToMicroseconds(t), kT0 + 1000000);
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(play(t));
        EXPECT_EQ(ToMicroseconds(t), kT0 + 1000000 + (i + 1) * kFrameUs);
    }

    // The video jumps ten minutes ahead; the sound follows after what is buffered.
    const int64_t jumpedTo = later + 2000000;
    anchor.Set(clock.Now(), FromMicroseconds(jumpedTo));
    bool followed = false;
    for (int i = 0; i < 300 && !followed; ++i) {
        ASSERT_TRUE(play(t));
        followed = ToMicroseconds(t) >= jumpedTo;
    }
    EXPECT_TRUE(followed);
    // Once there, sound and video stay within a second of each other.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(play(t));
    const int64_t video = jumpedTo + (ToMicroseconds(clock.Now()) - ToMicroseconds(anchor.Source()().wall));
    EXPECT_LT(std::llabs(ToMicroseconds(t) - video), 1000000);

    state = kSoundStateStop;
    auto before = steady_clock::now();
    player.join();
    EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(1));
}

TEST(LocalSoundPlayback, WithoutAFileItLooksAgainEachSecondAndStillStopsAtOnce) {
    nwtest::ScratchDir dir;
    FakeClock clock;
    Anchor anchor;
    anchor.Set(clock.Now(), FromMicroseconds(kT0));
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);  // nothing drains it
    std::atomic<int> state{0};
    std::thread player([&] { PlayLocalSound(*mixer, 0, SoundFileSet{}, anchor.Source(), state, clock); });

    auto deadline = steady_clock::now() + std::chrono::seconds(10);
    const int64_t started = clock.us.load();
    while (clock.us.load() - started < 2500000 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(mixer->SourcesAtReadIndex(), 0);

    // The recording appears: the next look finds it and the sound flows.
    // The player drives this clock and runs on while this thread waits, so
    // on a loaded machine the video would be long past a 20 s recording by
    // now: the video is put back at its start, which the next look, within a
    // second, then finds.
    anchor.Set(clock.Now(), FromMicroseconds(kT0));
    WriteFile(0, kT0, 1000);
    WriteIndex({{kT0, 1000}});
    while (mixer->SourcesAtReadIndex() == 0 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(mixer->SourcesAtReadIndex(), 0);

    state = kSoundStateStop;
    auto before = steady_clock::now();
    player.join();
    EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(1));
}

}  // namespace
}  // namespace nw
