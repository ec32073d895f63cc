/*
 * Drives the sound device in both directions, first on a fake backend whose time moves only with
 * Tick, then on ALSA with its null and file devices. Captured buffers go from the backend through
 * CSoundDevice to a capture target with a clock reading each; for playback, MixSoundFrame fills
 * the mixer and the device takes averaged slots from it after a run of silence. The device works
 * in the background, so the tests wait for a byte or buffer count before they move on, and stop a
 * direction before they compare its data. Starting and stopping must also keep the mixer's
 * readerRunning flag and the backend's open streams in step.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "audio/alsa_sound_backend.h"
#include "audio/fake_sound_backend.h"
#include "audio/sound_device.h"
#include "audio/sound_frame_ring.h"
#include "audio/sound_recorder.h"
#include "platform/byte_io.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using std::chrono::steady_clock;

// Errors may be reported from another thread than the test's, so all() hands out a copy made under
// the lock.
struct RecordingErrors : SoundErrorSink {
    void ShowErrorBox(const std::string &text) override {
        std::lock_guard lock(m);
        texts.push_back(text);
    }
    std::vector<std::string> all() {
        std::lock_guard lock(m);
        return texts;
    }
    std::mutex m;
    std::vector<std::string> texts;
};

// The ring only tells the device which format to capture, here that of codec type 0; nothing is
// stored in it. The samples go to data uncoded, so a test can compare them with what was fed.
struct RecordingTarget : SoundCaptureTarget {
    RecordingTarget() : ring(CreateSoundFrameRing(0)) {}
    const SoundFrameRing &captureRing() const override { return *ring; }
    void RecordSoundFrame(const uint8_t *samples, int bytes, Timeval time) override {
        std::lock_guard lock(m);
        data.insert(data.end(), samples, samples + bytes);
        times.push_back(time);
    }
    std::unique_ptr<SoundFrameRing> ring;
    std::mutex m;
    std::vector<uint8_t> data;
    std::vector<Timeval> times;
};

// A clock that moves 20 ms on every reading.
CSoundDevice::Clock SteppingClock() {
    // The counter is shared because copying the std::function copies the lambda, and the copies
    // must continue one sequence. Reading 1 gives {1000, 20000} and reading 50 gives {1001, 0}.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    return [ticks] {
        int n = (*ticks)++;
        return Timeval{1000 + n / 50, (n % 50) * 20000};
    };
}

// The index counts samples, not bytes.
int16_t SampleAt(const std::vector<uint8_t> &bytes, size_t i) {
    return static_cast<int16_t>(LoadU16(&bytes[2 * i]));
}

TEST(SoundCapture, DeliversEveryBufferWithItsTimeAndRefusesASecondStart) {
    FakeSoundBackend backend;
    RecordingErrors errors;
    CSoundDevice device(backend, {"mic", "speaker"}, &errors, nullptr, SteppingClock());
    RecordingTarget target;
    std::vector<uint8_t> fed(3 * 320);
    // The pattern repeats after 256 bytes while a buffer has 320, so neighbouring buffers differ
    // and a swapped or repeated one would be noticed.
    for (size_t i = 0; i < fed.size(); ++i) fed[i] = static_cast<uint8_t>(i * 7);
    backend.FeedCapture(fed);

    EXPECT_FALSE(device.StartCapture(nullptr));
    ASSERT_TRUE(device.StartCapture(&target));
    // A start is refused while capture runs, through the device as well as directly on its input
    // side, and neither attempt may open the backend again.
    EXPECT_FALSE(device.StartCapture(&target));
    EXPECT_FALSE(device.soundIn().Start());
    EXPECT_EQ(backend.opens(PcmDirection::kCapture), 1);
    EXPECT_EQ(backend.openedNames().at(0), "mic");
    // The format follows the target's ring: 160 samples of 16 bits make 320 bytes, and 8000
    // samples a second make 16000 bytes.
    CWaveFormat f = device.soundIn().format();
    EXPECT_EQ(f.samplesPerBuffer, 160);
    EXPECT_EQ(f.samplesPerSecond(), 8000);
    EXPECT_EQ(f.bufferBytes(), 320);
    EXPECT_EQ(f.averageBytesPerSecond(), 16000);

    backend.Tick(3);
    ASSERT_TRUE(backend.WaitForCaptured(3, 5000));
    device.StopCapture();
    EXPECT_EQ(backend.openStreams(PcmDirection::kCapture), 0);
    std::lock_guard lock(target.m);
    EXPECT_EQ(target.data, fed);
    ASSERT_EQ(target.times.size(), 3u);
    // The second buffer carries the second reading, so the clock is read once per buffer and not
    // at the start.
    EXPECT_EQ(target.times[1], (Timeval{1000, 20000}));
    EXPECT_TRUE(errors.all().empty());
}

TEST(SoundCapture, TheTalkRecorderCodesEveryCapturedBuffer) {
    nwtest::ScratchDir dir;
    FakeSoundBackend backend;
    SoundRecorderOptions options;
    options.clock = SteppingClock();
    auto recorder = CreateSoundRecorder(0, options);
    CSoundDevice device(backend, {}, nullptr, nullptr, SteppingClock());
    ASSERT_TRUE(device.StartCapture(recorder.get()));
    backend.Tick(5);
    ASSERT_TRUE(backend.WaitForCaptured(5, 5000));
    device.StopCapture();
    SoundFrameRing &ring = recorder->ring();
    EXPECT_EQ(ring.stored.load(), 5);
    uint8_t frame[kMaxSoundFrameBytes];
    Timeval t;
    ASSERT_TRUE(ring.CopyFrame(4, frame, &t));
    EXPECT_EQ(frame[0] >> 4, 0xD);  // a GSM frame
    // Index 4 is the fifth frame, stamped 4 * 20000 microseconds after the first. The recorder and
    // the device have separate stepping clocks, so this holds only if the clock in use is read
    // once per buffer.
    EXPECT_EQ(t, (Timeval{1000, 80000}));
}

TEST(SoundPlayback, NeedsAMixerAndReportsADeviceThatWillNotOpen) {
    FakeSoundBackend backend;
    RecordingErrors errors;
    {
        CSoundOut out(backend, "speaker", &errors);
        EXPECT_FALSE(out.start());  // no callback context: the device stays closed
        EXPECT_EQ(backend.opens(PcmDirection::kPlayback), 0);
    }
    backend.FailOpen("broken", {16, "Device or resource busy"});
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    CSoundDevice device(backend, {"broken", "broken"}, &errors);
    EXPECT_FALSE(device.StartPlayback(mixer.get()));
    // The mixer must not be left marked as having a reader when the device failed to open.
    EXPECT_FALSE(mixer->readerRunning);
    RecordingTarget target;
    EXPECT_FALSE(device.StartCapture(&target));
    auto texts = errors.all();
    ASSERT_EQ(texts.size(), 2u);
    // The error number 16 appears in hexadecimal, as 10. Playback was tried first, so its message
    // comes first.
    EXPECT_EQ(texts[0], "WAVEOUT:10:Device or resource busy in start()");
    EXPECT_EQ(texts[1], "WAVEIN:10:Device or resource busy in Start()");
}

TEST(SoundPlayback, PlaysSilenceFirstThenTheMixedAverage) {
    FakeSoundBackend backend;
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    CSoundDevice device(backend, {}, nullptr, nullptr, SteppingClock());
    ASSERT_TRUE(device.StartPlayback(mixer.get()));
    EXPECT_EQ(backend.openedNames().at(0), "default");

    std::vector<int16_t> frames[3] = {std::vector<int16_t>(160, 100), std::vector<int16_t>(160, -1),
                                      std::vector<int16_t>(160, 0)};
    // The second sample gets values of its own, so that the averages of samples 0 and 1 differ and
    // a shifted read would show.
    frames[0][1] = 0, frames[1][1] = 6;
    MixerWriter writers[3];
    // A writer keeps its own place in the mixer. Three new writers therefore meet in the same
    // slot, while the second frame of writers[0] goes to the next slot, where it is alone and
    // keeps its value of 1234.
    for (int i = 0; i < 3; ++i) MixSoundFrame(*mixer, frames[i].data(), writers[i], {77, 5});
    MixSoundFrame(*mixer, std::vector<int16_t>(160, 1234).data(), writers[0], {77, 20005});

    constexpr size_t kPrefill = 30 * 320;
    ASSERT_TRUE(backend.WaitForPlayback(kPrefill, 5000));
    // The device first has to play the 30 silent buffers; that makes room for the two mixed slots,
    // whose arrival the next wait checks.
    backend.Tick(30);
    ASSERT_TRUE(backend.WaitForPlayback(kPrefill + 2 * 320, 5000));
    backend.Tick(2);
    device.StopPlayback();
    std::vector<uint8_t> played = backend.Played();
    // Exactly 32 buffers: once the mixer is empty the device waits for data and does not add
    // silence.
    ASSERT_EQ(played.size(), kPrefill + 2 * 320);
    for (size_t i = 0; i < kPrefill; ++i) ASSERT_EQ(played[i], 0) << i;
    EXPECT_EQ(SampleAt(played, 30 * 160 + 0), 33);  // (100 - 1 + 0) / 3
    EXPECT_EQ(SampleAt(played, 30 * 160 + 1), 2);   // (0 + 6 + 0) / 3
    EXPECT_EQ(SampleAt(played, 31 * 160 + 9), 1234);
    // The playing time is that of the slot played last, as given when the frame was mixed.
    EXPECT_EQ(device.playing().playingTime, (Timeval{77, 20005}));
    EXPECT_EQ(backend.openStreams(PcmDirection::kPlayback), 0);
    EXPECT_FALSE(mixer->readerRunning);
}

TEST(SoundPlayback, StopsPromptlyWhileWaitingForAnEmptyMixerAndStartsAgain) {
    FakeSoundBackend backend;
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    CSoundDevice device(backend, {}, nullptr);
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(device.StartPlayback(mixer.get()));
        // The backend counts bytes across restarts, and each start puts in another 30 silent
        // buffers, so the third cycle waits for 90 of them.
        ASSERT_TRUE(backend.WaitForPlayback(30 * 320 * (cycle + 1), 5000));
        backend.Tick(40);  // the device drains; the fill waits for data
        auto before = steady_clock::now();
        device.StopPlayback();
        EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(1));
        EXPECT_FALSE(device.soundOut().running());
        EXPECT_EQ(backend.openStreams(PcmDirection::kPlayback), 0);
    }
    EXPECT_EQ(backend.opens(PcmDirection::kPlayback), 3);
}

TEST(SoundPlayback, ProgramClosingEndsTheWaitForData) {
    FakeSoundBackend backend;
    std::atomic<bool> closing{false};
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    CSoundDevice device(backend, {}, nullptr, &closing);
    ASSERT_TRUE(device.StartPlayback(mixer.get()));
    ASSERT_TRUE(backend.WaitForPlayback(30 * 320, 5000));
    backend.Tick(30);
    closing = true;
    auto deadline = steady_clock::now() + std::chrono::seconds(5);
    // Nobody calls StopPlayback here: playback has to end by itself once the flag is set. The loop
    // can also end by timeout, so running() is checked again after it.
    while (device.soundOut().running() && steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(device.soundOut().running());
    // Checked without a further wait, so the flag has to be cleared before running() turns false.
    EXPECT_FALSE(mixer->readerRunning);
}

TEST(AlsaSound, WithoutASoundCardTheNullDeviceServesBothDirections) {
    AlsaSoundBackend backend;
    RecordingErrors errors;
    RecordingTarget target;
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    CSoundDevice device(backend, {"null", "null"}, &errors);
    ASSERT_TRUE(device.StartCapture(&target));
    ASSERT_TRUE(device.StartPlayback(mixer.get()));
    MixerWriter w;
    for (int i = 0; i < 10; ++i) MixSoundFrame(*mixer, std::vector<int16_t>(160, 10).data(), w, {});
    auto deadline = steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            // The inner block frees the lock before the sleep; holding it would keep the capture
            // side from delivering the buffers this loop waits for.
            std::lock_guard lock(target.m);
            if (target.data.size() >= 2 * 320) break;
        }
        ASSERT_LT(steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto before = steady_clock::now();
    device.StopCapture();
    device.StopPlayback();
    EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_TRUE(errors.all().empty());
}

TEST(AlsaSound, OnlyTheUnnamedDeviceOfAMachineWithoutCardsBecomesNull) {
    // The null device steps in only when both conditions hold: the name is empty or "default", and
    // the machine has no card. A device named in the settings is never replaced, so its failure
    // reaches the user.
    const struct {
        const char *device;
        bool hasCard;
        bool fallsBack;
    } cases[] = {{"default", false, true},
                 {"", false, true},
                 {"default", true, false},
                 {"plughw:1,0", false, false},
                 {"no-such-device-here", true, false}};
    for (const auto &c : cases)
        EXPECT_EQ(FallsBackToNullDevice(c.device, c.hasCard), c.fallsBack) << c.device << " " << c.hasCard;
}

TEST(AlsaSound, ANamedDeviceThatDoesNotOpenIsReported) {
    AlsaSoundBackend backend;
    RecordingErrors errors;
    RecordingTarget target;
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    CSoundDevice device(backend, {"no-such-device-here", "no-such-device-either"}, &errors);
    // Two outcomes are accepted: the start itself fails, or it succeeds and the device is no
    // longer running when asked.
    EXPECT_FALSE(device.StartCapture(&target) && device.soundIn().running());
    EXPECT_FALSE(device.StartPlayback(mixer.get()) && device.soundOut().running());
    // The messages may arrive after the start calls have returned, so they are awaited.
    const auto deadline = steady_clock::now() + std::chrono::seconds(5);
    while (errors.all().size() < 2 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto all = errors.all();
    ASSERT_EQ(all.size(), 2u);
    // rfind with position 0 tests for a prefix. WAVEIN and WAVEOUT share it, so the two messages
    // may come in either order.
    EXPECT_EQ(all[0].rfind("WAVE", 0), 0u) << all[0];
    EXPECT_EQ(all[1].rfind("WAVE", 0), 0u) << all[1];
    device.StopCapture();
    device.StopPlayback();
}

TEST(AlsaSound, PlaysTheMixedSoundThroughTheDevice) {
    nwtest::ScratchDir dir;
    const std::string out = dir.file("played.raw");
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    AlsaSoundBackend backend;
    {
        CSoundDevice device(backend, {"null", "file:FILE=" + out + ",FORMAT=raw"}, nullptr);
        MixerWriter w;
        for (int k = 0; k < 5; ++k)
            MixSoundFrame(*mixer, std::vector<int16_t>(160, static_cast<int16_t>(k * 1000 - 2000)).data(), w,
                          {});
        // The five frames are mixed before playback starts, so they are ready when the opening
        // silence has been written and follow it without a gap.
        ASSERT_TRUE(device.StartPlayback(mixer.get()));
        auto deadline = steady_clock::now() + std::chrono::seconds(5);
        while (mixer->SourcesAtReadIndex() > 0 || mixer->readCount() < 5) {
            ASSERT_LT(steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // An empty mixer means that the last slot has been taken, not that it has been written;
        // the pause leaves time for that. The device is then destroyed at the end of the block,
        // before the file is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        device.StopPlayback();
    }
    std::string bytes = nwtest::ReadFileBytes(out);
    std::vector<uint8_t> played(bytes.begin(), bytes.end());
    // 30 silent buffers and five mixed ones are the least the file must hold.
    ASSERT_GE(played.size(), 35u * 320);
    for (size_t i = 0; i < 30 * 320; ++i) ASSERT_EQ(played[i], 0) << i;
    // Buffers hold one value throughout, so a single sample identifies them: k = 1 is read from
    // buffer 31 and must be -1000.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(SampleAt(played, (30 + k) * 160 + 7), k * 1000 - 2000) << k;
}

TEST(SoundDeviceNames, DefaultUnlessTheSettingsNameThem) {
    nwtest::ScratchDir dir;
    SoundDeviceNames none = LoadSoundDeviceNames();
    EXPECT_EQ(none.capture, "default");
    EXPECT_EQ(none.playback, "default");
    // An empty value counts as not set, and the space and carriage return after a name are not
    // part of it.
    nwtest::WriteFileBytes(kSettingsFileName,
                           "watermarkKey=00\ncaptureDevice=\r\nplaybackDevice=plughw:1,0 \r\n");
    SoundDeviceNames named = LoadSoundDeviceNames();
    EXPECT_EQ(named.capture, "default");
    EXPECT_EQ(named.playback, "plughw:1,0");
}

}  // namespace
}  // namespace nw
