#include <gtest/gtest.h>

#include <filesystem>

#include "../display/display_fakes.h"
#include "display/display_pipeline.h"
#include "playback_fixtures.h"
#include "recordings/channel_recorder.h"
#include "recordings/local_playback.h"
#include "recordings/local_recording_sink.h"
#include "recordings/seek_index.h"

#include <chrono>
#include <thread>

namespace nw {
namespace {

using nwtest::FakePlaybackClock;

std::string Jpeg(int i) {
    return nwtest::jpegOf(
        nwtest::solid(32, 24, static_cast<uint8_t>(20 * i), 100, static_cast<uint8_t>(200 - 10 * i)), 32, 24);
}

// JPEG frames recorded through the display pipeline's hand-off: a pane with
// recording switched on shows them one by one, 40 ms apart (the recording
// takes 30 a second). The pipeline stamps them with the time of day; returns
// the times of the index.
std::vector<Timeval> RecordThroughThePipeline(int frames) {
    UtcCalendar calendar;
    SystemPlaybackClock wall;
    ChannelRecorder rec(0, 4000005, nullptr, calendar, [&] { return wall.Now(); });
    LocalRecorderSink sink(rec, nullptr);
    PipelineHooks hooks;
    hooks.recorder = &sink;
    nwtest::TestDisplay td(32, 24, PixelFormat::xrgb32(), hooks);
    td.d->localRecordState = 2;
    for (int i = 0; i < frames; ++i) {
        nwtest::pushFrame(*td.d, Jpeg(i));
        showNextFrame(*td.d);
        EXPECT_EQ(td.d->localRecordState, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    td.d->localRecordState = 3;
    nwtest::pushFrame(*td.d, Jpeg(frames));
    showNextFrame(*td.d);
    EXPECT_EQ(td.d->localRecordState, 0);
    std::vector<Timeval> times;
    auto index = ReadSeekIndexFile("video0/00000000.seek");
    EXPECT_TRUE(index);
    if (index)
        for (const SeekEntry &e : index->entries) times.push_back(e.time);
    EXPECT_EQ(times.size(), static_cast<size_t>(frames));
    return times;
}

// A host that ends the session when reading ends, or after a few idle turns.
struct ScriptHost : LocalPlaybackHost {
    std::vector<Timeval> shown;
    std::vector<std::string> errors;
    std::function<void(CameraDisplay &, size_t)> onFrame;
    int idleTurns = 0;
    size_t lastCount = 0;
    bool pumpMessages(CameraDisplay &) override {
        idleTurns = shown.size() == lastCount ? idleTurns + 1 : 0;
        lastCount = shown.size();
        return idleTurns < 20;
    }
    void frameShown(CameraDisplay &d, const Timeval &t, int) override {
        shown.push_back(t);
        if (onFrame) onFrame(d, shown.size());
    }
    void showError(CameraDisplay &, const std::string &text, const std::string &caption) override {
        errors.push_back(caption + ": " + text);
    }
    void playbackEnded(CameraDisplay &d) override { d.captureState = 2; }
};

TEST(LocalPlaybackSession, RecordedPaneFramesPlayBackThroughThePipeline) {
    nwtest::ScratchDir dir;
    const std::vector<Timeval> times = RecordThroughThePipeline(10);
    ASSERT_EQ(times.size(), 10u);
    FakePlaybackClock clock;
    ScriptHost host;
    LocalPlayer player(PlaybackSource::Local(), clock, host);
    nwtest::TestDisplay td(32, 24);
    td.d->displayId = 3;
    EXPECT_EQ(player.PlayLocalSession(*td.d, "", times[0]), 0);
    ASSERT_EQ(host.shown.size(), 9u);
    for (size_t i = 0; i < host.shown.size(); ++i) EXPECT_EQ(host.shown[i], times[i + 1]);
    EXPECT_GE(td.presenter.presentCount(), 9);
    const uint8_t *px = td.presenter.pixel(5, 5);
    EXPECT_NEAR(px[0], 180, 4);
    EXPECT_NEAR(px[1], 100, 4);
    EXPECT_NEAR(px[2], 110, 4);
    EXPECT_EQ(std::string(td.d->currentImage.get(), td.d->currentImage.get() + td.d->currentImageSize),
              Jpeg(9));
    // Written as received: the movie holds the very bytes shown.
    EXPECT_EQ(td.d->captureTime, times[9]);
    EXPECT_EQ(td.d->localRecordings, 0);
    EXPECT_EQ(td.d->localSpeed, 0);
    EXPECT_TRUE(host.errors.empty());
}

TEST(LocalPlaybackSession, StepsPausesAndJumpsOnRequest) {
    nwtest::ScratchDir dir;
    const std::vector<Timeval> times = RecordThroughThePipeline(10);
    ASSERT_EQ(times.size(), 10u);
    FakePlaybackClock clock;
    ScriptHost host;
    LocalPlayer player(PlaybackSource::Local(), clock, host);
    nwtest::TestDisplay td(32, 24);
    td.d->displayId = 4;
    host.onFrame = [&](CameraDisplay &d, size_t n) {
        if (n == 4) d.playMode = kStepBackward;  // one step back, then paused
        if (n == 5) {
            AddMicroseconds(d.localStart, times[8], -1);
            player.RequestJump(d);
        }
    };
    player.PlayLocalSession(*td.d, "", times[0]);
    ASSERT_EQ(host.shown.size(), 6u);
    EXPECT_EQ(host.shown[3], times[4]);
    EXPECT_EQ(host.shown[4], times[3]);
    EXPECT_EQ(host.shown[5], times[8]);  // the jump shows its frame, then stays paused
    EXPECT_EQ(td.d->playMode, kStepPause);
}

TEST(LocalPlaybackSession, MissingMovieIsReportedAndStops) {
    nwtest::ScratchDir dir;
    FakePlaybackClock clock;
    ScriptHost host;
    LocalPlayer player(PlaybackSource::Local(), clock, host);
    nwtest::TestDisplay td(32, 24);
    player.PlayLocalSession(*td.d, "", Timeval{1700000000, 0});
    EXPECT_EQ(host.errors, std::vector<std::string>{"ERROR: Could not open movie file"});
    EXPECT_EQ(td.d->captureState, 2);
    // A clip name that leaves its folder is refused: nothing to play.
    td.d->captureState = 1;
    ScriptHost quiet;
    LocalPlayer clips(PlaybackSource::Local(), clock, quiet);
    clips.PlayLocalSession(*td.d, "../video0/00000000", Timeval{});
    EXPECT_TRUE(quiet.shown.empty());
}

TEST(LocalPlaybackSession, JumpFromAnotherThreadEndsALongWait) {
    nwtest::ScratchDir dir;
    // Two frames ten seconds apart, then one more: a wait of ten seconds.
    const Timeval t0{1700000000, 0};
    std::vector<nwtest::HandFrame> frames = {{t0, Jpeg(0)},
                                             {{t0.seconds + 1, 0}, Jpeg(1)},
                                             {{t0.seconds + 11, 0}, Jpeg(2)},
                                             {{t0.seconds + 12, 0}, Jpeg(3)}};
    nwtest::WriteHandMovie("video0/00000000", 4002004, frames);
    nwtest::WriteFileBytes("timeLabels0.dat", nwtest::HandKeyEvents({{0, t0, {t0.seconds + 12, 0}}}));
    SystemPlaybackClock clock;
    ScriptHost host;
    LocalPlayer player(PlaybackSource::Local(), clock, host);
    nwtest::TestDisplay td(32, 24);
    td.d->displayId = 7;
    std::thread ui;
    host.onFrame = [&](CameraDisplay &d, size_t n) {
        if (n == 1) {
            // While the loop waits for the frame ten seconds on, the user jumps to the last one.
            ui = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                d.localStart = Timeval{t0.seconds + 11, 500000};
                player.RequestJump(d);
            });
        }
        if (n == 3) d.captureState = 2;
    };
    const auto begin = std::chrono::steady_clock::now();
    player.PlayLocalSession(*td.d, "", t0);
    ui.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    ASSERT_EQ(host.shown.size(), 3u);
    EXPECT_EQ(host.shown[0], (Timeval{t0.seconds + 1, 0}));
    // The wait was cut short: the frame it waited for, then the jump's frame.
    EXPECT_EQ(host.shown[2], (Timeval{t0.seconds + 12, 0}));
}

}  // namespace
}  // namespace nw
