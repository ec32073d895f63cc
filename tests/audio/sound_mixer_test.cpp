/*
 * Checks the mixer that adds frames from several writers into a ring of slots and plays each slot
 * as the average of its frames. Each MixerWriter keeps its own place in the ring, so frames of
 * different writers meet in a slot when their places agree. MixSoundFrame returns how many slots
 * wait, up to the one just written, or -1 when the frame is dropped. TakeSlot removes the oldest
 * slot and returns false when none waits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/sound_mixer.h"

namespace nw {
namespace {

std::vector<int16_t> Constant(int16_t v) { return std::vector<int16_t>(SoundMixer::kSlotSamples, v); }

TEST(SoundMixer, PlaysTheAverageOfTheFramesInASlot) {
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    MixerWriter a, b, c;
    EXPECT_EQ(MixSoundFrame(*mixer, Constant(1000).data(), a, {1, 0}), 1);
    EXPECT_EQ(MixSoundFrame(*mixer, Constant(1000).data(), b, {1, 0}), 1);
    SoundMixer::PlayedSlot slot;
    ASSERT_TRUE(mixer->TakeSlot(slot));
    EXPECT_EQ(slot.sources, 2);
    EXPECT_EQ(slot.samples[0], 1000);
    EXPECT_EQ(slot.time, (Timeval{1, 0}));

    // Sums 300, -3 and 0 over three frames play 100, -1 and 0 (division
    // toward zero); one frame alone plays as it is.
    std::vector<int16_t> first = Constant(0), second = Constant(0), third = Constant(0);
    first[0] = 100, first[1] = -1;
    second[0] = 150, second[1] = -1;
    third[0] = 50, third[1] = -1;
    MixSoundFrame(*mixer, first.data(), a, {2, 0});
    MixSoundFrame(*mixer, second.data(), b, {2, 0});
    MixSoundFrame(*mixer, third.data(), c, {2, 0});
    ASSERT_TRUE(mixer->TakeSlot(slot));
    EXPECT_EQ(slot.sources, 3);
    EXPECT_EQ(slot.samples[0], 100);
    EXPECT_EQ(slot.samples[1], -1);
    EXPECT_EQ(slot.samples[2], 0);
    EXPECT_FALSE(mixer->TakeSlot(slot));

    MixSoundFrame(*mixer, Constant(-7).data(), a, {3, 0});
    ASSERT_TRUE(mixer->TakeSlot(slot));
    EXPECT_EQ(slot.samples[5], -7);
}

TEST(SoundMixer, AWriterLeftBehindRestartsAtTheReadIndex) {
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    MixerWriter fast, idle;
    // This leaves idle with a place at the start of the ring while fast and the reader move on
    // together.
    MixSoundFrame(*mixer, Constant(1).data(), idle, {});
    for (int i = 0; i < 250; ++i) {  // more than the whole ring goes by
        MixSoundFrame(*mixer, Constant(2).data(), fast, {});
        SoundMixer::PlayedSlot slot;
        ASSERT_TRUE(mixer->TakeSlot(slot));
    }
    EXPECT_EQ(mixer->readCount(), 250u);
    // The idle writer's next frame is the next to play, not one already played.
    EXPECT_EQ(MixSoundFrame(*mixer, Constant(5).data(), idle, {9, 0}), 1);
    SoundMixer::PlayedSlot slot;
    ASSERT_TRUE(mixer->TakeSlot(slot));
    EXPECT_EQ(slot.samples[0], 5);
    EXPECT_EQ(slot.time, (Timeval{9, 0}));
}

TEST(SoundMixer, AFullMixerNeverHoldsAWriterForEver) {
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    MixerWriter w;
    // One slot stays free: the mixer takes kSlots - 1 frames and refuses the next.
    for (int i = 0; i < SoundMixer::kSlots - 1; ++i)
        ASSERT_EQ(MixSoundFrame(*mixer, Constant(1).data(), w, {}), i + 1);

    // Nothing drains the mixer: the frame is dropped at once.
    EXPECT_EQ(MixSoundFrame(*mixer, Constant(1).data(), w, {}), -1);

    // A reader runs but the writer is told to stop.
    mixer->readerRunning = true;
    // With a reader running, a full mixer makes the writer wait, so here the stop function is what
    // ends the call.
    EXPECT_EQ(MixSoundFrame(*mixer, Constant(1).data(), w, {}, [] { return true; }), -1);

    // A reader that drains one slot lets the writer in.
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        SoundMixer::PlayedSlot slot;
        mixer->TakeSlot(slot);
    });
    // Either order of the threads passes: whether the slot is freed before or during the call, the
    // frame brings the count back to kSlots - 1.
    EXPECT_EQ(MixSoundFrame(*mixer, Constant(1).data(), w, {}, {}, 5000), SoundMixer::kSlots - 1);
    reader.join();
    ClearSoundMixer(*mixer);
    SoundMixer::PlayedSlot slot;
    EXPECT_FALSE(mixer->TakeSlot(slot));
}

TEST(SoundMixer, WritersOnManyThreadsLoseNoAddition) {
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    // Nothing is taken until the threads have ended, so kFrames must stay below kSlots or frames
    // would be dropped.
    constexpr int kWriters = 8, kFrames = 90;
    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t) {
        threads.emplace_back([&] {
            MixerWriter w;
            StartMixerWriter(*mixer, w);
            for (int i = 0; i < kFrames; ++i) MixSoundFrame(*mixer, Constant(3).data(), w, {});
        });
    }
    for (auto &t : threads) t.join();
    for (int i = 0; i < kFrames; ++i) {
        SoundMixer::PlayedSlot slot;
        ASSERT_TRUE(mixer->TakeSlot(slot));
        ASSERT_EQ(slot.sources, kWriters);
        // Frame i of each writer lands in slot i: 8 * 3 = 24 over 8 gives 3, while one lost
        // addition would leave 21 / 8 = 2.
        for (int32_t s : slot.samples) ASSERT_EQ(s, 3);
    }
}

TEST(SoundMixer, NarrowMixerAddsUnsignedBytes) {
    auto mixer = CreateSoundMixer("alarm", 8, 1, 8000);
    MixerWriter a, b;
    MixSoundFrame(*mixer, Constant(200).data(), a, {});
    MixSoundFrame(*mixer, Constant(100).data(), b, {});
    SoundMixer::PlayedSlot slot;
    ASSERT_TRUE(mixer->TakeSlot(slot));
    // (200 + 100) / 2 = 150; read as a signed byte, 200 would be -56 and the average 22.
    EXPECT_EQ(slot.samples[0], 150);
}

}  // namespace
}  // namespace nw
