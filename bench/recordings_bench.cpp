// MD5 of a 20 MB buffer and of a 20 MB movie file: the program's own MD5
// against OpenSSL's. Also the local recorder's cost per frame with a full
// schedule.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "recordings/channel_recorder.h"
#include "recordings/md5.h"
#include "recordings/stdio_file.h"
#include "recordings/time_arith.h"
#include "recordings/watermark_check.h"
#include "support/scratch_dir.h"

namespace {

constexpr size_t kMovieSize = 20 * 1000 * 1000;

const std::vector<uint8_t> &Buffer() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> v(kMovieSize);
        std::mt19937 rng(7);
        for (auto &b : v) b = static_cast<uint8_t>(rng());
        return v;
    }();
    return data;
}

void BM_Md5Own(benchmark::State &state) {
    const auto &data = Buffer();
    for (auto _ : state) {
        nw::Md5Digest d = nw::Md5Of(data.data(), data.size());
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Md5Own)->Unit(benchmark::kMillisecond);

void BM_Md5OpenSsl(benchmark::State &state) {
    const auto &data = Buffer();
    for (auto _ : state) {
        unsigned char d[16];
        unsigned int n = 0;
        EVP_Digest(data.data(), data.size(), d, &n, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Md5OpenSsl)->Unit(benchmark::kMillisecond);

// The keyed digest of a 20 MB movie read from its file, as the watermark
// check computes it.
void BM_KeyedMovieDigest(benchmark::State &state) {
    const auto &data = Buffer();
    nw::FilePtr f(std::tmpfile());
    std::fwrite(data.data(), 1, data.size(), f.get());
    std::fflush(f.get());
    nw::WatermarkKey key;
    for (auto _ : state) {
        auto d = nw::KeyedFileDigest(key, f.get(), static_cast<int64_t>(data.size()));
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_KeyedMovieDigest)->Unit(benchmark::kMillisecond);

// One frame of 10 kB every 40 ms through a recorder whose schedule holds 999
// daily entries that are not active and the instant entry: every frame is
// evaluated against the whole schedule and written.
void BM_RecordFrameFullSchedule(benchmark::State &state) {
    nwtest::ScratchDir dir;
    nw::UtcCalendar utc;
    nw::Timeval now{1700481600, 0};
    nw::ChannelRecorder rec(0, 4000005, nullptr, utc, [&] { return now; });
    nw::RecordSchedule s;
    for (int i = 0; i < 999; ++i) {
        nw::RecordScheduleEntry e;
        e.start = {now.seconds - 86400 * 2 + 3600 + i * 60, 0};
        e.end = {e.start.seconds + 30, 0};
        e.flags = 0x11;
        e.fps = 5.0f;
        s.entries.push_back(e);
    }
    nw::RecordScheduleEntry instant;
    instant.start = instant.end = now;
    instant.flags = nw::kInstantEntryFlags;
    instant.fps = nw::kInstantRecordingRate;
    s.entries.push_back(instant);
    nw::WriteRecordSchedule(s);
    rec.LoadSchedule(now);
    std::vector<uint8_t> frame(10000, 0x55);
    for (auto _ : state) {
        nw::AddMicroseconds(now, now, 40000);
        auto r = rec.RecordFrame(frame.data(), static_cast<int32_t>(frame.size()), now, nullptr, 0);
        benchmark::DoNotOptimize(r);
    }
    rec.StopRecording(now);
    state.counters["entries"] = static_cast<double>(rec.schedule().entries.size());
}
BENCHMARK(BM_RecordFrameFullSchedule)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
