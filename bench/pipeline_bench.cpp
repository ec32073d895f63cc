// Per-frame cost of the display pipeline (decode, upload into the tile,
// compose, present into memory) against libjpeg-turbo decoding the same frame
// alone. The difference is the pipeline's own overhead.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "connection/camera_display.h"
#include "display/display_pipeline.h"
#include "display/memory_presenter.h"
#include "display/video_output.h"

namespace {

const std::string &frame(int w) {
    static std::string small = nwbench::CameraJpeg(704, 480), large = nwbench::CameraJpeg(1920, 1080);
    return w == 704 ? small : large;
}

void BM_BareDecode(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::string &jpeg = frame(w);
    tjhandle t = tjInitDecompress();
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
    for (auto _ : state) {
        int rw = 0, rh = 0, ss = 0, cs = 0;
        tjDecompressHeader3(t, reinterpret_cast<const uint8_t *>(jpeg.data()), jpeg.size(), &rw, &rh, &ss,
                            &cs);
        tjDecompress2(t, reinterpret_cast<const uint8_t *>(jpeg.data()), jpeg.size(), out.data(), w, 0, h,
                      TJPF_RGB, 0);
        benchmark::DoNotOptimize(out.data());
    }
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

// range(2): pane width (0 = the picture's own size, else stretched to it, 4:3).
void BM_Pipeline(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int paneW = state.range(2) ? static_cast<int>(state.range(2)) : w;
    const int paneH = state.range(2) ? paneW * 3 / 4 : h;
    const std::string &jpeg = frame(w);
    auto d = std::make_unique<nw::CameraDisplay>();
    nw::CTimedMutex imageMutex;
    BenchPane pane(paneW, paneH);
    NullPresenter presenter;
    d->imageMutex = &imageMutex;
    d->serverVersion = 2006000;
    d->pictureWidth = paneW;
    d->pictureHeight = paneH;
    nw::VideoOutputSetup setup;
    setup.presenter = &presenter;
    setup.pane = &pane;
    nw::vo_Create(*d, setup);
    d->videoOutput->tiles.resize(1);
    for (auto _ : state) {
        state.PauseTiming();  // the session's receive, not the pipeline
        nw::FrameSlot *slot = nw::BeginFrameWrite(*d);
        slot->data.reset(new uint8_t[jpeg.size()]);
        std::copy(jpeg.begin(), jpeg.end(), slot->data.get());
        nw::CommitFrameWrite(*d, static_cast<int>(jpeg.size()), nw::Timeval{});
        state.ResumeTiming();
        nw::showNextFrame(*d);
    }
    nw::vo_Free(*d);
}

BENCHMARK(BM_BareDecode)->Args({704, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pipeline)
    ->Args({704, 480, 0})
    ->Args({1920, 1080, 0})
    ->Args({704, 480, 960})
    ->Args({1920, 1080, 960})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    // The decoder writes one diagnostic line per frame; keep it off the figures' terminal.
    if (!std::freopen("/dev/null", "w", stderr)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
