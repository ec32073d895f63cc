// Per-frame cost of the display pipeline (decode, upload into the tile,
// compose, present into memory) against libjpeg-turbo decoding the same frame
// alone into 32-bit pixels. The difference is the pipeline's own overhead.
// BM_PipelineToBareDecode alternates both in one run and prints the ratio.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "bench_quiet_main.h"
#include "bench_ratio.h"
#include "connection/camera_display.h"
#include "display/display_pipeline.h"
#include "display/memory_presenter.h"
#include "display/video_output.h"

namespace {

const std::string &frame(int w) {
    static std::string small = nwbench::CameraJpeg(704, 480), large = nwbench::CameraJpeg(1920, 1080);
    return w == 704 ? small : large;
}

// libjpeg-turbo alone: the header, then the picture as 32-bit pixels.
void bareDecode(tjhandle t, const std::string &jpeg, std::vector<uint8_t> &out, int w, int h) {
    int rw = 0, rh = 0, ss = 0, cs = 0;
    tjDecompressHeader3(t, reinterpret_cast<const uint8_t *>(jpeg.data()), jpeg.size(), &rw, &rh, &ss, &cs);
    tjDecompress2(t, reinterpret_cast<const uint8_t *>(jpeg.data()), jpeg.size(), out.data(), w, 0, h,
                  TJPF_BGRX, 0);
    benchmark::DoNotOptimize(out.data());
}

void BM_BareDecode(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::string &jpeg = frame(w);
    tjhandle t = tjInitDecompress();
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (auto _ : state) bareDecode(t, jpeg, out, w, h);
    tjDestroy(t);
}

class BenchPane : public nw::DisplayPane {
public:
    int w, h;
    BenchPane(int w_, int h_) : w(w_), h(h_) {}
    int width() const override { return w; }
    int height() const override { return h; }
    bool showsStatistics() const override { return false; }
    bool showsAviButtons() const override { return false; }
    void invalidate() override {}
    void setMotionBlobs(const nw::MotionBlob *, int) override {}
};

// A presenter that hands the surface on without copying it, as a window
// system would take it.
class NullPresenter : public nw::Presenter {
public:
    nw::PresentResult present(const nw::Surface &back, const nw::Rect &, const nw::Rect &) override {
        benchmark::DoNotOptimize(back.bits());
        return nw::PresentResult::Ok;
    }
    bool restore() override { return true; }
};

// A display with its video output on a pane of the given size.
struct BenchDisplay {
    BenchDisplay(int paneW, int paneH) : pane(paneW, paneH) {
        d = std::make_unique<nw::CameraDisplay>();
        d->imageMutex = &imageMutex;
        d->serverVersion = 2006000;
        d->pictureWidth = paneW;
        d->pictureHeight = paneH;
        nw::VideoOutputSetup setup;
        setup.presenter = &presenter;
        setup.pane = &pane;
        nw::vo_Create(*d, setup);
        d->videoOutput->tiles.resize(1);
    }
    ~BenchDisplay() { nw::vo_Free(*d); }
    // The session's receive, not the pipeline.
    void receive(const std::string &jpeg) {
        nw::FrameSlot *slot = nw::BeginFrameWrite(*d);
        slot->data.reset(new uint8_t[jpeg.size()]);
        std::copy(jpeg.begin(), jpeg.end(), slot->data.get());
        nw::CommitFrameWrite(*d, static_cast<int>(jpeg.size()), nw::Timeval{});
    }
    std::unique_ptr<nw::CameraDisplay> d;
    nw::CTimedMutex imageMutex;
    BenchPane pane;
    NullPresenter presenter;
};

// range(2): pane width (0 = the picture's own size, else stretched to it, 4:3).
void BM_Pipeline(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const int paneW = state.range(2) ? static_cast<int>(state.range(2)) : w;
    const int paneH = state.range(2) ? paneW * 3 / 4 : h;
    const std::string &jpeg = frame(w);
    BenchDisplay b(paneW, paneH);
    for (auto _ : state) {
        state.PauseTiming();
        b.receive(jpeg);
        state.ResumeTiming();
        nw::showNextFrame(*b.d);
    }
}

// The pipeline against the bare decode, batches of ten frames alternating.
// ratio: the pipeline's CPU time per frame over the bare decode's.
void BM_PipelineToBareDecode(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const int paneW = state.range(2) ? static_cast<int>(state.range(2)) : w;
    const int paneH = state.range(2) ? static_cast<int>(state.range(3)) : h;
    const std::string &jpeg = frame(w);
    BenchDisplay b(paneW, paneH);
    tjhandle t = tjInitDecompress();
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    nwbench::QuickestBatches quickest;
    constexpr int kBatch = 10;
    bool flip = false;
    for (auto _ : state) {
        double pipeline = 0, bare = 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == flip) {
                for (int i = 0; i < kBatch; ++i) {
                    b.receive(jpeg);
                    const double start = nwbench::CpuSeconds();
                    nw::showNextFrame(*b.d);
                    pipeline += nwbench::CpuSeconds() - start;
                }
            } else {
                const double start = nwbench::CpuSeconds();
                for (int i = 0; i < kBatch; ++i) bareDecode(t, jpeg, out, w, h);
                bare += nwbench::CpuSeconds() - start;
            }
        }
        flip = !flip;
        quickest.note(pipeline, bare);
    }
    tjDestroy(t);
    state.counters["ratio"] = quickest.ratio();
    state.counters["pipeline_us"] = quickest.measured() * 1e6 / kBatch;
    state.counters["bare_decode_us"] = quickest.anchor() * 1e6 / kBatch;
}

// The stretched copy of a D1 tile into a back surface of range(0) x
// range(1) against a plain copy of as many bytes as the back surface holds.
void BM_ScaledCopyToPlainCopy(benchmark::State &state) {
    const int dw = static_cast<int>(state.range(0)), dh = static_cast<int>(state.range(1));
    auto src = nw::Surface::create(704, 480, nw::PixelFormat::xrgb32());
    auto dst = nw::Surface::create(dw, dh, nw::PixelFormat::xrgb32());
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 704 * 4; ++x) src->row(y)[x] = static_cast<uint8_t>(x * 7 + y);
    std::vector<uint8_t> from(static_cast<size_t>(dst->pitch()) * dh, 1), to(from.size());
    nwbench::QuickestBatches quickest;
    constexpr int kBatch = 20;
    for (auto _ : state) {
        double start = nwbench::CpuSeconds();
        for (int i = 0; i < kBatch; ++i) nw::stretchBlit(*dst, {0, 0, dw, dh}, *src, {0, 0, 704, 480});
        const double scaled = nwbench::CpuSeconds() - start;
        start = nwbench::CpuSeconds();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(to.data(), from.data(), to.size());
            benchmark::DoNotOptimize(to.data());
        }
        quickest.note(scaled, nwbench::CpuSeconds() - start);
    }
    state.counters["ratio"] = quickest.ratio();
    state.counters["scaled_us"] = quickest.measured() * 1e6 / kBatch;
    state.counters["plain_us"] = quickest.anchor() * 1e6 / kBatch;
}

BENCHMARK(BM_ScaledCopyToPlainCopy)
    ->Args({254, 190})
    ->Args({508, 380})
    ->Args({960, 720})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDecode)->Args({704, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pipeline)
    ->Args({704, 480, 0})
    ->Args({1920, 1080, 0})
    ->Args({704, 480, 960})
    ->Args({1920, 1080, 960})
    ->Unit(benchmark::kMicrosecond);
// 1:1, a pane of the sixteen-pane layout, a quarter and a larger pane.
BENCHMARK(BM_PipelineToBareDecode)
    ->Args({704, 480, 0, 0})
    ->Args({1920, 1080, 0, 0})
    ->Args({704, 480, 254, 190})
    ->Args({704, 480, 508, 380})
    ->Args({704, 480, 960, 720})
    ->Args({1920, 1080, 960, 540})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return nwbench::RunWithDiagnosticsMuted(argc, argv); }
