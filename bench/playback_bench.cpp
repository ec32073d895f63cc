// Playback frame rate of local recordings: frames per second the movie
// reader's paced loop delivers when nothing is displayed and no wait is slept
// (a clock that jumps ahead on every sleep), for a JPEG and an RTjpeg
// recording of 640 x 480 pictures, forward, backward and at four times the
// speed (which makes every RTjpeg frame an assembly of the skipped ones).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "connection/camera_display.h"
#include "display/rtjpeg_context.h"
#include "recordings/channel_recorder.h"
#include "recordings/local_recording_sink.h"
#include "recordings/movie_reader.h"
#include "recordings/time_arith.h"
#include "support/scratch_dir.h"

namespace {

constexpr int kW = 640, kH = 480, kFrames = 300;
const nw::Timeval kT0{1700000000, 0};

nw::Timeval At(int64_t micros) {
    nw::Timeval t;
    nw::AddMicroseconds(t, kT0, micros);
    return t;
}

// Wall time that moves only when the benchmark moves it or a wait sleeps.
class JumpClock : public nw::PlaybackClock {
public:
    nw::Timeval now = At(int64_t{3600} * 1000000);
    nw::Timeval Now() override { return now; }
    void SleepMicroseconds(int64_t us) override { nw::AddMicroseconds(now, now, us > 0 ? us : 100); }
};

// A 640 x 480 YUV picture with a moving bright square over a textured scene.
std::vector<uint8_t> Picture(int i) {
    std::vector<uint8_t> p(kW * kH * 3 / 2);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) p[y * kW + x] = static_cast<uint8_t>(40 + (x * 3 + y * 5) % 150);
    std::memset(p.data() + kW * kH, 128, kW * kH / 2);
    const int sx = (i * 8) % (kW - 64), sy = (i * 4) % (kH - 64);
    for (int y = sy; y < sy + 64; ++y) std::memset(p.data() + y * kW + sx, 230, 64);
    return p;
}

// JPEG-sized records of random bytes (the reader does not decode them).
void RecordJpeg(const std::string &) {
    nw::UtcCalendar calendar;
    nw::Timeval now = kT0;
    nw::ChannelRecorder rec(0, 4000005, nullptr, calendar, [&] { return now; });
    rec.SetNextRecordingNumber(0);
    rec.StartInstantRecording(now);
    std::mt19937 rng(3);
    std::vector<uint8_t> image(30000);
    for (int i = 0; i < kFrames; ++i) {
        now = At(int64_t{i} * 100000);
        for (auto &b : image) b = static_cast<uint8_t>(rng());
        rec.RecordFrame(image.data(), static_cast<int32_t>(image.size()), now, nullptr, 0);
    }
    rec.StopRecording(now);
}

void RecordRtjpeg() {
    nw::UtcCalendar calendar;
    nw::Timeval now = At(int64_t{1000} * 1000000);
    nw::ChannelRecorder rec(1, 4000005, nullptr, calendar, [&] { return now; });
    nw::LocalRecorderSink sink(rec, nullptr);
    auto d = std::make_unique<nw::CameraDisplay>();
    d->codec = 1;
    d->yuvWidth = kW;
    d->yuvHeight = kH;
    // The recorder of channel 1 stands in for the instant recorder here.
    for (int i = 0; i < kFrames; ++i) {
        now = At(int64_t{1000} * 1000000 + int64_t{i} * 100000);
        d->yuvPicture = Picture(i);
        if (i == 0) {
            sink.startRecording(*d, now);
            sink.recordCompleteFrame(*d, now, nullptr, 0);
        }
        sink.recordFrame(*d, nullptr, 0, now, nullptr, 0);
    }
    sink.stopRecording(*d, now);
}

struct Recordings {
    nwtest::ScratchDir dir;
    Recordings() {
        RecordJpeg("");
        RecordRtjpeg();
    }
};

Recordings &Files() {
    static Recordings r;
    return r;
}

void Play(benchmark::State &state, int channel, nw::Timeval from, float speed) {
    Files();
    JumpClock clock;
    std::atomic<bool> abort{false};
    const nw::PlaybackSource source = nw::PlaybackSource::Local();
    nw::PlaybackFrame frame;
    auto open = [&] {
        nw::ReaderPtr r = nw::JumpToTime(nullptr, source, channel, from, clock.Now(), 1.0f);
        if (r) nw::SetPlaybackSpeed(*r, clock.Now(), speed);
        return r;
    };
    nw::ReaderPtr r = open();
    int64_t bytes = 0;
    for (auto _ : state) {
        // A tenth of a second of wall time per frame: at speed 1 exactly the
        // next frame is due, at speed 4 the fourth.
        clock.now = nw::FromMicroseconds(nw::ToMicroseconds(clock.now) + 100000);
        r = nw::NextPlaybackFrame(std::move(r), frame, clock.Now(), false, {clock, abort});
        if (!r) {
            state.PauseTiming();
            r = open();
            state.ResumeTiming();
            if (!r) {
                state.SkipWithError("no recording");
                break;
            }
            continue;
        }
        bytes += static_cast<int64_t>(frame.image.size());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}

const nw::Timeval kJpegEnd = At(int64_t{kFrames - 1} * 100000 - 1);
const nw::Timeval kRtjpegStart = At(int64_t{1000} * 1000000);
const nw::Timeval kRtjpegEnd = At(int64_t{1000} * 1000000 + int64_t{kFrames - 1} * 100000 - 1);

void BM_JpegForward(benchmark::State &s) { Play(s, 0, kT0, 1.0f); }
void BM_JpegBackward(benchmark::State &s) { Play(s, 0, kJpegEnd, -1.0f); }
void BM_RtjpegForward(benchmark::State &s) { Play(s, 1, kRtjpegStart, 1.0f); }
void BM_RtjpegBackward(benchmark::State &s) { Play(s, 1, kRtjpegEnd, -1.0f); }
void BM_RtjpegForwardSpeed4(benchmark::State &s) { Play(s, 1, kRtjpegStart, 4.0f); }

BENCHMARK(BM_JpegForward);
BENCHMARK(BM_JpegBackward);
BENCHMARK(BM_RtjpegForward);
BENCHMARK(BM_RtjpegBackward);
BENCHMARK(BM_RtjpegForwardSpeed4);

}  // namespace

BENCHMARK_MAIN();
