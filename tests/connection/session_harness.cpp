/*
 * Builds displays and session environments for the tests and drives one ClientSession call at a
 * time against a FakeDvr. A run serves a copy of the caller's script, gathers diagnostic text
 * while the session blocks the calling thread, then waits for the fake before taking the log of
 * its first connection. The environment holds plain pointers to the harness's own clock, frame
 * sink and window, so the harness must outlive every session that uses them.
 */
#include "session_harness.h"

#include <cstring>
#include <mutex>

#include "connection/diagnostics.h"
#include "connection/pano_settings.h"

namespace nwtest {

nw::Timeval FakeClock::now() {
    // The step is added before the reading: with stepPerCall 5 the first call already returns the
    // start time plus 5 microseconds.
    micros += stepPerCall;
    return {static_cast<int32_t>(micros / 1000000), static_cast<int32_t>(micros % 1000000)};
}

int64_t FakeClock::monotonicMicros() {
    micros += stepPerCall;
    return micros;
}

void FakeClock::sleepMs(int ms) {
    if (ms <= 0) return;
    micros += static_cast<int64_t>(ms) * 1000;
    slept += ms;
}

void RecordingFrameSink::showNextFrame(nw::CameraDisplay &d) {
    if (refuse) return;
    // Kept from before the take, so the size is looked up for the slot taken even if TakeNextFrame
    // moves readIndex.
    const int index = d.readIndex;
    nw::FrameSlot *slot = nw::TakeNextFrame(d);
    if (slot == nullptr) return;
    ShownFrame f;
    f.size = d.frameSizes[index];
    f.capture = slot->frameCapture;
    f.blobCount = slot->blobCount;
    // The bytes are copied for the test first, because the slot's buffer is moved into the display
    // below.
    if (slot->data != nullptr) f.data.assign(slot->data.get(), slot->data.get() + f.size);
    shown.push_back(std::move(f));
    d.currentImage = std::move(slot->data);
    d.currentImageSize = d.frameSizes[index];
}

void RecordingFrameSink::resetViewRegion(nw::CameraDisplay &, int width, int height) {
    regionResets.emplace_back(width, height);
}

void DisplayDeleter::operator()(nw::CameraDisplay *d) const {
    ReleaseSessionParts(*d);
    delete d;
}

DisplayPtr MakeDisplay(const std::string &user, const std::string &password) {
    DisplayPtr d(new nw::CameraDisplay());
    d->commandMutex = std::make_shared<nw::CTimedMutex>();
    d->paramMutex = std::make_unique<nw::CTimedMutex>();
    d->posMutex = std::make_unique<nw::CTimedMutex>();
    d->userName = user;
    d->password = password;
    d->zoom = 114.0;
    d->phi = 90.0;
    d->theta = 12.5;
    d->rot = 0.0;
    return d;
}

void ReleaseSessionParts(nw::CameraDisplay &d) {
    delete d.panoSettings;
    // Clearing the pointer lets a test call this itself and DisplayDeleter call it again without a
    // double delete.
    d.panoSettings = nullptr;
}

SessionHarness::SessionHarness() = default;

nw::SessionEnvironment SessionHarness::environment() {
    nw::SessionEnvironment env;
    env.clientMinutesWest = clientMinutesWest;
    env.panoFile = panoFile;
    env.window = windowOverride != nullptr ? windowOverride : &window;
    env.frames = &frames;
    env.sound = sound;
    env.clock = &clock;
    env.logs = logs;
    env.stopper = stopper;
    env.handshakeReceiveLimitMs = handshakeReceiveLimitMs;
    return env;
}

SessionRun SessionHarness::run(nw::CameraDisplay &d, const Script &script, uint32_t clientVersion,
                               int camera) {
    Script full = script;
    if (closeAtEnd) full.closeConnection();
    FakeDvr dvr(full);
    nw::SessionEnvironment env = environment();
    env.clientVersion = clientVersion;
    notes.clear();
    std::mutex notesMutex;
    auto old = nw::SetDiagnosticSink([&](const std::string &text) {
        std::lock_guard<std::mutex> lock(notesMutex);
        notes.push_back(text);
    });
    SessionRun r;
    r.result = nw::ClientSession(d, env, FakeDvr::host(), dvr.port(), camera, 0, "");
    // The sink refers to notesMutex on this stack frame, so it has to be replaced before run
    // returns.
    nw::SetDiagnosticSink(old);
    dvr.waitFinished(0, 10000);
    r.log = dvr.log(0);
    return r;
}

int32_t Int32Of(const Bytes &b, size_t at) {
    // A segment that is too short reads as 0, the same as a recorded zero.
    if (b.size() < at + 4) return 0;
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                static_cast<uint32_t>(b[at + 3]) << 24);
}

double DoubleOf(const Bytes &b, size_t at) {
    uint64_t u = 0;
    if (b.size() < at + 8) return 0.0;
    // Goes from the last byte down, so bytes 00 00 00 00 00 00 F0 3F become 0x3FF0000000000000,
    // which is 1.0.
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[at + i];
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

}  // namespace nwtest
