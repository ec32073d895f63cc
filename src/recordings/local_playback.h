// The session body of a pane that shows recorded video instead of a live
// stream: local recordings, a recording set in a folder, or a saved clip. It
// runs on the pane's own thread, reads frames with a movie reader by the
// pane's play speed, step mode and requested time, puts each into the pane's
// frame ring and hands it to the display pipeline like a live frame.
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "connection/camera_display.h"
#include "connection/display_lifecycle.h"
#include "recordings/movie_reader.h"

namespace nw {

// Step modes of a local pane (its playMode).
constexpr int kStepPause = 1;
constexpr int kStepForward = 2;
constexpr int kStepBackward = 3;
constexpr int kStepForwardAlt = 4;

// Play commands.
constexpr int kPlayNone = 0;
constexpr int kPlayOpen = 1;
constexpr int kPlayJump = 2;

constexpr char kMovieOpenError[] = "Could not open movie file";
constexpr char kMovieOpenErrorCaption[] = "ERROR";

// What the loop needs of the pane's window and the main window. The GUI
// implements it by posting to its own thread; tests and tools use their own.
class LocalPlaybackHost {
public:
    virtual ~LocalPlaybackHost() = default;
    // Handles the window messages waiting for the pane; false when one of
    // them ends the session.
    virtual bool pumpMessages(CameraDisplay &) { return true; }
    // A movie was opened: reset the pane's view and tiles for the picture,
    // refresh the pane and, for the selected pane, the main window's controls.
    virtual void movieOpened(CameraDisplay &) {}
    // The second of the frame time changed: redraw the main window's clock.
    virtual void clockChanged(CameraDisplay &) {}
    // A message box with the warning icon.
    virtual void showError(CameraDisplay &, const std::string &, const std::string &) {}
    // A frame went through the pipeline.
    virtual void frameShown(CameraDisplay &, const Timeval &, int) {}
    // Reading ended (the end of the recordings or a damaged movie); the pane pauses.
    virtual void playbackEnded(CameraDisplay &) {}

    // The AVI export of a local pane (its save state above 0). The interval
    // chosen in the main window; false when none is chosen.
    virtual bool exportInterval(CameraDisplay &, Timeval & /*from*/, Timeval & /*to*/) { return false; }
    // The export begins: the main window's export dialog is shown for the
    // pane; it attaches the AVI writer (or cancels with a save state below 0).
    virtual void exportStarted(CameraDisplay &, int /*frames*/, int /*seconds*/) {}
    // The export has ended and its writer, if it had one, is finished.
    virtual void exportEnded(CameraDisplay &) {}
    // A message box without an icon.
    virtual void showMessage(CameraDisplay &, const std::string &, const std::string &) {}
};

constexpr char kSaveCompleteCaption[] = "Save Complete!";

class LocalPlayer : public LocalPlayback {
public:
    LocalPlayer(PlaybackSource source, PlaybackClock &clock, LocalPlaybackHost &host);

    // Runs while the display's capture state is 1. clipName: a saved clip of
    // saved0 (empty for none); start: the requested time. Returns 0.
    int PlayLocalSession(CameraDisplay &display, const std::string &clipName, Timeval start) override;

    // From the user-interface thread: play from the display's requested time
    // (its localStart, set before this call); a running wait ends at once.
    void RequestJump(const CameraDisplay &display);
    // Ends the wait of the display's loop at once.
    void AbortWait(const CameraDisplay &display);

    const PlaybackSource &source() const { return source_; }

private:
    struct PaneControl {
        std::atomic<int> command{kPlayNone};
        std::atomic<bool> abort{false};
    };
    PaneControl *control(const CameraDisplay &d);
    int channelOf(const CameraDisplay &d) const;
    // Puts the frame into the ring and through the pipeline.
    void ShowFrame(CameraDisplay &d, const MovieReader &r, PlaybackFrame &frame);

    // A running export of the pane's interval.
    struct ExportRun {
        bool active = false;
        bool readEnded = false;
        Timeval from, to;
        ReaderPtr reader;
    };
    // One turn of an export; false when the turn is not the export's.
    bool ExportTurn(CameraDisplay &d, ExportRun &run, ReaderPtr &playReader, PlaybackFrame &frame,
                    const Timeval &now);

    PlaybackSource source_;
    PlaybackClock &clock_;
    LocalPlaybackHost &host_;
    std::array<PaneControl, kMaxDisplays> panes_;
};

}  // namespace nw
