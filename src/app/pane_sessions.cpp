/*
 * Runs the panes' sessions on their own threads and brings what they report back to the window.
 * Start hands the pane's Link the server entry and then has the lifecycle start the thread, which
 * sees the pane through that Link and the window through Host, PlaybackHost and OverlayLink.
 * Posted widget calls hold a QPointer, so they do nothing once their pane or window is gone.
 * StopDisplay ends a display that exists, while RequestCancel leaves a flag for one still being
 * set up. The constructor joins these objects by bare pointers and references, so the order of
 * creation and destruction matters.
 */
#include "app/pane_sessions.h"

#include "app/main_window_dialogs.h"

// Before any Qt header: these use words Qt defines as macros.
#include "recordings/local_playback.h"
#include "recordings/local_recording_sink.h"

#include <QPointer>

#include <chrono>

#include "audio/alarm_sound_player.h"
#include "display/bitmap_font.h"

#include "app/video_panel.h"
#include "app/viewer_dlg.h"
#include "connection/dialup_settings.h"
#include "connection/ppp_dialer.h"
#include "connection/time_values.h"
#include "skinning/gui_thread.h"
#include "skinning/message_boxes.h"
#include "skinning/skin_button.h"

namespace nw {
namespace {

// Both strings are copied into the posted call, so a session thread can go on, and its own strings
// can end, before the box is shown.
void ShowBox(const std::string &text, const std::string &caption) {
    PostToGuiThread([text, caption] { Messages().ShowMessage(text, caption); });
}

// The dial-up line's messages, shown on the GUI thread.
class DialBoxes : public DialupMessages {
public:
    void message(const std::string &text) override { ShowBox(text, ""); }
};

}  // namespace

// One pane as its session thread sees it. The server entry the session reads
// is the pane's own snapshot, taken on the GUI thread when the session
// starts; a snapshot stays until no session thread of the pane can hold it.
class PaneSessions::Link : public SessionPane {
public:
    Link(PaneSessions &owner, CVideoPanel &pane) : owner_(owner), pane_(pane) {}

    // Has to run before the session thread starts, because that thread takes its server from
    // current_. A null entry leaves current_ null, which is how a local playback session finds
    // that it has no server.
    void prepare(const ServerEntryPtr &entry) {
        std::lock_guard<std::mutex> hold(lock_);
        // serverEntry() hands out a bare pointer, so old snapshots are freed only when the pane
        // has neither a running thread nor a busy count. Otherwise they pile up here until a later
        // prepare finds the pane quiet.
        if (!owner_.lifecycle_->sessionThreadRunning(pane_.index()) &&
            owner_.lifecycle_->busyCount(pane_.index()) == 0)
            snapshots_.clear();
        entry_ = entry;
        if (!entry) {
            current_.store(nullptr);
            return;
        }
        auto s = std::make_unique<PaneServerEntry>();
        s->name = entry->name;
        s->userName = entry->userName;
        s->pin = entry->pin;
        s->address = entry->address;
        s->port = entry->port;
        s->fileFlag = entry->fileFlag;
        s->fisheyeFlag = entry->fisheyeFlag;
        s->keepFlag = entry->keepDisplay;
        s->dialUp = entry->dialUp != 0;
        s->phoneNumber = entry->phoneNumber;
        s->lookUp = entry->useLookup != 0;
        s->lookupName = entry->lookupName;
        s->zoom = entry->zoom;
        s->phi = entry->pan;
        s->theta = entry->tilt;
        // The one field that is not a copy: it points into the live entry, so the session and the
        // entry's other users share the same value.
        s->showingDisplay = &entry->showingDisplay;
        // The pointer stays good after the move below, since moving a unique_ptr, or growing the
        // vector, leaves the snapshot itself at its address.
        current_.store(s.get());
        snapshots_.push_back(std::move(s));
        // A cancel left over from an earlier session must not end the one about to start.
        cancel_.store(false);
    }

    PaneHandle window() override { return reinterpret_cast<PaneHandle>(&pane_); }
    int cameraNumber() override { return pane_.camera(); }
    double scale() override { return pane_.scale(); }
    PaneServerEntry *serverEntry() override { return current_.load(); }
    void ShowConnecting(bool on) override {
        // The indication has a window: a session thread's call goes to the GUI thread.
        if (OnGuiThread()) {
            pane_.ShowConnecting(on);
            return;
        }
        QPointer<CVideoPanel> pane(&pane_);
        PostToGuiThread([pane, on] {
            if (pane) pane->ShowConnecting(on);
        });
    }
    void Disconnect() override {
        // Read before the pane disconnects, so that the address given to releaseKeptDisplay does
        // not depend on what the pane still holds afterwards.
        CameraDisplay *d = pane_.display();
        pane_.Disconnect();
        // A pane that held the dial-up line lets go of it once.
        if (owner_.dialLink_) owner_.dialLink_->release(*this);
        // A display the lifecycle kept after its session is freed with the
        // pane's session (nothing happens for one it did not keep).
        if (d != nullptr) owner_.lifecycle_->releaseKeptDisplay(d);
    }
    bool isConnected() override { return pane_.connected(); }
    void clearConnectionFlags() override { pane_.clearConnectionFlags(); }
    bool cancelRequested() override { return cancel_.load(); }
    void clearCancel() override { cancel_.store(false); }
    // Runs when a display is attached or, with null, taken away. The null test comes first, so
    // detaching never uses up a pending cancel; for a real display the exchange clears the flag
    // while reading it, and one cancel leads to one disconnect.
    void setDisplay(CameraDisplay *d) override {
        pane_.attachDisplay(d);
        if (d == nullptr || !cancel_.exchange(false)) return;
        // Closed while it was still being set up: stop it now it exists.
        QPointer<CViewerDlg> window(&owner_.window_);
        const int index = pane_.index();
        PostToGuiThread([window, index] {
            if (window) window->DisconnectDisplay(index);
        });
    }
    void showStatusText(const std::string &text) override {
        QPointer<CVideoPanel> pane(&pane_);
        PostToGuiThread([pane, text] {
            if (pane) pane->SetStatusText(text);
        });
    }
    // The set-up can notice this by polling cancelRequested(); if it gets as far as attaching a
    // display, setDisplay picks the flag up instead.
    void requestCancel() { cancel_.store(true); }

private:
    PaneSessions &owner_;
    CVideoPanel &pane_;
    // Serializes prepare() only. Session threads read current_ and cancel_ without it, which is
    // why those two are atomic.
    std::mutex lock_;
    ServerEntryPtr entry_;  // keeps the entry's showingDisplay alive
    std::vector<std::unique_ptr<PaneServerEntry>> snapshots_;
    std::atomic<PaneServerEntry *> current_{nullptr};
    std::atomic<bool> cancel_{false};
};

// The main window and panes as the display operations see them.
class PaneSessions::Host : public DisplayHost {
public:
    explicit Host(PaneSessions &owner) : owner_(owner) {}

    void messageBox(const std::string &text, const std::string &caption) override { ShowBox(text, caption); }
    // Compares addresses, not ids, so a display that the current pane no longer holds does not
    // count as current even if its id matches.
    bool isCurrentDisplay(const CameraDisplay &d) override {
        const CVideoPanel *p = owner_.window_.pane(owner_.window_.currentDisplay());
        return p != nullptr && p->display() == &d;
    }
    void refreshControls() override {
        QPointer<CViewerDlg> window(&owner_.window_);
        PostToGuiThread([window] {
            if (window) window->UpdateControls(window->currentDisplay());
        });
    }
    void repaintPane(CameraDisplay &d) override {
        if (CVideoPanel *p = paneOf(d)) p->invalidate();
    }
    // A display without a pane reports 0 x 0, so callers must be ready for an empty size.
    void paneSize(const CameraDisplay &d, int &width, int &height) override {
        const CVideoPanel *p = paneOf(d);
        width = p != nullptr ? p->width() : 0;
        height = p != nullptr ? p->height() : 0;
    }
    void requestLocalSeek(CameraDisplay &d) override {
        if (owner_.player_) owner_.player_->RequestJump(d);
    }
    void showMagnifySliders(int boxTilt, int boxPan) override {
        QPointer<CViewerDlg> window(&owner_.window_);
        PostToGuiThread([window, boxTilt, boxPan] {
            if (!window) return;
            window->MoveSlider("SLIDER_BOX", boxTilt);
            window->MoveSlider("SLIDER_ROT", boxPan);
        });
    }
    bool hasStatusLine() override { return owner_.window_.boundText("LABEL_INFO") != nullptr; }
    void showStatusNotice(const std::string &text, int milliseconds) override {
        owner_.window_.ShowStatusNotice(text, milliseconds);
    }
    void stopLocalRecording(CameraDisplay &d) override {
        if (!owner_.recorderSink_) return;
        Timeval now;
        getTimeOfDay(now);
        owner_.recorderSink_->stopRecording(d, now);
    }

private:
    // Null for an id outside 0 to 15 as well as for a pane the window does not have; callers test
    // the result.
    CVideoPanel *paneOf(const CameraDisplay &d) {
        const int id = d.displayId;
        return id >= 0 && id < kPaneCount ? owner_.window_.pane(id) : nullptr;
    }

    PaneSessions &owner_;
};

// What the local playback loop tells the windows.
class PaneSessions::PlaybackHost : public LocalPlaybackHost {
public:
    explicit PlaybackHost(PaneSessions &owner) : owner_(owner) {}
    void movieOpened(CameraDisplay &d) override {
        // The first movie open ends the pane's connecting state: it plays.
        if (d.displayId >= 0 && d.displayId < kPaneCount && owner_.links_[d.displayId])
            owner_.links_[d.displayId]->ShowConnecting(false);
        owner_.host_->repaintPane(d);
        owner_.host_->refreshControls();
    }
    void showError(CameraDisplay &, const std::string &text, const std::string &caption) override {
        ShowBox(text, caption);
    }
    // The same value that OverlayLink::isPaused tests, so the overlays treat a finished playback
    // as paused.
    void playbackEnded(CameraDisplay &d) override { d.playMode = kStepPause; }
    void frameShown(CameraDisplay &d, const Timeval &t, int) override {
        owner_.window_.FrameTimeReached(d, t);
    }

    // The export of a local pane: the interval marked in the main window,
    // and the export window the main window runs for the pane.
    bool exportInterval(CameraDisplay &, Timeval &from, Timeval &to) override {
        // An end mark of 0 seconds means "until now", and a start of 0 means there is no interval.
        // Marks of 1000 and 0 give 1000 to the present time and true; a start of 0 returns false,
        // although from and to have been written by then.
        IntervalMarks m = owner_.window_.dialogs().Marks();
        if (m.end.seconds == 0) getTimeOfDay(m.end);
        from = m.start;
        to = m.end;
        return m.start.seconds != 0;
    }
    void exportStarted(CameraDisplay &d, int frames, int seconds) override {
        QPointer<CViewerDlg> window(&owner_.window_);
        const int pane = d.displayId;
        PostToGuiThread([window, pane, frames, seconds] {
            // Widened before multiplying: 3,000,000 seconds become 3,000,000,000 milliseconds,
            // which a 32-bit int cannot hold.
            if (window) window->dialogs().ExportForPane(pane, true, int64_t{seconds} * 1000, frames);
        });
    }
    void exportEnded(CameraDisplay &d) override { owner_.host_->repaintPane(d); }
    void showMessage(CameraDisplay &, const std::string &text, const std::string &caption) override {
        ShowBox(text, caption);
    }

private:
    PaneSessions &owner_;
};

// The main window and a pane as the overlays see them.
class PaneSessions::OverlayLink : public OverlayHost {
public:
    explicit OverlayLink(PaneSessions &owner) : owner_(owner) {}
    bool isCurrentDisplay(const CameraDisplay &d) const override { return owner_.host_->isCurrentDisplay(d); }
    float paneScale(const CameraDisplay &d) const override {
        const int id = d.displayId;
        const CVideoPanel *p = id >= 0 && id < kPaneCount ? owner_.window_.pane(id) : nullptr;
        // Without a pane the scale falls back to 0.5, the single cell size.
        return p != nullptr ? p->scale() : 0.5f;
    }
    bool isPaused(const CameraDisplay &d) const override { return d.playMode.load() == kStepPause; }
    void setLocalRecordButton(int state) override { setButton("BUTTON_LOC_RECORD", state); }
    void setRemoteRecordButton(int state) override { setButton("BUTTON_REM_RECORD", state); }

private:
    // The name is captured as a bare pointer and read later on the GUI thread. That works because
    // both callers pass string literals; the buffer of a temporary string would be gone by then.
    void setButton(const char *name, int state) const {
        QPointer<CViewerDlg> window(&owner_.window_);
        PostToGuiThread([window, name, state] {
            if (!window) return;
            if (CSkinDialogButton *b = window->boundButton(name)) b->SetSecondState(state != 0);
        });
    }
    PaneSessions &owner_;
};

// Members are initialized in the order the header declares them, not the order written here.
// context_ takes the addresses of host_ and services_, and magnify_ takes context_, so moving
// these declarations changes what each one receives.
PaneSessions::PaneSessions(CViewerDlg &window, PaneSessionsSetup setup)
    : window_(window),
      setup_(std::move(setup)),
      dewarper_(setup_.clientVersion),
      host_(std::make_unique<Host>(*this)),
      services_([this](CameraDisplay &d) {
          // Runs per display, not now: it reads recorderSink_, overlayShared_ and overlayHost_,
          // which the constructor body fills in below. It must not be called before the body has
          // made them.
          VideoOutputSetup s;
          CVideoPanel *pane =
              d.displayId >= 0 && d.displayId < kPaneCount ? window_.pane(d.displayId) : nullptr;
          s.presenter = pane;
          s.pane = pane;
          s.hooks.recorder = recorderSink_.get();
          s.hooks.magnify = &magnify_;
          s.hooks.dewarp = &dewarper_;
          s.hooks.avi = &aviFrames_;
          s.hooks.motionEditor = window_.motionEditor();
          if (pane != nullptr) {
              // Made at the pane's first set-up and kept in overlays_, so later displays of the
              // same pane get the same set.
              auto &overlays = overlays_[d.displayId];
              if (!overlays) overlays = std::make_unique<DisplayOverlays>(*overlayShared_, *overlayHost_);
              s.hooks.overlays = overlays.get();
          }
          return s;
      }),
      context_{host_.get(), &services_, setup_.clientVersion, setup_.clientMinutesWest, nullptr},
      magnify_(context_),
      sessionWindow_(window) {
    // Without a recorder the sink stays null; the video hooks then carry a null recorder, and
    // stopLocalRecording returns at once.
    if (setup_.recorder != nullptr)
        recorderSink_ = std::make_unique<LocalRecorderSink>(*setup_.recorder, setup_.recordingsChanged);
    playbackHost_ = std::make_unique<PlaybackHost>(*this);
    if (setup_.speaker != nullptr)
        alarm_ = std::make_unique<AlarmSoundPlayer>(*setup_.speaker, setup_.startFolder, [] {
            Timeval now;
            getTimeOfDay(now);
            return static_cast<int64_t>(now.seconds);
        });
    // A local copy for the font loader to capture, so the loader does not refer back to setup_.
    const std::string startFolder = setup_.startFolder;
    overlayShared_ = std::make_unique<OverlayShared>(
        [startFolder] { return loadFont("skin/font/smallFont", startFolder); }, alarm_.get(),
        [] {
            // The steady clock does not jump when the system time is set, so differences between
            // two readings stay true.
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        });
    overlayHost_ = std::make_unique<OverlayLink>(*this);
    player_ = std::make_unique<LocalPlayer>(setup_.source, playbackClock_, *playbackHost_);

    // The lifecycle is given bare pointers to members of this object, so all of them must exist
    // before it is made and outlive its threads. That is why it is created last here and declared
    // last in the header.
    DisplayLifecycle::Config config;
    config.context = context_;
    config.session.clientVersion = setup_.clientVersion;
    config.session.clientMinutesWest = setup_.clientMinutesWest;
    config.session.window = &sessionWindow_;
    config.session.frames = &services_;
    config.session.clock = &clock_;
    // The session and the lifecycle get the same lock from dataLock(), whether it is the program's
    // or this object's own; two different locks would not keep them apart.
    config.session.dataMutex = dataLock();
    config.imageMutex = &imageMutex_;
    config.dataMutex = dataLock();
    config.resources = &services_;
    config.localPlayback = player_.get();
    config.playbackSource = setup_.playbackSource;
    config.stopWaitMs = setup_.stopWaitMs;
    lookup_ = std::make_unique<NameLookup>();
    config.lookup = lookup_.get();
    config.dialUpSettings = LoadDialUpSettings();
    PppPaths ppp;
    ppp.modem = config.dialUpSettings.modem;
    dialer_ = std::make_unique<PppDialer>(ppp);
    dialMessages_ = std::make_unique<DialBoxes>();
    // The factory reaches dialer_ and dialMessages_ when it runs, so both are made first.
    dialLink_ = std::make_unique<DialupLink>(
        [this] { return std::make_unique<CDialupManager>(*dialer_, dataLock(), *dialMessages_); });
    config.dialUp = dialLink_.get();
    lifecycle_ = std::make_unique<DisplayLifecycle>(config);
}

PaneSessions::~PaneSessions() {
    for (int i = 0; i < kPaneCount; ++i) StopDisplay(i);
    // The session threads end once their displays are stopped; each one's
    // receive returns when the stop worker shuts its socket down. A session
    // that ends meanwhile still reaches the lifecycle through lifecycle_, so
    // the pointer is let go only after the lifecycle has waited for them.
    lifecycle_.get_deleter()(lifecycle_.get());
    lifecycle_.release();
}

// The lifecycle keeps only a bare pointer, while links_ owns the Link. Until a pane is attached,
// Start and RequestCancel ignore it.
void PaneSessions::attachPane(CVideoPanel *pane) {
    if (pane == nullptr || pane->index() < 0 || pane->index() >= kPaneCount) return;
    links_[pane->index()] = std::make_unique<Link>(*this, *pane);
    lifecycle_->attachPane(pane->index(), links_[pane->index()].get());
}

void PaneSessions::Start(int pane, const ServerEntryPtr &entry, int32_t startSeconds, int32_t startMicros,
                         const std::string &name) {
    if (pane < 0 || pane >= kPaneCount || !links_[pane]) return;
    // The snapshot has to be in place before the thread starts, or the session could read the
    // previous server.
    links_[pane]->prepare(entry);
    lifecycle_->StartVideoThread(pane, startSeconds, startMicros, name);
}

void PaneSessions::StopDisplay(int pane) {
    if (pane < 0 || pane >= kPaneCount) return;
    CVideoPanel *p = window_.pane(pane);
    if (p == nullptr) return;
    // The display is freed only after the release has cleared the pane's
    // pointer under the image lock; holding the lock keeps it alive here.
    TimedLock hold(&imageMutex_);
    // If the timed lock was not obtained, nothing keeps the display alive, so the pointer is not
    // touched and no stop request is made.
    if (!hold.held()) return;
    if (CameraDisplay *d = p->display()) lifecycle_->stopDisplay(d);
}

// Set-up can be held up in two places: the flag reaches the session's own steps, and the cancel on
// dialLink_ reaches a pane waiting for the telephone line.
void PaneSessions::RequestCancel(int pane) {
    if (pane < 0 || pane >= kPaneCount || !links_[pane]) return;
    links_[pane]->requestCancel();
    dialLink_->cancel(*links_[pane]);
}

}  // namespace nw
