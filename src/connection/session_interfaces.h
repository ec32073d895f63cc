// What a display's session needs of the rest of the program: the windows
// (pane, main window, message boxes, navigation), the display pipeline that
// shows buffered frames, the listen session it keeps in step with the
// pictures, and a clock. The session runs on the display's own thread; a GUI
// implementation posts what it must do to the GUI thread. Every call has a
// default that does nothing, so an implementation overrides what it serves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "connection/motion_wire.h"
#include "connection/timeval.h"

namespace nw {

struct CameraDisplay;
class AviWriter;

enum class MessageIcon { None, Warning, Information };

class SessionWindow {
public:
    virtual ~SessionWindow() = default;

    // The main window's current display (null = none).
    virtual CameraDisplay *currentDisplay() { return nullptr; }
    // The pane's connecting indication.
    virtual void ShowConnecting(CameraDisplay &, bool /*on*/) {}
    // The main window's control refresh for this display.
    virtual void UpdateControls(CameraDisplay &) {}
    // A message box; the session does not wait for the answer.
    virtual void MessageBox(const std::string & /*text*/, const std::string & /*caption*/, MessageIcon) {}

    // The camera number the pane has stored; setPaneCamera stores a new one
    // and saves the pane list.
    virtual int paneCamera(const CameraDisplay &) { return -1; }
    virtual void setPaneCamera(CameraDisplay &, int /*camera*/) {}
    // Whether the pane is hidden behind an enlarged pane.
    virtual bool paneHidden(const CameraDisplay &) { return false; }

    // Navigation: both time navigators reload their schedule items; the
    // main window rebuilds its recording list for the display; its list of
    // key events is refreshed; the playback navigator reloads its schedule.
    virtual void LoadSchedule(CameraDisplay &) {}
    virtual void BuildRecordingList(CameraDisplay &) {}
    virtual void RefreshKeyEventList(CameraDisplay &) {}
    virtual void ReloadPlaybackSchedule(CameraDisplay &) {}
    // The ruler after a logins-list change.
    virtual void RepaintRuler(CameraDisplay &) {}
    // The time of the frame just received by the current display (shifted
    // capture time, or shifted server time without one): the navigator
    // follows it and the ruler is repainted as the main window decides.
    virtual void FrameTimeReached(CameraDisplay &, Timeval /*shifted*/) {}
    // The transfer-rate figure (bytes per millisecond) for LABEL_FPS.
    virtual void ShowTransferRate(CameraDisplay &, int64_t /*bytesPerMs*/) {}
    // BUTTON_SHOW_MOTION follows the server's motion display.
    virtual void ShowMotionState(CameraDisplay &, bool /*on*/) {}

    // The picture is laid out in the pane again; the magnify box recomputed.
    virtual void layoutDisplay(CameraDisplay &) {}
    virtual void updateMagnBox(CameraDisplay &) {}

    // A save or export on the server has ended (or was cancelled, or the
    // session ended under it): the playback navigator's markers are cleared
    // and the working folder returns to the start folder. The writer is the
    // AVI writer the save ran with, already taken out of the display (null
    // when there was none): closing and freeing it is the callee's, and the
    // session hands each writer over exactly once.
    virtual void SaveEnded(CameraDisplay &, AviWriter * /*writer*/) {}
    // The motion editor takes the region set the server sent for the display.
    virtual void MotionRegionsReceived(CameraDisplay &, const WireMotionRegionSet &) {}
    // The motion editor uploads its regions for the display; false when a send failed.
    virtual bool UploadMotionRegions(CameraDisplay &) { return true; }
};

// The whole stop of a display (the stop a user makes: a running local
// recording is stopped, the session marked stopped, 'x' sent, the socket
// shut down if the session does not end by itself). The display lifecycle
// carries it out.
class DisplayStopper {
public:
    virtual ~DisplayStopper() = default;
    virtual void stopDisplay(CameraDisplay *display) = 0;
};

// What a frame message said, for those who watch the frames go by.
struct ReceivedFrame {
    int size = 0;         // picture bytes received
    Timeval serverTime;   // as sent, before the zone shift
    Timeval captureTime;  // as sent, before the zone shift
    uint32_t options = 0;
    uint32_t optionFiles = 0;
    uint32_t optionSched = 0;
    int channel = 0;
};

// The display pipeline as the session hands frames to it.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // A frame message was received whole and is about to enter the ring.
    virtual void frameReceived(CameraDisplay &, const ReceivedFrame &) {}
    // Takes the frame at the ring's read index out of the ring
    // (TakeNextFrame, which lowers the count), decodes and presents it.
    virtual void showNextFrame(CameraDisplay &) = 0;
    // How many view regions the display's video output has.
    virtual int viewRegionCount(const CameraDisplay &) { return 1; }
    // The region the next frame belongs to.
    virtual void setCurrentRegion(CameraDisplay &, int32_t /*index*/) {}
    // One view region covering the whole picture of this size.
    virtual void resetViewRegion(CameraDisplay &, int /*width*/, int /*height*/) {}
};

// The display's listen session, as the frame loop keeps it in step.
class SoundSync {
public:
    virtual ~SoundSync() = default;
    // A listen session exists and its owner window has a sound mixer.
    virtual bool hasListenSession(const CameraDisplay &) { return false; }
    virtual bool ownerHasMixer(const CameraDisplay &) { return false; }
    // The mixer's current sound time (seconds 0 = none).
    virtual Timeval mixerSoundTime(const CameraDisplay &) { return {}; }
    // The audio clock's media start moved by the time since its wall-clock start.
    virtual Timeval audioPosition(const CameraDisplay &) { return {}; }
    virtual double listenSpeed(const CameraDisplay &) { return 1.0; }
    virtual void setListenSpeed(CameraDisplay &, double) {}
    // The listen session's state (5 = a resynchronisation is waiting).
    virtual int listenState(const CameraDisplay &) { return 0; }
    virtual void setListenState(CameraDisplay &, int) {}
    virtual void RequestLiveSound(CameraDisplay &) {}
    virtual void RequestSoundFile(CameraDisplay &, int32_t /*seconds*/, int32_t /*microseconds*/) {}
};

// Time for the session: the time of day, a monotonic count and sleeping.
// Tests give a clock whose sleeps only move its time forward.
class SessionClock {
public:
    virtual ~SessionClock() = default;
    virtual Timeval now() = 0;
    virtual int64_t monotonicMicros() = 0;
    virtual void sleepMs(int ms) = 0;
};

class SystemClock : public SessionClock {
public:
    Timeval now() override;
    int64_t monotonicMicros() override;
    void sleepMs(int ms) override;
};

// A window that writes down every call, for tests and the probe.
class RecordingSessionWindow : public SessionWindow {
public:
    struct Box {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };
    std::vector<std::string> calls;  // "ShowConnecting 0", "UpdateControls", ...
    std::vector<Box> boxes;
    std::vector<AviWriter *> closedWriters;  // every writer handed over by SaveEnded
    CameraDisplay *current = nullptr;
    int storedCamera = -1;
    bool hidden = false;
    int64_t lastRate = -1;
    std::vector<Timeval> frameTimes;
    std::vector<WireMotionRegionSet> regionSets;

    CameraDisplay *currentDisplay() override { return current; }
    void ShowConnecting(CameraDisplay &, bool on) override;
    void UpdateControls(CameraDisplay &) override;
    void MessageBox(const std::string &text, const std::string &caption, MessageIcon icon) override;
    int paneCamera(const CameraDisplay &) override { return storedCamera; }
    void setPaneCamera(CameraDisplay &, int camera) override;
    bool paneHidden(const CameraDisplay &) override { return hidden; }
    void LoadSchedule(CameraDisplay &) override;
    void BuildRecordingList(CameraDisplay &) override;
    void RefreshKeyEventList(CameraDisplay &) override;
    void ReloadPlaybackSchedule(CameraDisplay &) override;
    void RepaintRuler(CameraDisplay &) override;
    void FrameTimeReached(CameraDisplay &, Timeval shifted) override;
    void ShowTransferRate(CameraDisplay &, int64_t bytesPerMs) override;
    void ShowMotionState(CameraDisplay &, bool on) override;
    void layoutDisplay(CameraDisplay &) override;
    void updateMagnBox(CameraDisplay &) override;
    void SaveEnded(CameraDisplay &, AviWriter *writer) override;
    void MotionRegionsReceived(CameraDisplay &, const WireMotionRegionSet &set) override;

    int count(const std::string &call) const;
};

}  // namespace nw
