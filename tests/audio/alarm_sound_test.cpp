/*
 * Plays alarms through a SoundMixer and checks when the speaker is switched and which samples come
 * out. The Alarm fixture supplies a scratch skin folder, a clock the test can set and a
 * FakeSpeaker that records each switch. A test sets the clock, calls playAlarmSound with one
 * display's state and its motion flag, then reads soundingCount or takes chunks from the mixer.
 * Every display has its own AlarmDisplayState, passed again on each call for it.
 */
#include "audio/alarm_sound_player.h"

#include <gtest/gtest.h>

#include "audio/sound_mixer.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

struct FakeSpeaker : AudioHost {
    std::unique_ptr<SoundMixer> mixer;
    std::vector<bool> switches;
    explicit FakeSpeaker(int bits) : mixer(CreateSoundMixer("speaker", bits, 1, 8000)) {}
    SoundMixer *speakerMixer() override { return mixer.get(); }
    void EnableSoundPlayback(bool on) override { switches.push_back(on); }
};

// 16-bit samples 0, 10, 20, ... little-endian.
std::string rampSound(int samples) {
    std::string s;
    for (int i = 0; i < samples; ++i) {
        const int v = i * 10;
        // Low byte first: sample 199 is 1990 = 0x7C6, stored as C6 07.
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    return s;
}

// The clock lambda captures this, so an Alarm has to stay where it was built. The skin file is
// written after the player exists, so the player can't depend on finding it at construction.
struct Alarm {
    nwtest::ScratchDir dir;
    FakeSpeaker speaker;
    int64_t now = 1000;
    AlarmSoundPlayer player;
    explicit Alarm(int bits, const std::string &file, const std::string &bytes)
        : speaker(bits), player(speaker, dir.path().string(), [this] { return now; }) {
        std::filesystem::create_directories(dir.path() / "skin");
        if (!file.empty()) nwtest::WriteFileBytes(dir.file("skin/" + file), bytes);
    }
};

TEST(AlarmSound, SoundsUntilMoreThanFiveWholeSecondsAfterTheLastMotion) {
    Alarm a(16, "alarmSound16.raw", rampSound(200));
    AlarmDisplayState s;
    a.player.playAlarmSound(s, true, true);
    EXPECT_EQ(a.player.soundingCount(), 1);
    EXPECT_EQ(a.speaker.switches, (std::vector<bool>{true}));
    struct Step {
        int64_t at;
        // The motion at 1004 restarts the count: 1009 is 5 s later and still sounds, 1010 is 6 s
        // later and is quiet.
        bool motion;
        int sounding;
    } steps[] = {{1003, false, 1}, {1004, true, 1}, {1009, false, 1}, {1010, false, 0}, {1011, false, 0}};
    for (const Step &st : steps) {
        a.now = st.at;
        a.player.playAlarmSound(s, true, st.motion);
        EXPECT_EQ(a.player.soundingCount(), st.sounding) << st.at;
    }
    EXPECT_EQ(a.speaker.switches, (std::vector<bool>{true, false}));
    // The switch off leaves the alarm alone.
    a.player.playAlarmSound(s, false, true);
    EXPECT_EQ(a.player.soundingCount(), 0);
}

TEST(AlarmSound, MixesTheSoundChunkByChunkAcrossItsEnd) {
    Alarm a(16, "alarmSound16.raw", rampSound(200));
    AlarmDisplayState s;
    a.player.playAlarmSound(s, true, true);
    SoundMixer::PlayedSlot slot;
    // One playAlarmSound call has to be enough for all three chunks taken here.
    ASSERT_TRUE(a.speaker.mixer->TakeSlot(slot));
    EXPECT_EQ(slot.samples[0], 0);
    EXPECT_EQ(slot.samples[159], 1590);
    EXPECT_EQ(slot.time, (Timeval{1000, 0}));
    // The second chunk runs past the end (sample 200) into the start.
    ASSERT_TRUE(a.speaker.mixer->TakeSlot(slot));
    // The first chunk used 160 of the 200 samples. The 40 left fill indexes 0 to 39, and index 40
    // is sample 0 again.
    EXPECT_EQ(slot.samples[0], 1600);
    EXPECT_EQ(slot.samples[39], 1990);
    EXPECT_EQ(slot.samples[40], 0);
    EXPECT_EQ(slot.samples[41], 10);
    // The third starts 120 samples in (320 - 200).
    ASSERT_TRUE(a.speaker.mixer->TakeSlot(slot));
    EXPECT_EQ(slot.samples[0], 1200);
}

TEST(AlarmSound, EightBitMixerTakesItsOwnFileAndShortSoundsAreNotPlayed) {
    // At one byte a sample, 160 bytes are exactly one chunk, the shortest sound that still plays.
    std::string bytes(160, '\x80');
    bytes[0] = '\x10';
    Alarm a8(8, "alarmSound8.raw", bytes);
    AlarmDisplayState s8;
    a8.player.playAlarmSound(s8, true, true);
    SoundMixer::PlayedSlot slot;
    ASSERT_TRUE(a8.speaker.mixer->TakeSlot(slot));
    EXPECT_EQ(slot.samples[0], 0x10);
    EXPECT_EQ(slot.samples[1], 0x80);

    // Shorter than one chunk, or missing: silence, but the alarm still counts.
    for (const char *file : {"alarmSound16.raw", ""}) {
        // 100 samples are 200 bytes, under the 320 that a 160-sample chunk needs at 16 bits.
        Alarm a(16, file, rampSound(100));
        AlarmDisplayState s;
        a.player.playAlarmSound(s, true, true);
        EXPECT_FALSE(a.speaker.mixer->TakeSlot(slot)) << file;
        EXPECT_EQ(a.player.soundingCount(), 1);
    }
}

TEST(AlarmSound, TwoDisplaysKeepTheSpeakerOnUntilBothAreQuiet) {
    Alarm a(16, "alarmSound16.raw", rampSound(200));
    AlarmDisplayState one, two;
    a.player.playAlarmSound(one, true, true);
    a.now = 1004;
    a.player.playAlarmSound(two, true, true);
    EXPECT_EQ(a.player.soundingCount(), 2);
    // At 1006 the first display is 6 s past its motion and the second only 2 s.
    a.now = 1006;
    a.player.playAlarmSound(one, true, false);
    a.player.playAlarmSound(two, true, false);
    EXPECT_EQ(a.player.soundingCount(), 1);
    EXPECT_EQ(a.speaker.switches.back(), true);
    a.now = 1010;
    a.player.playAlarmSound(two, true, false);
    EXPECT_EQ(a.player.soundingCount(), 0);
    EXPECT_EQ(a.speaker.switches.back(), false);
}

}  // namespace
}  // namespace nw
