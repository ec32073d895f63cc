/*
 * Plays one camera's recordings through the local player, with a host object that steers the
 * display and counts what is shown. The key events give the recordings and the start time, the
 * display gets a video output without a window, and then the player runs in one blocking call. The
 * host ends that call by changing the display's capture state, and its frame count decides the
 * exit code.
 */
#include "play_probe.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "connection/camera_display.h"
#include "connection/time_values.h"
#include "display/display_services.h"
#include "display/memory_presenter.h"
#include "display/rtjpeg_context.h"
#include "frame_files.h"
#include "live_options.h"
#include "probe_pane.h"
#include "recordings/local_playback.h"
#include "recordings/time_arith.h"

namespace nwprobe {

namespace {

// The player's only view of the user: it sets speed and steps through the message pump, and asks
// for the end through captureState. Everything runs inside PlayLocalSession, so the counters need
// no lock.
class PlayHost : public nw::LocalPlaybackHost {
public:
    PlayHost(int speed, bool step, int maxFrames) : speed_(speed), step_(step), maxFrames_(maxFrames) {}
    bool pumpMessages(nw::CameraDisplay &d) override {
        // The user's speed, set once the pane plays.
        if (!speedSet_) {
            // Set once only, so later turns leave the display's speed fields alone.
            speedSet_ = true;
            d.playSpeed = speed_;
            d.localSpeed = speed_;
        }
        // Stepping: after the first frame, one step per turn.
        if (step_ && shown_ > 0) d.playMode = speed_ > 0 ? nw::kStepForward : nw::kStepBackward;
        return true;
    }
    void frameShown(nw::CameraDisplay &d, const nw::Timeval &t, int size) override {
        ++shown_;
        std::printf("frame %d time %d.%06d size %d\n", shown_, t.seconds, t.microseconds, size);
        std::fflush(stdout);
        // A limit of 0 means no limit. With a limit of 3, the third frame sets the same state that
        // the end of playback sets.
        if (maxFrames_ > 0 && shown_ >= maxFrames_) d.captureState = 2;
    }
    void showError(nw::CameraDisplay &, const std::string &text, const std::string &caption) override {
        std::printf("message \"%s\" \"%s\"\n", caption.c_str(), text.c_str());
    }
    void playbackEnded(nw::CameraDisplay &d) override { d.captureState = 2; }
    int shown() const { return shown_; }

private:
    int speed_;
    bool step_;
    int maxFrames_;
    bool speedSet_ = false;
    int shown_ = 0;
};

int Usage(const std::string &error) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: dvr-probe --play FOLDER [--speed S] [--step] [--camera N] [--frames K] "
                 "[--frames-out DIR]\n");
    return 2;
}

}  // namespace

bool WantsPlay(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--play") return true;
    return false;
}

int RunPlayProbe(int argc, char **argv) {
    std::string folder;
    int speed = 1, camera = 0, maxFrames = 0;
    bool step = false;
    LiveOptions live;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        // This is tried first because it takes its own value and moves i past it; the error text
        // tells a bad live option from a good one.
        if (TakeLiveOption(argc, argv, i, live, error)) {
            if (!error.empty()) return Usage(error);
            continue;
        }
        const std::string a = argv[i];
        if (a == "--step") {
            step = true;
            continue;
        }
        if (i + 1 >= argc) return Usage(a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--play")
            folder = v;
        else if (a == "--speed")
            speed = std::atoi(v.c_str());
        else if (a == "--camera")
            camera = std::atoi(v.c_str());
        else if (a == "--frames")
            maxFrames = std::atoi(v.c_str());
        else
            return Usage("unknown option " + a);
    }
    // Speed 0 has no direction to play in, and it is also what a speed that is not a number turns
    // into. Snapshots and commands are parsed by the shared option code but refused here, since
    // this run has no use for them.
    if (folder.empty() || speed == 0 || camera < 0 || camera > 15 || maxFrames < 0 ||
        !live.snapshotFile.empty() || !live.commands.empty())
        return Usage("");
    if (!live.framesOutDir.empty() && mkdir(live.framesOutDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::printf("frames folder \"%s\" cannot be made\n", live.framesOutDir.c_str());
        return 2;
    }

    nw::Timeval wall;
    nw::getTimeOfDay(wall);
    // The zone offset is the one in force now, not the one at the time of the recordings.
    const nw::PlaybackSource source =
        nw::PlaybackSource::RecordingSet(folder, nw::ZoneMinutesWestAt(wall.seconds));
    std::vector<nw::RecordedFileEntry> recordings;
    for (const nw::RecordedFileEntry &e : source.LoadKeyEvents(camera))
        if (e.type == nw::kEntryRecording) recordings.push_back(e);
    if (recordings.empty()) {
        std::printf("no recordings of camera %d in \"%s\"\n", camera, folder.c_str());
        return 1;
    }
    std::printf("recordings %zu zone shift %d\n", recordings.size(), source.zoneShiftSeconds);
    // Forward playback starts at the first recording in list order. Backward playback falls back
    // to this time when no recording can be opened.
    nw::Timeval start = recordings.front().start;
    if (speed < 0) {
        // Just before the last frame of the last recording that opens.
        for (auto e = recordings.rbegin(); e != recordings.rend(); ++e) {
            nw::ReaderPtr r = nw::OpenMovie(source.MoviePathOf(camera, e->fileNumber), camera, source);
            if (!r) continue;
            // Takes the time of the last entry less one microsecond: an entry at 100.000000 gives
            // a start of 99.999999. Recordings that do not open are passed over, so the search
            // moves towards older ones.
            nw::AddMicroseconds(start, r->EntryTime(r->EntryCount() - 1), -1);
            break;
        }
    }

    std::unique_ptr<nw::MemoryPresenter> presenter =
        live.framesOutDir.empty() ? std::make_unique<nw::MemoryPresenter>()
                                  : std::make_unique<FrameFilePresenter>(live.framesOutDir);
    ProbePane pane;
    // The setup holds plain pointers to the presenter and the pane, so both must outlive the
    // output; they are declared before the services for that reason.
    nw::DisplayServices services([&](nw::CameraDisplay &) {
        nw::VideoOutputSetup s;
        s.presenter = presenter.get();
        s.pane = &pane;
        return s;
    });
    auto d = std::make_unique<nw::CameraDisplay>();
    nw::CTimedMutex imageMutex;
    // The display borrows this mutex. Locals are destroyed in reverse order, so the mutex goes
    // before the display, and the pointer has to be cleared at the end.
    d->imageMutex = &imageMutex;
    d->pictureWidth = pane.width();
    d->pictureHeight = pane.height();
    d->cameraByte = static_cast<uint8_t>(camera);
    d->channel = camera;
    services.createOutput(*d);

    nw::SystemPlaybackClock clock;
    PlayHost host(speed, step, maxFrames);
    nw::LocalPlayer player(source, clock, host);
    player.PlayLocalSession(*d, "", start);
    std::printf("played %d frames\n", host.shown());
    if (auto *files = dynamic_cast<FrameFilePresenter *>(presenter.get()))
        std::printf("frame pictures %d written, %d failed\n", files->filesWritten(), files->failures());
    // The output is released first, then the decoder context is closed and its pointer cleared so
    // that nothing can reach it afterwards.
    services.releaseOutput(*d);
    nw::RTjpegClose(d->rtjpegContext);
    d->rtjpegContext = nullptr;
    d->imageMutex = nullptr;
    return host.shown() > 0 ? 0 : 1;
}

}  // namespace nwprobe
