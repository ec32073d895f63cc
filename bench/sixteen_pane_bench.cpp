// Sixteen cameras at once, as the main window shows them: sixteen sessions,
// each against a fake DVR of its own sending D1 (704 x 480) JPEG frames at
// 30 frames/s, through the real session, pipeline and video output into
// panes of the sixteen-pane size of the 1024 x 768 main window, presented the
// way the pane does it (a 32-bit copy of the back surface per frame). The
// figures: cores used by the sixteen session threads (and by the whole
// process, fake DVRs included), resident memory, and frames shown per second;
// each with its ratio to the goal (1.0 core, 256 MB).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/pane_layout.h"
#include "bench_pictures.h"
#include "bench_quiet_main.h"
#include "bench_ratio.h"
#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/pano_settings.h"
#include "display/display_services.h"
#include "display/surface_readback.h"
#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/fake_dvr.h"

namespace {

using nwtest::Bytes;
using Clock = std::chrono::steady_clock;

constexpr int kPanes = 16;
constexpr int kFramesPerSecond = 30;

// The 16-pane cell of the default 1024 x 768 skin's video area.
nw::PaneRect SixteenPaneCell() {
    const nw::VideoArea area{6, 36, 6 + 619, 36 + 463};
    return nw::BuildPanelLayouts(area)[0][0];
}

// The server side: a frame every 1/30 s, each after the client's
// acknowledgement of the one before.
nwtest::Script::StepFunction pacedFrames(Bytes message) {
    return [message = std::move(message)](nwtest::Peer &peer) {
        Bytes ack;
        auto next = Clock::now();
        while (!peer.stopping()) {
            if (!peer.send(message)) break;
            if (!peer.receive("ack", 1, ack, 5000)) break;
            next += std::chrono::microseconds(1000000 / kFramesPerSecond);
            std::this_thread::sleep_until(next);
        }
        return true;
    };
}

class BenchPane : public nw::DisplayPane {
public:
    BenchPane(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    bool showsStatistics() const override { return false; }
    bool showsAviButtons() const override { return false; }
    void invalidate() override {}
    void setMotionBlobs(const nw::MotionBlob *, int) override {}

private:
    int w_, h_;
};

// What the pane does with a presented frame: a new 32-bit picture of the
// back surface, handed to the window system (here: kept until the next).
class PanePresenter : public nw::Presenter {
public:
    nw::PresentResult present(const nw::Surface &back, const nw::Rect &source, const nw::Rect &) override {
        std::vector<uint32_t> picture(static_cast<size_t>(source.width()) * source.height());
        nw::ReadSurfaceRgb32(back, source, picture.data(), static_cast<size_t>(source.width()));
        last_ = std::move(picture);
        presented.fetch_add(1, std::memory_order_relaxed);
        return nw::PresentResult::Ok;
    }
    bool restore() override { return true; }
    std::atomic<int64_t> presented{0};

private:
    std::vector<uint32_t> last_;
};

struct Pane {
    Pane(int w, int h) : pane(w, h) {}
    BenchPane pane;
    PanePresenter presenter;
    nw::CTimedMutex imageMutex;
    std::unique_ptr<nwtest::FakeDvr> dvr;
    std::unique_ptr<nw::CameraDisplay> d;
    std::thread session;
    clockid_t clock{};
};

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Resident and peak resident memory of the process, in MB.
std::pair<double, double> ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double rss = 0, peak = 0;
    while (status >> key) {
        double kb = 0;
        if (key == "VmRSS:" && status >> kb) rss = kb / 1024.0;
        if (key == "VmHWM:" && status >> kb) peak = kb / 1024.0;
    }
    return {rss, peak};
}

void BM_SixteenPanes(benchmark::State &state) {
    const double seconds = static_cast<double>(state.range(0));
    const nw::PaneRect cell = SixteenPaneCell();
    const std::string jpeg = nwbench::CameraJpeg(704, 480);
    nwtest::DvrProfile profile;
    profile.loginAnswer = 'g';
    profile.stateByte = 0x02;
    nwtest::FakeFrame frame;
    frame.picture.assign(jpeg.begin(), jpeg.end());
    const Bytes message = nwtest::EncodeFrame(frame, nwtest::ContextOf(profile));

    std::vector<std::unique_ptr<Pane>> panes;
    for (int i = 0; i < kPanes; ++i) panes.push_back(std::make_unique<Pane>(cell.width, cell.height));
    nw::DisplayServices services([&](nw::CameraDisplay &d) {
        Pane &p = *panes[static_cast<size_t>(d.displayId)];
        nw::VideoOutputSetup setup;
        setup.presenter = &p.presenter;
        setup.pane = &p.pane;
        return setup;
    });
    nw::SessionEnvironment env;
    env.clientVersion = profile.clientVersion;
    env.frames = &services;

    for (int i = 0; i < kPanes; ++i) {
        Pane &p = *panes[static_cast<size_t>(i)];
        nwtest::Script script = nwtest::HandshakeScript(profile);
        script.call(pacedFrames(message));
        p.dvr = std::make_unique<nwtest::FakeDvr>(script);
        p.d = std::make_unique<nw::CameraDisplay>();
        nw::CameraDisplay &d = *p.d;
        d.displayId = i;
        d.commandMutex = std::make_shared<nw::CTimedMutex>();
        d.paramMutex = std::make_unique<nw::CTimedMutex>();
        d.posMutex = std::make_unique<nw::CTimedMutex>();
        d.imageMutex = &p.imageMutex;
        d.userName = "admin";
        d.password = "secret";
        d.pictureWidth = cell.width;
        d.pictureHeight = cell.height;
        services.createOutput(d);
        p.session = std::thread(
            [&env, &p] { nw::ClientSession(*p.d, env, nwtest::FakeDvr::host(), p.dvr->port(), 0, 0, ""); });
        pthread_getcpuclockid(p.session.native_handle(), &p.clock);
    }

    auto presentedInAll = [&] {
        int64_t n = 0;
        for (auto &p : panes) n += p->presenter.presented.load();
        return n;
    };
    auto sessionCpu = [&] {
        double s = 0;
        for (auto &p : panes) s += nwbench::CpuSeconds(p->clock);
        return s;
    };
    // Past the handshakes and the first frames.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    double cores = 0, processCores = 0, framesPerSecond = 0;
    for (auto _ : state) {
        const auto wall0 = Clock::now();
        const double session0 = sessionCpu(), process0 = ProcessCpuSeconds();
        const int64_t frames0 = presentedInAll();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        cores = (sessionCpu() - session0) / wall;
        processCores = (ProcessCpuSeconds() - process0) / wall;
        framesPerSecond = static_cast<double>(presentedInAll() - frames0) / wall;
    }
    const auto [rss, peak] = ResidentMegabytes();

    for (auto &p : panes) {
        p->d->captureState = 2;
        const nw::SocketHandle s = p->d->socket.load();
        if (s != nw::kNoSocket) ::shutdown(s, SHUT_RDWR);
    }
    for (auto &p : panes) {
        p->session.join();
        services.releaseOutput(*p->d);
        delete p->d->panoSettings;
        p->d->panoSettings = nullptr;
    }

    state.counters["pane_w"] = cell.width;
    state.counters["pane_h"] = cell.height;
    state.counters["frames/s"] = framesPerSecond;
    state.counters["cores"] = cores;
    state.counters["process_cores"] = processCores;
    state.counters["rss_MB"] = rss;
    state.counters["peak_MB"] = peak;
    state.counters["cores_to_goal"] = cores / 1.0;
    state.counters["memory_to_goal"] = peak / 256.0;
}

BENCHMARK(BM_SixteenPanes)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) { return nwbench::RunWithDiagnosticsMuted(argc, argv); }
