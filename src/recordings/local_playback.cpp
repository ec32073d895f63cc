/*
 * Plays local movies in a pane and, on request, exports an interval of them. PlayLocalSession is a
 * loop around one reader: a round handles messages, lets ExportTurn take the round over, waits if
 * paused, and otherwise opens, jumps, steps or reads on and hands the frame to ShowFrame. The
 * user-interface thread steers it through the display's fields and, by way of RequestJump and
 * AbortWait, the pane's command and abort flag. The wanted time must be in localStart before
 * RequestJump is called.
 */
#include "recordings/local_playback.h"

#include <cmath>
#include <cstring>

#include "connection/time_values.h"
#include "display/display_pipeline.h"
#include "recordings/avi_writer.h"
#include "recordings/saved_intervals.h"
#include "recordings/time_arith.h"
#include "recordings/whole_file.h"

namespace nw {

namespace {

constexpr int64_t kPauseSleep = 100000;

bool IsZero(const Timeval &t) { return t.seconds == 0 && t.microseconds == 0; }

// Fractions are cut toward zero, so a speed of 0.5 becomes 0 and counts as paused.
int PaneSpeed(const CameraDisplay &d) { return static_cast<int>(std::trunc(d.playSpeed.load())); }

void SetPaneSpeed(CameraDisplay &d, int speed) {
    d.playSpeed = speed;
    d.localSpeed = speed;
}

}  // namespace

LocalPlayer::LocalPlayer(PlaybackSource source, PlaybackClock &clock, LocalPlaybackHost &host)
    : source_(std::move(source)), clock_(clock), host_(host) {}

LocalPlayer::PaneControl *LocalPlayer::control(const CameraDisplay &d) {
    if (d.displayId < 0 || d.displayId >= kMaxDisplays) return nullptr;
    return &panes_[static_cast<size_t>(d.displayId)];
}

void LocalPlayer::RequestJump(const CameraDisplay &d) {
    if (PaneControl *c = control(d)) {
        // The release store pairs with the acquire load in the session loop, making the start time
        // written beforehand visible there. The abort comes second, so a wait it cuts short finds
        // the command already set.
        c->command.store(kPlayJump, std::memory_order_release);
        c->abort = true;
    }
}

void LocalPlayer::AbortWait(const CameraDisplay &d) {
    if (PaneControl *c = control(d)) c->abort = true;
}

int LocalPlayer::channelOf(const CameraDisplay &d) const { return source_.cdMode ? d.cameraByte : 0; }

void LocalPlayer::ShowFrame(CameraDisplay &d, const MovieReader &r, PlaybackFrame &frame) {
    FrameSlot *slot = BeginFrameWrite(d);
    if (!slot) {
        // The pipeline always empties the ring; a full one is dropped.
        DropBufferedFrames(d);
        slot = BeginFrameWrite(d);
        if (!slot) return;
    }
    const int size = static_cast<int>(frame.image.size());
    slot->data.reset(new uint8_t[frame.image.size()]);
    std::memcpy(slot->data.get(), frame.image.data(), frame.image.size());
    slot->decoded = nullptr;
    slot->width = slot->height = 0;
    slot->frameCapture = r.current;
    slot->blobCount = 0;  // local playback draws no motion boxes
    // The old second is kept because the next line overwrites it; the host hears of the clock when
    // the second changes, not for each frame.
    const int32_t previousSecond = d.frameTime.seconds;
    d.frameTime = d.serverTime = d.captureTime = r.current;
    d.serverVersion = static_cast<uint32_t>(r.version);
    d.codec = FrameFormForVersion(r.version) == FrameForm::RTjpeg ? 1 : 0;
    CommitFrameWrite(d, size, r.current);
    if (previousSecond != r.current.seconds) host_.clockChanged(d);
    showNextFrame(d);
    host_.frameShown(d, r.current, size);
}

// True means the export used this round and the session loop starts over without playing. A
// saveState above zero starts a run or keeps it going; zero or less during a run cancels it.
bool LocalPlayer::ExportTurn(CameraDisplay &d, ExportRun &run, ReaderPtr &playReader, PlaybackFrame &frame,
                             const Timeval &now) {
    const int state = d.saveState.load();
    if (!run.active) {
        if (state <= 0) return false;
        Timeval from, to;
        if (!host_.exportInterval(d, from, to) || !TimeIsBefore(from, to)) {
            std::fprintf(stderr, "ERROR: no interval to export\n");
            d.saveState = 0;
            return false;
        }
        // Playback gives up its reader here; after the export the session has none and, unless a
        // jump is waiting, stops the pane.
        playReader.reset();
        int seconds = 0;
        const int frames = MeasureInterval(source_, channelOf(d), from, to, seconds);
        d.aviFramesDone = 0;
        d.aviFramesTotal = frames;
        run.active = true;
        run.readEnded = false;
        run.from = from;
        run.to = to;
        if (!d.aviWriter.load()) host_.exportStarted(d, frames, seconds);
        return true;
    }
    AviWriter *const writer = d.aviWriter.load();
    if (state > 0 && !writer) {
        // The export dialog has not attached its writer yet.
        clock_.SleepMicroseconds(kPauseSleep);
        return true;
    }
    if (state > 0 && !run.readEnded) {
        // One frame is read and shown per turn, so messages and a cancel are handled between
        // frames. Null means the interval has been read to its end.
        run.reader = SaveIntervalStep(std::move(run.reader), source_, run.from, run.to, channelOf(d), frame,
                                      true, now);
        if (run.reader) {
            ShowFrame(d, *run.reader, frame);
            d.aviFramesDone.fetch_add(1);
        } else {
            run.readEnded = true;
        }
        return true;
    }
    if (state == 2) return true;
    // The reading has ended or the export was cancelled: the writer is
    // taken out of the pane here, so it is finished exactly once.
    AviWriter *const done = d.aviWriter.exchange(nullptr);
    run.reader.reset();
    run.active = false;
    d.saveState = 0;
    d.aviFramesDone = 0;
    d.aviFramesTotal = 0;
    std::string name;
    bool finished = false;
    if (done) {
        // The path is copied while the writer still exists, since the messages below need it after
        // FreeAviWriter.
        name = done->path();
        finished = done->Finish();
        FreeAviWriter(done);
    }
    host_.exportEnded(d);
    if (done) {
        if (finished)
            host_.showMessage(d, "Finished saving " + name, kSaveCompleteCaption);
        else
            host_.showError(d, "Could not write " + name, kMovieOpenErrorCaption);
    }
    return true;
}

int LocalPlayer::PlayLocalSession(CameraDisplay &d, const std::string &clipName, Timeval start) {
    PaneControl *pc = control(d);
    if (!pc) return 0;
    d.localFile = 1;
    d.connected = 1;
    d.mode = 2;
    d.readIndex = d.writeIndex = d.frameCount = 0;
    d.localRecordings = 1;
    d.localStart = start;
    SetPaneSpeed(d, 1);
    pc->command = kPlayOpen;
    pc->abort = false;
    if (source_.cdMode) {
        d.serverMinutesWest = ReadMinutesWest(source_.movieStem);
    } else {
        Timeval now;
        ZonePair zone;
        getTimeOfDay(now, &zone);
        d.serverMinutesWest = zone.minutesWest;
    }

    ReaderPtr reader;
    const bool clip = !clipName.empty();
    if (clip) {
        if (IsSafeFileNamePart(clipName)) {
            reader = OpenMovie("saved0/" + clipName, 0, PlaybackSource::Local());
            if (reader) {
                reader->savedClip = true;
                reader->reference = clock_.Now();
                reader->speed = 1.0f;
            }
        } else {
            std::fprintf(stderr, "ERROR: refused clip name %s\n", clipName.c_str());
        }
    }
    int lastSpeed = 1;
    // The requested time as this thread last took it: the user-interface
    // thread changes the display's copy before it asks for a jump.
    Timeval requested = start;
    PlaybackFrame frame;
    ExportRun exportRun;
    while (d.captureState.load() == 1) {
        const Timeval now = clock_.Now();
        if (!host_.pumpMessages(d)) break;
        if (ExportTurn(d, exportRun, reader, frame, now)) continue;
        const int command = pc->command.load(std::memory_order_acquire);
        const int speed = PaneSpeed(d);
        const int step = d.playMode.load();
        // A waiting jump overrides a pause, so its frame is shown even at speed 0, and the next
        // round pauses again. Without a clip, a zero start time keeps the session idle until a
        // jump supplies one.
        const bool paused = ((step == kStepPause || speed == 0) && command != kPlayJump) ||
                            (IsZero(requested) && !clip && command != kPlayJump);
        if (paused) {
            clock_.SleepMicroseconds(kPauseSleep);
            if (reader) {
                // While paused, the media time stays at the current frame and the wall time
                // follows the clock, so the pause is not counted as playing time. A frame at 1000
                // held until 5060 leaves the pair 1000 and 5060.
                if (!IsZero(reader->current)) reader->start = reader->current;
                reader->reference = clock_.Now();
                d.playClockMedia = reader->start;
                d.playClockWall = reader->reference;
            }
            continue;
        }
        if (command == kPlayOpen) {
            // A clip already has its reader here; otherwise the movie is looked up by time. If
            // that fails, captureState 2 and the break end the session.
            if (!reader) reader = JumpToTime(nullptr, source_, channelOf(d), requested, now, 1.0f);
            host_.movieOpened(d);
            pc->command = kPlayNone;
            if (!reader) {
                host_.showError(d, kMovieOpenError, kMovieOpenErrorCaption);
                d.captureState = 2;
                break;
            }
        }
        if (reader && speed != lastSpeed) SetPlaybackSpeed(*reader, now, static_cast<float>(speed));
        lastSpeed = speed;
        bool readSomething = true;
        if (command == kPlayJump) {
            pc->command = kPlayNone;
            // The flag that cut the old wait short is cleared before the read below, which is
            // given the same flag and could otherwise be cut short too.
            pc->abort = false;
            requested = d.localStart;
            reader = JumpToTime(std::move(reader), source_, channelOf(d), requested, now, 1.0f);
            // The reader plays at 1.0 until the pane's speed next changes.
            lastSpeed = 1;
            reader = NextPlaybackFrame(std::move(reader), frame, now, true, {clock_, pc->abort});
        } else if (!reader) {
            readSomething = false;
        } else if (step == kStepBackward) {
            reader = StepBackward(std::move(reader), frame, now);
        } else if (step == kStepForward || step == kStepForwardAlt) {
            reader = StepForward(std::move(reader), frame, now);
        } else {
            reader = NextPlaybackFrame(std::move(reader), frame, now, !clip, {clock_, pc->abort});
        }
        if (reader) {
            d.playClockMedia = reader->start;
            d.playClockWall = reader->reference;
            ShowFrame(d, *reader, frame);
        } else {
            // Speed 0 makes the next round pause instead of trying again without a reader. The
            // host is told of an end when a read came back empty, not when there was no reader to
            // begin with.
            SetPaneSpeed(d, 0);
            if (readSomething) host_.playbackEnded(d);
        }
        // A step request is good for one round: the pane goes back to pause after its frame.
        if (step > kStepPause) d.playMode = kStepPause;
    }
    reader.reset();
    exportRun.reader.reset();
    // An export cut off by the end of the session ends with it.
    if (AviWriter *writer = d.aviWriter.exchange(nullptr)) {
        writer->Finish();
        FreeAviWriter(writer);
        d.saveState = 0;
        host_.exportEnded(d);
    }
    d.localRecordings = 0;
    return 0;
}

}  // namespace nw
