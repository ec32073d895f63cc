// Frames per second and bytes per second of one display session receiving
// frames from the fake DVR over loopback, with decoding left out: the cost
// of the session itself (the frame message, the picture in 1024-byte pieces,
// the ring, the 'c' round trip).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/pano_settings.h"
#include "connection/session_interfaces.h"
#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/fake_dvr.h"

namespace {

class DiscardingSink : public nw::FrameSink {
public:
    void showNextFrame(nw::CameraDisplay &d) override {
        nw::FrameSlot *slot = nw::TakeNextFrame(d);
        if (slot != nullptr) d.currentImage = std::move(slot->data);
    }
};

void BM_SessionFrames(benchmark::State &state) {
    const size_t pictureBytes = static_cast<size_t>(state.range(0));
    const int frames = static_cast<int>(std::max<size_t>(20, (40u << 20) / pictureBytes));
    nwtest::DvrProfile p;
    p.loginLetter = 'g';
    p.stateByte = 0x02;  // no camera position numbers
    nwtest::Script script = nwtest::HandshakeScript(p);
    nwtest::FakeFrame f;
    f.picture = nwtest::Bytes(pictureBytes, 0x5A);
    const nwtest::Bytes message = nwtest::EncodeFrame(f, nwtest::ContextOf(p));
    for (int i = 0; i < frames; ++i) {
        script.send(message);
        script.expectBytes("ack", nwtest::Bytes{'c'});
    }
    script.closeConnection();

    for (auto _ : state) {
        state.PauseTiming();
        nwtest::FakeDvr dvr(script);
        auto d = std::make_unique<nw::CameraDisplay>();
        d->commandMutex = std::make_shared<nw::CTimedMutex>();
        d->posMutex = std::make_unique<nw::CTimedMutex>();
        d->userName = "admin";
        DiscardingSink sink;
        nw::SessionEnvironment env;
        env.clientVersion = p.clientVersion;
        env.frames = &sink;
        state.ResumeTiming();
        int result = nw::ClientSession(*d, env, nwtest::FakeDvr::host(), dvr.port(), 0, 0, "");
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        delete d->panoSettings;
        d->panoSettings = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * frames * static_cast<int64_t>(message.size()));
}

BENCHMARK(BM_SessionFrames)->Arg(20 << 10)->Arg(200 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
