// Receive throughput of a display's session over loopback: the fake DVR
// streams frames of 20 KB, 200 KB and 2 MB, each acknowledged by the client
// with 'c', with decoding left out (the frame sink only takes the frame from
// the ring). The baseline is a plain loop that receives the same bytes and
// acknowledges them the same way, so the difference is what the session's
// frame handling costs.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/pano_settings.h"
#include "connection/session_interfaces.h"
#include "connection/socket_helpers.h"
#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/fake_dvr.h"

namespace {

using nwtest::Bytes;

Bytes framePicture(size_t size) {
    Bytes p(size);
    for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(i * 131 + 7);
    p[0] = 0xFF;
    p[1] = 0xD8;
    return p;
}

// The server side: the frame message again and again, each after the
// client's acknowledgement, until the client goes.
nwtest::Script::StepFunction streamFrames(Bytes message) {
    return [message = std::move(message)](nwtest::Peer &peer) {
        Bytes ack;
        while (!peer.stopping()) {
            if (!peer.send(message)) break;
            if (!peer.receive("ack", 1, ack, 5000)) break;
        }
        return true;
    };
}

// Counts the frames it takes; the benchmark thread spins on the count, so
// no thread wake-up is measured along with the session.
class CountingSink : public nw::FrameSink {
public:
    void showNextFrame(nw::CameraDisplay &d) override {
        const int index = d.readIndex;
        nw::FrameSlot *slot = nw::TakeNextFrame(d);
        if (!slot) return;
        d.currentImage = std::move(slot->data);
        d.currentImageSize = d.frameSizes[index];
        shown.fetch_add(1, std::memory_order_release);
    }
    void waitFor(int64_t n) const {
        while (shown.load(std::memory_order_acquire) < n) {
        }
    }
    std::atomic<int64_t> shown{0};
};

void BM_SessionReceive(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    nwtest::DvrProfile profile;
    profile.loginAnswer = 'g';
    profile.stateByte = 0x02;
    nwtest::FakeFrame f;
    f.picture = framePicture(size);
    const Bytes message = nwtest::EncodeFrame(f, nwtest::ContextOf(profile));
    nwtest::Script script = nwtest::HandshakeScript(profile);
    script.call(streamFrames(message));
    nwtest::FakeDvr dvr(script);

    auto d = std::make_unique<nw::CameraDisplay>();
    d->commandMutex = std::make_shared<nw::CTimedMutex>();
    d->paramMutex = std::make_unique<nw::CTimedMutex>();
    d->posMutex = std::make_unique<nw::CTimedMutex>();
    d->userName = "admin";
    d->password = "secret";
    CountingSink sink;
    nw::SessionEnvironment env;
    env.clientVersion = profile.clientVersion;
    env.frames = &sink;
    std::thread session([&] { nw::ClientSession(*d, env, nwtest::FakeDvr::host(), dvr.port(), 0, 0, ""); });

    int64_t frames = 0;
    sink.waitFor(1);  // past the handshake
    frames = 1;
    for (auto _ : state) {
        ++frames;
        sink.waitFor(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    d->captureState = 2;
    const nw::SocketHandle s = d->socket.load();
    if (s != nw::kNoSocket) ::shutdown(s, SHUT_RDWR);
    session.join();
    delete d->panoSettings;
    d->panoSettings = nullptr;
}

void BM_PlainReceiveLoop(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    nwtest::DvrProfile profile;
    nwtest::FakeFrame f;
    f.picture = framePicture(size);
    const Bytes message = nwtest::EncodeFrame(f, nwtest::ContextOf(profile));
    nwtest::Script script;
    script.call(streamFrames(message));
    nwtest::FakeDvr dvr(script);

    const nw::SocketHandle s =
        nw::ConnectWithTimeout(nw::ResolveHost(nwtest::FakeDvr::host()), htons(dvr.port()), 5000);
    Bytes buffer(message.size());
    const uint8_t ack = 'c';
    for (auto _ : state) {
        if (nw::ReceiveExactly(s, buffer.data(), static_cast<int>(buffer.size())) !=
                static_cast<int>(buffer.size()) ||
            nw::SendAll(s, &ack, 1) != 1) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ::shutdown(s, SHUT_RDWR);
    ::close(s);
}

BENCHMARK(BM_SessionReceive)->Arg(20 * 1024)->Arg(200 * 1024)->Arg(2 * 1024 * 1024)->UseRealTime();
BENCHMARK(BM_PlainReceiveLoop)->Arg(20 * 1024)->Arg(200 * 1024)->Arg(2 * 1024 * 1024)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
