// dvr-probe --host H --port P --camera N --user U --password W [--frames K]
//           [--client-version X.Y.Z] [--snapshot FILE] [--frames-out DIR]
//           [--command "LETTER ARG"]...
//
// Runs one display session against a DVR without any window: the whole
// handshake, then K frames (default 10) through the frame loop, then 'x' and
// the close. Prints one line per handshake datum and one per frame. Exits 0
// after a normal end, otherwise with the session result (its low byte) after
// a "result" line. With --audio it runs one audio session instead
// (audio_probe.cpp), with --pos one POS search (pos_probe.cpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio_probe.h"
#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/pano_settings.h"
#include "connection/session_interfaces.h"
#include "connection/version_number.h"
#include "display/rtjpeg_context.h"
#include "export_probe.h"
#include "live_probe.h"
#include "lookup_probe.h"
#include "play_probe.h"
#include "pos_probe.h"
#include "record_probe.h"

namespace {

using namespace nw;

std::string Version(uint32_t v) { return VersionText(v) + " (" + std::to_string(v) + ")"; }

class ProbeWindow : public SessionWindow {
public:
    explicit ProbeWindow(uint32_t clientVersion) : clientVersion_(clientVersion) {}

    // Prints the handshake data once, at the first call with on false; printed_ shuts out later
    // calls. The fields of d must be filled in by then.
    void ShowConnecting(CameraDisplay &d, bool on) override {
        if (on || printed_) return;
        printed_ = true;
        std::printf("server version %s\n", Version(d.serverVersion).c_str());
        std::printf("server type %d\n", d.serverType);
        std::printf("client version %s\n", Version(clientVersion_).c_str());
        std::printf("audio sources %d\n", d.numAudioSources);
        std::printf("server time %d.%06d\n", d.serverTime.seconds, d.serverTime.microseconds);
        std::printf("server zone %d\n", d.serverMinutesWest);
        std::printf("login state %d\n", d.loginState);
        std::printf("rights cameras %08x sound %08x flags %08x\n", static_cast<unsigned>(d.cameraMask),
                    static_cast<unsigned>(d.soundMask), static_cast<unsigned>(d.accessFlags));
        std::printf("cameras %d\n", d.numCams);
        for (int i = 0; i < d.numCams; ++i)
            if (d.cameraNames[i][0] != 0) std::printf("camera %d \"%s\"\n", i, d.cameraNames[i].data());
        int schedules = 0;
        for (int i = 0; i < d.numCams; ++i) schedules += d.scheduleCounts[i];
        std::printf("schedules %d\n", schedules);
        std::printf("users %d\n", d.userCount);
        std::printf("logins %d\n", d.loginCount);
        // The divisors shrink a 640x480 picture: 2 and 2 print as 320x240. A zero divisor prints 0
        // instead of being divided by.
        std::printf("picture format %02x %dx%d\n", d.vqual, d.hDivisor ? 640 / d.hDivisor : 0,
                    d.vDivisor ? 480 / d.vDivisor : 0);
        std::printf("channel %d\n", d.cameraByte);
        std::printf("alarms %d\n", d.alarmCount);
        std::printf("client id %d\n", d.client_id);
        std::printf("panorama %s\n", d.panoSettings != nullptr ? "yes" : "no");
        // Output to a pipe or file is held in a buffer; flushing lets a reader see the handshake
        // while the session still runs.
        std::fflush(stdout);
    }
    void MessageBox(const std::string &text, const std::string &caption, MessageIcon) override {
        std::printf("message \"%s\" \"%s\"\n", caption.c_str(), text.c_str());
    }

private:
    uint32_t clientVersion_;
    bool printed_ = false;
};

class ProbeFrames : public FrameSink {
public:
    explicit ProbeFrames(int wanted) : wanted_(wanted) {}

    void frameReceived(CameraDisplay &d, const ReceivedFrame &f) override {
        ++count_;
        std::printf(
            "frame %d size %d time %d.%06d capture %d.%06d channel %d options %08x files %08x sched %08x\n",
            count_, f.size, f.serverTime.seconds, f.serverTime.microseconds, f.captureTime.seconds,
            f.captureTime.microseconds, f.channel, f.options, f.optionFiles, f.optionSched);
        std::fflush(stdout);
        // Enough frames: the loop ends without asking for another and says goodbye.
        if (count_ >= wanted_) d.captureState = 0;
    }
    // Frees the picture data of the next slot without decoding it, as the probe has no window to
    // show it in. A null slot leaves nothing to free.
    void showNextFrame(CameraDisplay &d) override {
        FrameSlot *slot = TakeNextFrame(d);
        if (slot != nullptr) slot->data.reset();
    }

private:
    int wanted_;
    int count_ = 0;
};

int Usage() {
    std::fprintf(
        stderr,
        "usage: dvr-probe --host H --port P --camera N --user U --password W [--frames K] "
        "[--client-version X.Y.Z] [--record] [live options]\n"
        "       dvr-probe --play FOLDER [--speed S] [--step] [--camera N] [--frames K] [--frames-out DIR]\n"
        "       dvr-probe --play FOLDER --export FILE.avi [--codec NAME] [--captions] [--camera N]\n"
        "       dvr-probe --check-watermark MOVIE\n"
        "       dvr-probe --host H --port P --audio listen|talk --source S --codec C --seconds N --user U "
        "--password W [--client-id ID] [--audio-in FILE] [--audio-out FILE]\n"
        "       dvr-probe --pos --host H --port P --user U --password W --search TEXT [--from TIME --to "
        "TIME] "
        "[--price-min X --price-max Y]\n"
        "       dvr-probe --lookup NAME [--lookup-port P]\n%s",
        nwprobe::LiveOptionsUsage().c_str());
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    // The first mode that matches takes the whole command line. Export is asked about before play
    // because its command line holds --play as well; what falls through all six is a display
    // session.
    if (nwprobe::WantsAudio(argc, argv)) return nwprobe::RunAudioProbe(argc, argv);
    if (nwprobe::WantsWatermarkCheck(argc, argv)) return nwprobe::RunWatermarkCheck(argc, argv);
    if (nwprobe::WantsExport(argc, argv)) return nwprobe::RunExportProbe(argc, argv);
    if (nwprobe::WantsPlay(argc, argv)) return nwprobe::RunPlayProbe(argc, argv);
    if (nwprobe::WantsPos(argc, argv)) return nwprobe::RunPosProbe(argc, argv);
    if (nwprobe::WantsLookup(argc, argv)) return nwprobe::RunLookupProbe(argc, argv);
    bool record = false;
    std::string host, user, password;
    int port = -1, camera = -1, frames = 10;
    uint32_t clientVersion = kDefaultClientVersion;
    nwprobe::LiveOptions live;
    for (int i = 1; i < argc; ++i) {
        // Made anew for each argument, because TakeLiveOption returns true for an option of its
        // own even when the value is missing or bad, and only a non-empty error tells the two
        // apart.
        std::string error;
        if (nwprobe::TakeLiveOption(argc, argv, i, live, error)) {
            if (error.empty()) continue;
            std::fprintf(stderr, "%s\n", error.c_str());
            return Usage();
        }
        // --record has no value, so it is tried before the test below that demands another
        // argument; otherwise it would fail as the last one.
        if (nwprobe::TakeRecordOption(argv, i, record)) continue;
        std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string v = argv[++i];
        if (a == "--host")
            host = v;
        else if (a == "--port")
            port = std::atoi(v.c_str());
        else if (a == "--camera")
            camera = std::atoi(v.c_str());
        else if (a == "--user")
            user = v;
        else if (a == "--password")
            password = v;
        else if (a == "--frames")
            frames = std::atoi(v.c_str());
        else if (a == "--client-version") {
            if (!ParseVersion(v, clientVersion)) return Usage();
        } else {
            return Usage();
        }
    }
    // The -1 defaults make port and camera required. Camera stops at 255 because it is narrowed to
    // one byte for cameraByte below, where 256 would become 0.
    if (host.empty() || port <= 0 || port > 65535 || camera < 0 || camera > 255 || frames < 1) return Usage();

    auto d = std::make_unique<CameraDisplay>();
    // For the alarm commands a and b RunProbeCommand takes paramMutex and then commandMutex, so
    // both are made before the session starts.
    d->commandMutex = std::make_shared<CTimedMutex>();
    d->paramMutex = std::make_unique<CTimedMutex>();
    d->posMutex = std::make_unique<CTimedMutex>();
    d->userName = user;
    d->password = password;
    d->cameraByte = static_cast<uint8_t>(camera);
    d->channel = camera;

    // env keeps plain pointers to the window and the frame sink, so these are locals of main that
    // live past the session call.
    ProbeWindow window(clientVersion);
    ProbeFrames sink(frames);
    SessionEnvironment env;
    env.clientVersion = clientVersion;
    env.window = &window;
    env.frames = &sink;
    nwprobe::LiveProbe probe(live, sink, clientVersion);
    nwprobe::RecordProbe recording(clientVersion);
    if (record) probe.setHooks(recording.hooks());
    // With live options in use the probe's own frame sink takes the place of sink, which the probe
    // was given when it was made. A failed attach ends the program before the session is started.
    if (probe.active()) {
        if (!probe.attach(*d)) return 2;
        env.frames = &probe.frames();
    }
    // begin and end enclose the session call, and end runs whatever the session result was.
    if (record) recording.begin(*d);
    const int result = ClientSession(*d, env, host, port, camera, 0, "");
    std::printf("result %d\n", result);
    if (record) recording.end(*d);
    // finish still gets d, so what d holds through plain pointers is released only after it.
    const int liveResult = probe.active() ? probe.finish(*d) : 0;
    // delete accepts the null left when there are no panorama settings. This pointer and the
    // decoder context are both cleared after their release, so that d does not reach its
    // destructor with the addresses of freed memory.
    delete d->panoSettings;
    d->panoSettings = nullptr;
    nw::RTjpegClose(d->rtjpegContext);
    d->rtjpegContext = nullptr;
    // A session failure outweighs the live result, which counts only after a normal end. Only the
    // low byte fits an exit status: -3 becomes 253.
    if (result != kSessionNormalEnd) return result & 0xFF;
    return liveResult;
}
