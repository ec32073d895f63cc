// The main window's control refresh: the rules of control_refresh worked out
// for a pane, then applied to the controls the skin has.
#include <QPointer>

#include "app/main_window_dialogs.h"
#include "app/main_window_sound.h"
#include "app/viewer_dlg.h"
#include "connection/camera_display.h"
#include "recordings/channel_recorder.h"
#include "skinning/gui_thread.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"

namespace nw {

// Gathers what the control rules need as plain values, so that ComputeControlView works without
// touching panes or controls. A pane slot with no panel leaves the pane fields at their defaults.
// The index is used unchecked, so the caller must have tested it against kPaneCount, as
// UpdateControls does.
RefreshInput CViewerDlg::RefreshInputFor(int display) const {
    RefreshInput in;
    const CVideoPanel *p = panes_[display];
    if (p != nullptr) {
        in.paneConnected = p->connected();
        in.display = p->display();
        in.paneScale = p->scale();
        // A pane without a server entry leaves in.server empty, which the rules can tell apart
        // from an entry whose values are all zero.
        if (const ServerEntryPtr &e = p->serverEntry()) {
            RefreshServerEntry entry;
            entry.name = e->name;
            entry.fishEye = e->fisheyeFlag != 0;
            entry.multiView = e->multiView != 0;
            entry.zoom = e->zoom;
            entry.pan = e->pan;
            entry.tilt = e->tilt;
            entry.rotation = e->rotation;
            entry.boxSize = e->boxSize;
            in.server = entry;
        }
    }
    if (in.display != nullptr) {
        // The listening session is looked up by display, so a pane without one, or one nobody
        // listens to, keeps the default listenSource.
        if (std::shared_ptr<AudioSession> listening = sound_->sessions().listenSession(*in.display))
            in.listenSource = listening->mode;
    }
    in.clientVersion = version_;
    in.recorderRecording = currentRecorder_ != nullptr && currentRecorder_->recording();
    in.serverListLines = static_cast<int>(serverLines_.size());
    in.markerButtonChecked = ButtonChecked("BUTTON_SET_MARKER") || ButtonChecked("BUTTON_ON_MARKER");
    in.fullScreen = fullScreen_.active();
    in.playbackMinZoom = playbackNav_->IsMinZoom();
    in.playbackMaxZoom = playbackNav_->IsMaxZoom();
    // A negative index means nothing is selected; either a recording or a schedule is enough for
    // playback.
    in.playbackHasSelection = playbackNav_->selectedRecording() >= 0 || playbackNav_->selectedSchedule() >= 0;
    in.recordHasSelection = recordNav_->selectedSchedule() >= 0;
    in.cdMode = folders_.cdMode();
    return in;
}

// Brings every control in line with one pane. On the GUI thread it switches the current display,
// refreshes the navigators, computes the view, applies it, and then sets the enable flags. From
// another thread the display argument serves only the range check, since the posted refresh reads
// currentDisplay_ when it runs.
void CViewerDlg::UpdateControls(int display, bool force) {
    if (display < 0 || display >= kPaneCount) return;
    if (!OnGuiThread()) {
        // Sessions and playback report from their threads: one refresh of the
        // current pane waits on the GUI thread at a time.
        if (refreshPosted_.exchange(true)) return;
        // The window may be destroyed before the posted task runs; QPointer then reads as null and
        // the task does nothing.
        QPointer<CViewerDlg> self(this);
        PostToGuiThread([self, force] {
            if (!self) return;
            // The flag is cleared before the refresh, not after it, so a report that arrives while
            // the controls are being worked out can post another refresh instead of being lost.
            self->refreshPosted_.store(false);
            self->UpdateControls(self->currentDisplay_.load(), force);
        });
        return;
    }
    // A call made while a refresh is running returns here, so setting controls below cannot start
    // a nested refresh.
    if (!startupDone_ || programClosing_.load() || refreshing()) return;
    SetRefreshing(true);
    // The switch gets the old and the new number, so it has to come before currentDisplay_ is
    // overwritten.
    SwitchCurrentDisplay(currentDisplay_.load(), display);
    currentDisplay_.store(display);
    if (CSkinDialogButton *b = boundButton("BUTTON_REM_RECORD")) b->SetSecondState(false);
    if (CSkinDialogButton *b = boundButton("BUTTON_LOC_RECORD")) b->SetSecondState(false);
    RefreshNavigators(display, force);
    // RefreshInputFor reads the playback and record navigators, so it runs after RefreshNavigators
    // has brought them up to date.
    view_ = ComputeControlView(RefreshInputFor(display));
    ApplyControlView(view_, display);
    // The copy has no bounds check: enableFlags_ must hold at least as many entries as
    // view_.flags.
    std::copy(view_.flags.begin(), view_.flags.end(), enableFlags_.begin());
    const bool ok = ApplyEnableTrees(enableFlags_);
    // The guard is lifted before the dialogs are told, so a refresh they ask for in reply is not
    // turned away.
    SetRefreshing(false);
    if (dialogs_) {
        // A skin without this button counts as having the alarm outputs disabled.
        const CSkinDialogButton *alarms = boundButton("BUTTON_ALARM_OUTPUTS");
        dialogs_->ControlsRefreshed(display, alarms != nullptr && alarms->isEnabled());
    }
    if (ok) update();
}

void CViewerDlg::ApplyControlView(const ControlView &v, int display) {
    SetButtonChecked("BUTTON_TOGG_CONNECT", v.connected);
    SetButtonChecked("BUTTON_LIVE", v.live);
    SetButtonChecked("BUTTON_MODE_PLAYBACK", !v.live);
    if (CSkinDialogText *label = boundText("LABEL_CONNECTION")) {
        label->textColour = QColor(v.connectionColour.red, v.connectionColour.green, v.connectionColour.blue);
        label->SetText(v.connectionText);
    }
    SetButtonChecked("BUTTON_SOUND_MOTION", v.soundOnMotion);
    // An absent optional means the rules have no value to show, and the control keeps what it
    // displayed before.
    if (v.qualityPosition) SetProgressValue("PROGRESS_QUALITY", *v.qualityPosition);
    if (v.switchTime) {
        SetSliderPosition("SLIDER_SWITCH_TIME", *v.switchTime);
        SetProgressValue("PROGRESS_SWITCH_TIME", *v.switchTime);
    }

    const CVideoPanel *p = panes_[display];
    // A slot with no panel is looked up as an empty server name.
    serverSelection_ = ServerListLine(serverLines_, p != nullptr ? p->server() : std::string());
    ShowServerSelection();
    // scaleButton is an index: 0 for 1X, 1 for 4X, 2 for 16X. Any other value leaves all three
    // unchecked.
    SetButtonChecked("BUTTON_1X", v.scaleButton == 0);
    SetButtonChecked("BUTTON_4X", v.scaleButton == 1);
    SetButtonChecked("BUTTON_16X", v.scaleButton == 2);
    lists_["LIST_DISPLAY"].selected = display;
    ShowList("LIST_DISPLAY");

    if (v.connected) {
        static const char *const chan[4] = {"BUTTON_CHAN1", "BUTTON_CHAN2", "BUTTON_CHAN3", "BUTTON_CHAN4"};
        for (int n = 0; n < 4; ++n) {
            if (CSkinDialogButton *b = boundButton(chan[n])) {
                b->SetChecked(v.cameraButtons[n].checked ? 1 : 0);
                b->SetSecondState(v.cameraButtons[n].secondState);
            }
        }
        SetButtonChecked("BUTTON_CHAN_SWITCH", v.cameraSwitch);
        SetListLines("LIST_AUDIO", v.audioLines, v.audioSelected);
        sound_->setSelectedAudioSource(v.audioSelected - 1);
        SetListLines("LIST_CHANNEL", v.channelLines, v.channelSelected);
        if (CSkinDialogCombo *channels = FindList("LIST_CHANNEL")) channels->hidePopup();
        SetSliderPosition("SLIDER_FPS", v.fps.slider);
        SetProgressValue("PROGRESS_FPS", v.fps.progress);
        if (!v.fps.label.empty()) SetLabel("LABEL_FPS", v.fps.label);
        SetButtonChecked("BUTTON_FILE_LABEL", ButtonChecked("BUTTON_LOC_REM"));
        if (v.dewarp) {
            SetLabel("LABEL_BOX2", v.dewarp->boxLabel);
            SetLabel("LABEL_ROTATION2", v.dewarp->rotationLabel);
            if (CSkinDialogSlider *s = boundSlider("SLIDER_ROT2")) {
                // The range goes in before the position, because a position only has meaning
                // within the range in force.
                s->SetSkinRange(v.dewarp->rotationMin, v.dewarp->rotationMax);
                s->setValue(v.dewarp->rotationPosition);
            }
            if (CSkinDialogSlider *s = boundSlider("SLIDER_BOX2")) {
                s->SetSkinRange(v.dewarp->boxMin, v.dewarp->boxMax);
                s->setValue(v.dewarp->boxPosition);
            }
            SetSliderPosition("SLIDER_ZOOM2", v.dewarp->zoomPosition);
        }
        SetSliderPosition("SLIDER_ZOOM", v.magnifyZoom);
        SetSliderPosition("SLIDER_BOX", v.magnifyTilt);
        SetSliderPosition("SLIDER_ROT", v.magnifyPan);
        SetProgressValue("PROGRESS_ZOOM", v.zoomBar);
        if (v.live) {
            for (int b = 0; b < 4; ++b)
                SetButtonChecked(QualityButtonName(static_cast<QualityButton>(b)), v.qualityButton == b);
        }
        SetButtonChecked("BUTTON_SHOW_MOTION", v.showMotion);
    } else {
        // Without a connection these sliders rest at the middle of their own range; 0 to 100 gives
        // 50, and 0 to 255 rounds down to 127.
        for (const char *name : {"SLIDER_ZOOM", "SLIDER_ROT", "SLIDER_BOX", "SLIDER_FPS"})
            if (CSkinDialogSlider *s = boundSlider(name)) s->setValue((s->minimum() + s->maximum()) / 2);
        SetProgressValue("PROGRESS_ZOOM", 0);
        if (folders_.cdMode()) {
            ListLines &channels = lists_["LIST_CHANNEL"];
            // A list that already has 16 lines is kept as it stands; any other length is replaced
            // by Camera1 to Camera16.
            if (channels.lines.size() != 16) {
                channels.lines.clear();
                for (int i = 1; i <= 16; ++i) channels.lines.push_back("Camera" + std::to_string(i));
            }
            // A camera is chosen before LoadLocalFileList runs, so there is a valid line even on
            // first use.
            if (channels.selected < 0) channels.selected = 0;
            ShowList("LIST_CHANNEL");
            LoadLocalFileList();
        }
    }
}

}  // namespace nw
