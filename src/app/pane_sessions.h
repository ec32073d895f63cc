// The display engine behind the sixteen panes: one display lifecycle whose
// session threads run the panes' network sessions and local playbacks, the
// video layer that draws their pictures into the panes, the hand-off of a
// pane's frames to the local recorder, and the main window and panes as the
// session threads see them (every widget call is posted to the GUI thread).
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/gui_session_window.h"
#include "app/main_window_services.h"
#include "connection/dialup_link.h"
#include "connection/display_lifecycle.h"
#include "connection/name_lookup.h"
#include "connection/server_list.h"
#include "connection/timed_mutex.h"
#include "display/display_overlays.h"
#include "display/display_services.h"
#include "display/pano_dewarp.h"
#include "recordings/avi_writer.h"
#include "recordings/playback_clock.h"
#include "recordings/playback_source.h"

namespace nw {

class CViewerDlg;
class CVideoPanel;
class ChannelRecorder;
class RecordingsObserver;
class LocalRecorderSink;
class LocalPlayer;
class AudioHost;
class AlarmSoundPlayer;

struct PaneSessionsSetup {
    uint32_t clientVersion = kDefaultClientVersion;
    int clientMinutesWest = 0;
    std::string playbackSource;  // "__cd__" in folder mode
    PlaybackSource source = PlaybackSource::Local();
    ChannelRecorder *recorder = nullptr;  // the local recorder of channel 0 (none: no local recording)
    RecordingsObserver *recordingsChanged = nullptr;
    int stopWaitMs = 1000;
    AudioHost *speaker = nullptr;      // the alarm sound's speaker (none: silent alarms)
    std::string startFolder;           // where the skin's fonts and sounds are found
    CTimedMutex *dataMutex = nullptr;  // the program's data lock (none: the sessions' own)
};

class PaneSessions : public PaneSessionControl {
public:
    PaneSessions(CViewerDlg &window, PaneSessionsSetup setup);
    // Stops every pane's display and waits for the session threads.
    ~PaneSessions() override;
    PaneSessions(const PaneSessions &) = delete;
    PaneSessions &operator=(const PaneSessions &) = delete;

    void attachPane(CVideoPanel *pane);

    // Starts the pane's session thread: with the entry (the pane's own
    // snapshot of it is what the session reads), or without one to play
    // local recordings from the start time or the named clip.
    void Start(int pane, const ServerEntryPtr &entry, int32_t startSeconds, int32_t startMicros,
               const std::string &name);
    // The stop request for the pane's display (nothing without one).
    void StopDisplay(int pane) override;
    // The pane is connecting without a display yet: its set-up is to give up.
    void RequestCancel(int pane);
    bool sessionRunning(int pane) const { return lifecycle_->sessionThreadRunning(pane); }
    int busyCount(int pane) const { return lifecycle_->busyCount(pane); }

    const DisplayContext &context() const { return context_; }
    CTimedMutex &imageMutex() { return imageMutex_; }
    CTimedMutex *dataLock() { return setup_.dataMutex != nullptr ? setup_.dataMutex : &dataMutex_; }
    DisplayServices &services() { return services_; }
    const PlaybackSource &source() const { return setup_.source; }
    // The lookup servers of NameServer.dat and the lookups of panes whose
    // server is given by name.
    NameLookup &nameLookup() { return *lookup_; }
    // The dial-up line of panes whose server is reached by telephone.
    DialupLink &dialUp() { return *dialLink_; }

private:
    class Link;
    class Host;
    class PlaybackHost;
    class OverlayLink;

    CViewerDlg &window_;
    PaneSessionsSetup setup_;
    PanoDewarper dewarper_;
    CTimedMutex imageMutex_;
    CTimedMutex dataMutex_;
    std::unique_ptr<Host> host_;
    DisplayServices services_;
    DisplayContext context_;
    ViewMagnifyUpdater magnify_;
    AviExportFrames aviFrames_;
    std::unique_ptr<LocalRecorderSink> recorderSink_;
    GuiSessionWindow sessionWindow_;
    SystemClock clock_;
    SystemPlaybackClock playbackClock_;
    std::unique_ptr<PlaybackHost> playbackHost_;
    std::unique_ptr<LocalPlayer> player_;
    std::array<std::unique_ptr<Link>, kMaxPanes> links_;
    // The overlays of every pane: what they share, how they see the window,
    // and one set per pane.
    std::unique_ptr<AlarmSoundPlayer> alarm_;
    std::unique_ptr<OverlayShared> overlayShared_;
    std::unique_ptr<OverlayLink> overlayHost_;
    std::array<std::unique_ptr<DisplayOverlays>, kMaxPanes> overlays_;
    std::unique_ptr<NameLookup> lookup_;
    std::unique_ptr<Dialer> dialer_;
    std::unique_ptr<DialupMessages> dialMessages_;
    std::unique_ptr<DialupLink> dialLink_;
    std::unique_ptr<DisplayLifecycle> lifecycle_;
};

}  // namespace nw
