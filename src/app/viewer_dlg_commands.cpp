// The main window's reactions to the operator: buttons, double clicks,
// sliders, level bars, lists, the wheel, keys and timer 1, and the small
// operations panes and sessions call. The rules live in
// main_window_commands; this file finds the display and the controls.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>

#include "app/main_window_dialogs.h"
#include "app/main_window_sound.h"
#include "app/main_window_status_line.h"
#include "app/pane_sessions.h"
#include "app/viewer_dlg.h"
#include "app/wire_command_sender.h"
#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/display_commands.h"
#include "connection/snapshot.h"
#include "connection/timed_mutex.h"
#include "recordings/channel_recorder.h"
#include "skinning/gui_thread.h"
#include "skinning/message_boxes.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"
#include "skinning/title_menu.h"

namespace nw {

// Builds what the command handlers rely on and is undone by EndCommands. The status line has to
// exist before the notices, because StatusNotices is constructed on a reference to it.
void CViewerDlg::SetUpCommands() {
    // The context comes through a callback instead of being fixed here. While displayContext()
    // still returns null, the sender gets a default context carrying just the client version.
    wireSender_ = std::make_unique<WireCommandSender>([this] {
        if (const DisplayContext *context = displayContext()) return *context;
        DisplayContext none;
        none.clientVersion = version_;
        return none;
    });
    // sender_ is a plain pointer that SetCommandSender may redirect. wireSender_ keeps ownership,
    // so a replacement has to be kept alive by whoever supplied it.
    sender_ = wireSender_.get();
    dialogs_ = std::make_unique<MainWindowDialogs>(*this, services_.dialogPrompts);
    statusLine_ = std::make_unique<MainWindowStatusLine>(*this);
    notices_ = std::make_unique<StatusNotices>(*statusLine_, programClosing_);
    timer1_.setSingleShot(true);
    // Callers follow the wait through timerFired(). The flag is atomic, so it can be polled from a
    // thread other than the one running the timer.
    connect(&timer1_, &QTimer::timeout, this, [this] { timerFired_.store(true); });
    std::vector<std::string> displays;
    for (int i = 1; i <= kPaneCount; ++i) displays.push_back("Display " + std::to_string(i));
    lists_["LIST_DISPLAY"] = {displays, 0};
    // Key presses go to the focused child widget, not to the window. Filtering at application
    // level lets eventFilter see them before that widget does.
    if (qApp != nullptr) qApp->installEventFilter(this);
}

// Takes down the parts in an order that respects their references: the notices go while
// statusLine_ still exists. Later calls of ShowStatusNotice and moveEvent find null pointers and
// do nothing with them.
void CViewerDlg::EndCommands() {
    dialogs_.reset();
    if (qApp != nullptr) qApp->removeEventFilter(this);
    notices_.reset();
}

void CViewerDlg::ShowStatusNotice(const std::string &text, int milliseconds) {
    if (notices_ != nullptr) notices_->Show(text, milliseconds);
}

CTimedMutex *CViewerDlg::ImageLock() const { return sessions_ ? &sessions_->imageMutex() : nullptr; }

namespace {

// Holds the image lock for a command's time (when there is one to hold).
class DisplaysHeld {
public:
    // The lock lasts as long as the object, so it must be a named local; an unnamed temporary
    // would release it at the end of its own statement. Commands nest it on one thread:
    // OnButtonClicked holds it when ToggleMotionDisplay takes it again.
    explicit DisplaysHeld(CTimedMutex *lock) : lock_(lock) {}

private:
    TimedLock lock_;
};

}  // namespace

// An index outside the panes gives null, so the -1 that localRecordDisplay_ uses for "none" can be
// passed in unchecked. A pane may own a display without being connected, and that also gives null
// here.
CameraDisplay *CViewerDlg::ConnectedDisplay(int pane) const {
    if (pane < 0 || pane >= kPaneCount || panes_[pane] == nullptr) return nullptr;
    return panes_[pane]->connected() ? panes_[pane]->display() : nullptr;
}

// ---------------------------------------------------------------------------
// Control helpers: every use checks that the skin has the control.

void CViewerDlg::SetButtonChecked(const char *name, bool on) {
    if (CSkinDialogButton *b = boundButton(name)) b->SetChecked(on ? 1 : 0);
}

// A button the skin lacks reads as unchecked, so callers need no separate test for it.
bool CViewerDlg::ButtonChecked(const char *name) const {
    const CSkinDialogButton *b = boundButton(name);
    return b != nullptr && b->IsChecked();
}

void CViewerDlg::SetSliderPosition(const char *name, int position) {
    CSkinDialogSlider *s = boundSlider(name);
    if (s != nullptr && s->value() != position) s->setValue(position);
}

void CViewerDlg::SetProgressValue(const char *name, int value) {
    if (CSkinDialogProgress *p = boundProgress(name)) p->SetValue(value);
}

void CViewerDlg::SetLabel(const char *name, const std::string &text) {
    if (CSkinDialogText *t = boundText(name)) t->SetText(text);
}

// LIST_SERVER lives in its own members and the other lists in lists_; this hides the difference.
// The result is a copy, and an unknown name gives no lines with selection -1.
CViewerDlg::ListLines CViewerDlg::listLines(const std::string &name) const {
    if (name == "LIST_SERVER") return {serverLines_, serverSelection_};
    const auto it = lists_.find(name);
    return it == lists_.end() ? ListLines{} : it->second;
}

void CViewerDlg::SetListLines(const std::string &name, std::vector<std::string> lines, int selected) {
    ListLines &list = lists_[name];
    list.lines = std::move(lines);
    // A selection outside the new lines becomes -1. With three lines, 2 is kept while 3 and -5
    // both end as -1.
    list.selected = selected >= 0 && selected < static_cast<int>(list.lines.size()) ? selected : -1;
    ShowList(name);
}

void CViewerDlg::ShowList(const std::string &name) {
    CSkinDialogCombo *combo = FindList(name);
    if (combo == nullptr) return;
    const ListLines list = listLines(name);
    // Refills the combo only when its text differs. The counts are compared first, which keeps
    // list.lines[i] in range, and the loop stops at the first differing line. The selection is set
    // in either case.
    bool same = combo->GetCount() == static_cast<int>(list.lines.size());
    for (int i = 0; same && i < combo->GetCount(); ++i) same = combo->GetLBText(i) == list.lines[i];
    if (!same) {
        combo->ResetContent();
        for (const std::string &line : list.lines) combo->AddString(line);
    }
    combo->SetCurSel(list.selected);
}

// Selects a line from code as if the operator had chosen it. Unlike SetListLines, a line out of
// range leaves the old selection in place, and the reaction then runs again for that old
// selection.
void CViewerDlg::SelectListLine(const std::string &name, int line) {
    if (name == "LIST_SERVER") {
        if (line >= 0 && line < static_cast<int>(serverLines_.size())) serverSelection_ = line;
    } else {
        ListLines &list = lists_[name];
        if (line >= 0 && line < static_cast<int>(list.lines.size())) list.selected = line;
    }
    // The combo must show the new line before OnListSelChange runs, because that method reads the
    // choice back from the combo and would otherwise restore the previous one.
    ShowList(name);
    OnListSelChange(name);
}

// ---------------------------------------------------------------------------
// The operations other parts call.

void CViewerDlg::SwitchCurrentDisplay(int oldIndex, int newIndex) {
    // Choosing the pane that is already current does nothing, not even a control refresh. Only the
    // new index must be valid; a bad old index just means there is no pane to deselect.
    if (newIndex < 0 || newIndex >= kPaneCount || oldIndex == newIndex) return;
    if (oldIndex >= 0 && oldIndex < kPaneCount && panes_[oldIndex] != nullptr)
        panes_[oldIndex]->setSelected(false);
    if (panes_[newIndex] != nullptr) panes_[newIndex]->setSelected(true);
    // Stored before the refresh, so whatever UpdateControls runs already sees the new pane as the
    // current one.
    currentDisplay_.store(newIndex);
    UpdateControls(newIndex);
}

// Makes the pane current and then clears the selected mark on all the others. The sweep matters
// because SwitchCurrentDisplay returns early for an unchanged index and deselects just the one old
// pane it is given.
void CViewerDlg::SelectDisplay(int index) {
    if (index < 0 || index >= kPaneCount) return;
    SwitchCurrentDisplay(currentDisplay_.load(), index);
    for (int i = 0; i < kPaneCount; ++i)
        if (i != index && panes_[i] != nullptr && panes_[i]->selected()) panes_[i]->setSelected(false);
}

void CViewerDlg::ActivateDisplayWindow(int index) {
    if (index >= 0 && index < kPaneCount && panes_[index] != nullptr)
        panes_[index]->activateWindow();
    else
        activateWindow();
}

int CViewerDlg::GetSelectedAudioSource() const {
    const auto it = lists_.find("LIST_AUDIO");
    if (it == lists_.end() || it->second.lines.empty()) return -1;
    return it->second.selected - 1;
}

void CViewerDlg::EnableSoundCapture(bool on) { sound_->EnableSoundCapture(on); }

void CViewerDlg::EnableSoundPlayback(bool on) { sound_->EnableSoundPlayback(on); }

// Starting again replaces a wait that is still running. A QTimer may be started only from the
// thread it lives in, so this belongs on the GUI thread, while timerFired() may be read elsewhere.
void CViewerDlg::StartOneShotTimer(int seconds) {
    timer1_.stop();
    timerFired_.store(false);
    // The clamp to one day keeps the product within int: 200000 seconds becomes 86400, or
    // 86,400,000 ms. A negative value becomes 0 and fires on the next pass of the event loop.
    timer1_.start(std::clamp(seconds, 0, 24 * 3600) * 1000);
}

void CViewerDlg::SetPlaybackFps(float fps) {
    const DisplaysHeld held(ImageLock());
    CameraDisplay *d = CurrentConnected();
    if (d == nullptr) return;
    // The nw:: is needed because the member of the same name hides the free function. The label
    // shows the text that function returns, not the requested rate.
    SetLabel("LABEL_FPS", nw::SetPlaybackFps(*d, fps));
}

// One of the five dewarp view values: its slider (and the slider's offset
// from the value), where the pane's server entry keeps it and its send.
struct ViewSetter {
    const char *slider;
    // Added when a value is shown on the slider and taken off again in OnTrackbarChanged. With
    // rotation's 179, a value of -179 sits at position 0 and a value of 0 at position 179.
    int sliderOffset;
    // Pointers to members let SetView write any of the five fields, and call any of the five
    // sends, with one body.
    double CServerEntry::*stored;
    void (CommandSender::*send)(int, double);
};

// Common path of the five view setters: make the pane current, move the slider if asked, store the
// value in the server entry, then send it. The slider handlers pass moveSlider as false because
// their slider is already in place. A pane without a display still keeps the value in its entry.
void CViewerDlg::SetView(int display, double value, bool moveSlider, const ViewSetter &setter) {
    SwitchCurrentDisplay(currentDisplay_.load(), display);
    if (display < 0 || display >= kPaneCount || panes_[display] == nullptr) return;
    if (moveSlider) {
        // Clamped while still a double, since converting a double beyond int's range is undefined.
        // The cast drops the fraction, so 12.7 puts the slider at 12 while the entry and the send
        // keep 12.7.
        if (CSkinDialogSlider *s = boundSlider(setter.slider))
            s->setValue(static_cast<int>(std::clamp(value + setter.sliderOffset, -100000.0, 100000.0)));
    }
    const CVideoPanel *p = panes_[display];
    // The dot in setter.stored binds tighter than .*, so this reads as (*entry).*(setter.stored).
    // The entry is null when the pane has no server.
    if (const ServerEntryPtr &entry = p->serverEntry()) (*entry).*setter.stored = value;
    if (const CameraDisplay *d = p->display()) (sender_->*setter.send)(d->displayId, value);
}

void CViewerDlg::SetZoomView(int display, double value, bool moveSlider) {
    SetView(display, value, moveSlider, {"SLIDER_ZOOM2", 0, &CServerEntry::zoom, &CommandSender::setZoomTo});
}
// Pan shares SLIDER_BOX2 with the box size, and tilt shares SLIDER_ROT2 with rotation.
// OnTrackbarChanged picks the member of each pair by the server entry's fisheyeFlag.
void CViewerDlg::SetPanView(int display, double value, bool moveSlider) {
    SetView(display, value, moveSlider, {"SLIDER_BOX2", 0, &CServerEntry::pan, &CommandSender::setPhi});
}
void CViewerDlg::SetTiltView(int display, double value, bool moveSlider) {
    SetView(display, value, moveSlider, {"SLIDER_ROT2", 0, &CServerEntry::tilt, &CommandSender::setTheta});
}
void CViewerDlg::SetRotationView(int display, double value, bool moveSlider) {
    SetView(display, value, moveSlider,
            {"SLIDER_ROT2", 179, &CServerEntry::rotation, &CommandSender::setRotation});
}
void CViewerDlg::SetBoxView(int display, double value, bool moveSlider) {
    SetView(display, value, moveSlider,
            {"SLIDER_BOX2", 0, &CServerEntry::boxSize, &CommandSender::setBoxSize});
}

void CViewerDlg::SelectChannel(int camera) {
    if (camera < 0 || camera >= kMaxCameras) return;
    const int current = currentDisplay_.load();
    CVideoPanel *p = panes_[current];
    if (p == nullptr) return;
    CameraDisplay *d = p->display();
    // Two routes: a pane with no display, or one showing local recordings, is handled entirely on
    // this side and returns early. Any other display has its channel changed through the sender.
    if (d == nullptr || d->localRecordings.load() != 0) {
        // This client's recordings: the channel's recorder, which only the
        // channels that record have (none is kept as none, never used).
        currentRecorder_ = camera < kChannelCount ? recorders_[camera].get() : nullptr;
        LoadLocalFileList();
        if (d != nullptr) {
            d->cameraByte = static_cast<uint8_t>(camera);
            d->channel = viewOfChannel(*d);
        } else {
            // With no display to hold the channel, the pane itself remembers the camera.
            p->setCamera(camera);
        }
        UpdateControls(current);
        return;
    }
    sender_->selectChannel(*d, camera);
    // In mode 2 the seek is repeated at the display's last capture time, so the newly chosen
    // channel is shown at the same moment as the one before.
    if (d->mode.load() == 2)
        OnRulerTimeSelected("RULER_FILE", d->captureTime.seconds, d->captureTime.microseconds);
    // The index is read again because the current pane may have changed during the calls above; in
    // that case the controls belong to another pane and are left alone.
    if (current == currentDisplay_.load()) UpdateControls(current);
}

void CViewerDlg::SetMarkerMode(bool on) {
    // The markers take the current pane's frame time as the interval's start;
    // its end is the time the save or export is asked for, until the markers
    // are dragged on the playback ruler, which then give both ends.
    dialogs_->SetMarkerMode(currentDisplay_.load(), on);
    // The playback navigator is given the marker state only if the skin has the ruler; the two
    // buttons below are kept as opposites either way.
    if (FindRuler("RULER_FILE") != nullptr) playbackNav_->SetMarkers(on);
    SetButtonChecked("BUTTON_ON_MARKER", on);
    SetButtonChecked("BUTTON_OFF_MARKER", !on);
}

void CViewerDlg::ToggleMotionDisplay() {
    // Takes the lock itself because the method is public and may be called without it, although
    // OnButtonClicked already holds it.
    const DisplaysHeld held(ImageLock());
    if (CameraDisplay *d = CurrentConnected()) nw::ToggleMotionDisplay(*d, *sender_);
}

void CViewerDlg::SwitchToLive() {
    CVideoPanel *p = panes_[currentDisplay_.load()];
    if (p == nullptr) return;
    p->selectedRecording = -1;
    // Both copies of the selection have to be cleared. OnRulerTimeSelected copies the navigator's
    // selection into the pane, so an old one left there would come back at the next ruler click.
    playbackNav_->SelectRecording(-1);
    // A playback time of zero seconds and zero microseconds is how the return to live is
    // requested.
    if (CameraDisplay *d = CurrentConnected()) sender_->requestPlaybackTime(*d, 0, 0);
}

void CViewerDlg::OnRulerTimeSelected(const std::string &name, int seconds, int microseconds) {
    // Only the playback ruler moves the picture; a time chosen on any other ruler is ignored here.
    if (name != "RULER_FILE") return;
    const int current = currentDisplay_.load();
    // Copied before the connection is looked at, so the pane remembers the chosen recording in
    // both cases: a connected display seeks on its server, and an unconnected pane plays the local
    // recording from that time.
    if (CVideoPanel *p = panes_[current]) p->selectedRecording = playbackNav_->selectedRecording();
    if (CameraDisplay *d = CurrentConnected()) {
        sender_->seekToTime(*d, seconds, microseconds);
        return;
    }
    if (serverList_) serverList_->PlayLocalRecording(current, 1.0f, seconds, microseconds);
}

// ---------------------------------------------------------------------------
// Buttons.

bool CViewerDlg::OnFixedButton(const std::string &name) {
    // A true result ends OnButtonClicked before it takes the image lock, so none of these actions
    // runs with the displays held by it. Exit goes through close(), which brings it to closeEvent
    // like any other close request.
    if (name == "BUTTON_EXIT") {
        close();
    } else if (name == "BUTTON_MINIMIZE") {
        minimised_ = true;
        // The panes are marked hidden before the window is minimised, so code that reads the flags
        // does not find them shown once it is down.
        for (auto &flag : paneFlags_.hidden) flag.store(1);
        showMinimized();
    } else if (name == "BUTTON_LOC_REM") {
        OnRecordingsButton("BUTTON_SAVE_MARKER");
    } else if (name == "BUTTON_FILE_MINUS" || name == "BUTTON_FILE_PLUS" || name == "BUTTON_RECORD_MINUS" ||
               name == "BUTTON_RECORD_PLUS") {
        OnNavigatorZoom(name);
    } else {
        return false;
    }
    return true;
}

void CViewerDlg::OnCameraCommand(const std::string &name) {
    CameraDisplay *d = CurrentConnected();
    if (d == nullptr) return;
    // The switch button is tested first because the other names are read by their last character:
    // BUTTON_CHAN3 gives 2, while the H of BUTTON_CHAN_SWITCH would give 23.
    if (name == "BUTTON_CHAN_SWITCH")
        PressCameraSwitch(*d, *sender_);
    else
        PressCameraButton(*d, name.back() - '1', *sender_);
    UpdateControls(currentDisplay_.load());
}

// One local recording runs at a time for the whole window, and localRecordDisplay_ holds its pane,
// or -1 for none. Started in pane 2 and pressed again with pane 5 current, the button stops pane
// 2.
void CViewerDlg::PressLocalRecord() {
    CameraDisplay *d = CurrentConnected();
    if (d == nullptr) return;
    if (localRecordDisplay_ < 0) {
        sender_->setLocalRecording(*d, true);
        localRecordDisplay_ = currentDisplay_.load();
    } else {
        // The recording pane may have been disconnected since the start. There is then nothing to
        // tell the sender, but the state below is still reset so that the next press starts
        // afresh.
        if (CameraDisplay *recording = ConnectedDisplay(localRecordDisplay_))
            sender_->setLocalRecording(*recording, false);
        if (CSkinDialogButton *b = boundButton("BUTTON_LOC_RECORD")) b->SetSecondState(false);
        localRecordDisplay_ = -1;
    }
}

void CViewerDlg::PressAudioSend() {
    CameraDisplay *d = CurrentConnected();
    if (d == nullptr || d->numAudioSources == 0) return;
    // Talking is stopped first whatever the button shows, so a press never adds a second talk
    // session. One is started again only if the button is now checked.
    sound_->sessions().StopTalkSessions();
    if (ButtonChecked("BUTTON_AUDIO_SEND")) sound_->sessions().StartAudioSession(*d, -1);
}

void CViewerDlg::OnButtonClicked(const std::string &name) {
    if (OnFixedButton(name)) return;
    if (OnRecordingsButton(name)) return;
    const int current = currentDisplay_.load();
    // Connecting and closing wait for the sessions themselves.
    if (name == "BUTTON_DISCONNECT") {
        CloseDisplay(current);
        return;
    }
    if (name == "BUTTON_CONNECT") {
        ConnectSelectedServer();
        return;
    }
    if (name == "BUTTON_TOGG_CONNECT") {
        // Goes by the session flag rather than by CurrentConnected(), so a pane with an active
        // session is closed even when it does not count as connected.
        if (paneFlags_.sessionActive[current].load() != 0)
            CloseDisplay(current);
        else
            ConnectSelectedServer();
        return;
    }
    // Held until the method returns, which keeps d and the pane's display from being released
    // while the branches below use them.
    const DisplaysHeld held(ImageLock());
    CVideoPanel *pane = panes_[current];
    // Null when the pane is not connected, even if it still has a display. Branches that also work
    // on such a display, like the snapshot and the schedule buttons, ask the pane instead.
    CameraDisplay *d = CurrentConnected();

    if (name == "BUTTON_1X" || name == "BUTTON_4X" || name == "BUTTON_16X") {
        // The scales 0.5, 1 and 2 cover areas in the ratio 1 : 4 : 16. All three are exact in a
        // float, so the equality tests below are reliable and leave one button of the group
        // checked.
        const float scale = name == "BUTTON_1X" ? 0.5f : name == "BUTTON_4X" ? 1.0f : 2.0f;
        setPaneScale(current, scale);
        SetButtonChecked("BUTTON_1X", scale == 0.5f);
        SetButtonChecked("BUTTON_4X", scale == 1.0f);
        SetButtonChecked("BUTTON_16X", scale == 2.0f);
    } else if (name == "BUTTON_STOP") {
        // Back to the start of the selected recording, paused.
        const int selected = playbackNav_->selectedRecording();
        // A copy of the list, against which the selected index is checked, so a list that was
        // reloaded in between cannot lead past its end.
        const std::vector<TimeNavEntry> items = playbackNav_->recordings();
        if (d != nullptr && selected >= 0 && selected < static_cast<int>(items.size())) {
            listValid_ = true;
            const Timeval start = items[static_cast<size_t>(selected)].start;
            OnRulerTimeSelected("RULER_FILE", start.seconds, start.microseconds);
            // Sent after the seek, so the pause applies to the position just chosen.
            sender_->setPlayMode(*d, 1);
        }
        if (pane != nullptr) pane->update();
    } else if (name == "BUTTON_PLAY") {
        if (d != nullptr) PressPlay(*d, *sender_);
    } else if (name == "BUTTON_PAUSE") {
        if (d != nullptr) PressPause(*d, *sender_);
    } else if (name == "BUTTON_REWIND") {
        if (d != nullptr) PressRewind(*d, *sender_);
    } else if (name == "BUTTON_FASTFORWARD") {
        if (d != nullptr) PressFastForward(*d, *sender_);
    } else if (name == "BUTTON_LOC_RECORD") {
        PressLocalRecord();
    } else if (name == "BUTTON_REM_RECORD") {
        if (d != nullptr) {
            sender_->toggleRemoteRecord(*d);
            if (CSkinDialogButton *b = boundButton("BUTTON_REM_RECORD")) b->SetSecondState(false);
        }
    } else if (name == "BUTTON_SNAPSHOT") {
        if (pane != nullptr && pane->display() != nullptr && displayContext() != nullptr)
            takeSnapshot(pane->display(), *displayContext());
    } else if (name == "BUTTON_LIVE") {
        SetButtonChecked("BUTTON_LIVE", true);
        SetButtonChecked("BUTTON_MODE_PLAYBACK", false);
        SwitchToLive();
    } else if (name == "BUTTON_MODE_PLAYBACK") {
        SetButtonChecked("BUTTON_MODE_PLAYBACK", true);
        SetButtonChecked("BUTTON_LIVE", false);
        // Only the local state changes here: the recording selection is dropped and the display
        // put in mode 1. Nothing is sent to the server.
        if (pane != nullptr) {
            pane->selectedRecording = -1;
            if (CameraDisplay *shown = pane->display()) shown->mode.store(1);
            pane->update();
        }
    } else if (const std::optional<QualityButton> quality = QualityButtonNamed(name)) {
        // The four quality buttons act as one group and are updated even without a connection;
        // only the request itself needs a display.
        for (QualityButton b :
             {QualityButton::Low, QualityButton::Medium, QualityButton::High, QualityButton::Best})
            SetButtonChecked(QualityButtonName(b), b == *quality);
        if (d != nullptr) PressQuality(*d, *quality, *sender_);
    } else if (name == "BUTTON_CHAN1" || name == "BUTTON_CHAN2" || name == "BUTTON_CHAN3" ||
               name == "BUTTON_CHAN4" || name == "BUTTON_CHAN_SWITCH") {
        OnCameraCommand(name);
    } else if (name == "BUTTON_SET_MARKER") {
        SetMarkerMode(ButtonChecked("BUTTON_SET_MARKER"));
    } else if (name == "BUTTON_ON_MARKER" || name == "BUTTON_OFF_MARKER") {
        SetMarkerMode(name == "BUTTON_ON_MARKER");
    } else if (name == "BUTTON_SHOW_MOTION") {
        ToggleMotionDisplay();
    } else if (name == "BUTTON_SOUND_MOTION") {
        if (d != nullptr)
            SetSoundOnMotion(*d, ButtonChecked("BUTTON_SOUND_MOTION"), ButtonChecked("BUTTON_SHOW_MOTION"),
                             *sender_);
    } else if (name == "BUTTON_MAXIMIZE") {
        ToggleFullScreen(ButtonChecked("BUTTON_MAXIMIZE"));
    } else if (name == "BUTTON_AUDIO_SEND") {
        PressAudioSend();
    } else if (name == "BUTTON_MOTION") {
        if (motionDlg_ != nullptr) motionDlg_->OpenMotionEditor(current);
    } else if (name == "BUTTON_ADD_RECORD" || name == "BUTTON_RECORD_MANAGER" ||
               name == "BUTTON_EDIT_RECORD") {
        const CameraDisplay *shown = pane != nullptr ? pane->display() : nullptr;
        // Adding and managing pass -1 for no particular entry; only the edit button hands over the
        // schedule selected in the pane.
        const int entry = name == "BUTTON_EDIT_RECORD" && pane != nullptr ? pane->selectedSchedule : -1;
        if (schedulerDlg_ != nullptr && shown != nullptr)
            schedulerDlg_->ShowSchedule(current, shown->channel, entry);
    } else if (name == "BUTTON_EDIT_USERS") {
        dialogs_->ShowUsers(currentDisplay_.load());
    } else if (name == "BUTTON_PTZ") {
        dialogs_->ShowPtz(currentDisplay_.load());
    } else if (name == "BUTTON_ALARM_OUTPUTS") {
        dialogs_->ShowAlarms(currentDisplay_.load());
    } else if (name == "BUTTON_RESOLUTION_MANAGER") {
        dialogs_->ShowQuality(currentDisplay_.load());
    } else if (name == "BUTTON_PRESETS") {
        dialogs_->ShowPresets();
    } else if (name == "BUTTON_EDIT_SERVER") {
        dialogs_->ShowServerEditor(serverSelection_);
    }
    // The buttons of the settings windows (servers, motion, schedules, saved
    // clips, users, file manager, image quality, PTZ, presets, alarms) open
    // those windows; BUTTON_DEL_RECORD has no action.
}

void CViewerDlg::OnButtonDoubleClicked(const std::string &name) {
    const DisplaysHeld held(ImageLock());
    // BUTTON_CHAN plus one character is 12 long, which shuts out BUTTON_CHAN_SWITCH. The range
    // test below then accepts just the digits 1 to 4, as cameras 0 to 3.
    if (name.rfind("BUTTON_CHAN", 0) != 0 || name.size() != 12) return;
    const int camera = name.back() - '1';
    if (camera < 0 || camera > 3) return;
    if (CameraDisplay *d = CurrentConnected()) DoubleClickCameraButton(*d, camera, *sender_);
}

// ---------------------------------------------------------------------------
// Sliders, level bars and lists.

void CViewerDlg::OnTrackbarChanged(const std::string &name, int, int position) {
    const DisplaysHeld held(ImageLock());
    CameraDisplay *d = CurrentConnected();
    const CVideoPanel *pane = panes_[currentDisplay_.load()];
    if (d == nullptr || pane == nullptr) return;
    const ServerEntryPtr &entry = pane->serverEntry();
    // With multiView set, every slider is ignored, including the frame rate and switch time ones,
    // not just the view sliders.
    if (entry && entry->multiView != 0) return;
    // A pane without a server entry counts as not fish-eye, so its two shared sliders mean pan and
    // tilt.
    const bool fishEye = entry && entry->fisheyeFlag != 0;
    const int current = currentDisplay_.load();
    if (name == "SLIDER_ZOOM2") {
        SetZoomView(current, position, false);
    } else if (name == "SLIDER_BOX2") {
        if (fishEye)
            SetBoxView(current, position, false);
        else
            SetPanView(current, position, false);
    } else if (name == "SLIDER_ROT2") {
        if (fishEye)
            SetRotationView(current, position - 179, false);
        else
            SetTiltView(current, position, false);
    } else if (name == "SLIDER_ZOOM") {
        SetMagnifyZoom(*d, position, *sender_);
    } else if (name == "SLIDER_BOX") {
        SetMagnifyTilt(*d, position, *sender_);
    } else if (name == "SLIDER_ROT") {
        SetMagnifyPan(*d, position, *sender_);
    } else if (name == "SLIDER_FPS") {
        SetPlaybackFps(SliderFps(position));
    } else if (name == "SLIDER_SWITCH_TIME") {
        SetSwitchTime(*d, position, *sender_);
    }
}

void CViewerDlg::OnProgressChanged(const std::string &name) {
    const DisplaysHeld held(ImageLock());
    const CSkinDialogProgress *bar = boundProgress(name);
    CameraDisplay *d = CurrentConnected();
    if (bar == nullptr) return;
    const int value = bar->value();
    if (name == "PROGRESS_QUALITY") {
        if (d != nullptr) QualityBarChanged(*d, value, *sender_);
    } else if (name == "PROGRESS_FPS") {
        if (d == nullptr) return;
        // The request may carry a JPEG quality, a frame rate, both or neither, depending on the
        // bar's value and on whether the display uses dial-up quality. Each part is sent only when
        // present.
        const FpsBarRequest request = ProgressFpsRequest(value, usesDialupQuality(*d, version_));
        if (request.jpegQuality) sender_->setJpegQual(*d, *request.jpegQuality);
        if (request.fps) SetPlaybackFps(*request.fps);
    } else if (name == "PROGRESS_SWITCH_TIME") {
        if (d != nullptr) SetSwitchTime(*d, value, *sender_);
    } else if (name == "PROGRESS_ZOOM") {
        CVideoPanel *pane = panes_[currentDisplay_.load()];
        // The bar counts from 0 while the zoom starts 28 higher: bar 0 asks for 28 and bar 72 for
        // 100.
        if (pane != nullptr && pane->display() != nullptr)
            SetMagnifyZoom(*pane->display(), value + 28, *sender_);
    }
}

// Ends the current listening and talking before starting what the line asks for, so a change of
// line does not pile up sessions. It uses the pane's display throughout, so the caller holds the
// image lock, as OnListSelChange does.
void CViewerDlg::AudioLineChosen(int line) {
    CVideoPanel *pane = panes_[currentDisplay_.load()];
    CameraDisplay *d = pane != nullptr ? pane->display() : nullptr;
    if (d == nullptr) return;
    AudioSessionManager &sessions = sound_->sessions();
    if (std::shared_ptr<AudioSession> listening = sessions.listenSession(*d)) listening->RequestStop();
    sessions.StopTalkSessions();
    const AudioLineAction action = nw::AudioLineChosen(line, d->numAudioSources);
    sound_->setSelectedAudioSource(action.listenSource ? *action.listenSource : -1);
    // Talking wins when the action has it, and is started with -1 in place of a source number,
    // just as PressAudioSend does. A line with neither leaves the sound stopped.
    if (action.talk)
        sessions.StartAudioSession(*d, -1);
    else if (action.listenSource)
        sessions.StartAudioSession(*d, *action.listenSource);
}

void CViewerDlg::OnListSelChange(const std::string &name) {
    // The user's choice in the skin's list becomes the window's.
    if (const CSkinDialogCombo *combo = FindList(name)) {
        const int chosen = combo->GetCurSel();
        // The sizes are cast to int so that a combo selection of -1 compares as smaller and stays
        // -1. A line the window does not know also becomes -1.
        if (name == "LIST_SERVER")
            serverSelection_ = chosen < static_cast<int>(serverLines_.size()) ? chosen : -1;
        else if (lists_.count(name) != 0)
            lists_[name].selected = chosen < static_cast<int>(lists_[name].lines.size()) ? chosen : -1;
    }
    // Read after the copy above. When the skin has no such list, this is the selection
    // SelectListLine stored, so the reactions work without the control.
    const int selected = listLines(name).selected;
    const int current = currentDisplay_.load();
    if (name == "LIST_DISPLAY") {
        SwitchCurrentDisplay(current, selected);
    } else if (name == "LIST_SERVER") {
        CVideoPanel *pane = panes_[current];
        if (pane == nullptr) return;
        pane->setCamera(0);
        const std::string server = selected > 0 && selected < static_cast<int>(serverLines_.size())
                                       ? serverLines_[selected]
                                       : std::string();
        setPaneServer(current, serverList_ && !server.empty() ? serverList_->FindServer(server) : nullptr);
        UpdateControls(current);
    } else if (name == "LIST_CHANNEL") {
        if (selected >= 0) SelectChannel(selected);
    } else if (name == "LIST_AUDIO") {
        const DisplaysHeld held(ImageLock());
        if (selected >= 0) AudioLineChosen(selected);
    }
}

// ---------------------------------------------------------------------------
// Menus.

void CViewerDlg::AddServerToMenus(const std::string &name) {
    // The menus and the server combo are changed together, here and in RenameServerInMenus, so
    // that both offer the same names.
    menus_.AddServer(name);
    FillServerCombo();
}

void CViewerDlg::RenameServerInMenus(const std::string &oldName, const std::string &newName) {
    menus_.RenameServer(oldName, newName);
    FillServerCombo();
}

void CViewerDlg::OnServerMenu(int id) {
    if (const std::optional<std::string> server = menus_.ServerForCommand(id))
        if (serverList_) serverList_->ConnectDisplayByName(*server, currentDisplay_.load(), 1.0f);
}

void CViewerDlg::OnDisplayMenu(int id) {
    const int current = currentDisplay_.load();
    CVideoPanel *pane = panes_[current];
    CameraDisplay *d = pane != nullptr ? pane->display() : nullptr;
    // The decoding depends on the number of POS sources, so it must match the number the menu was
    // built with; without a display it is 0.
    const OptionsCommand command = menus_.DecodeOptionsCommand(id, d != nullptr ? d->numPos : 0);
    switch (command.kind) {
    case OptionsCommand::Kind::Disconnect: DisconnectDisplay(current); break;
    case OptionsCommand::Kind::ResetWindow:
        // A lock declared in the if's initialiser lives to the end of the whole statement, so the
        // display found after it stays valid throughout the body.
        if (const DisplaysHeld held(ImageLock()); CameraDisplay *shown = CurrentConnected()) {
            shown->boxSize = kMinMagnifyZoom;
            SetSliderPosition("SLIDER_ZOOM", static_cast<int>(kMinMagnifyZoom));
            SetProgressValue("PROGRESS_ZOOM", 0);
            sender_->updateMagnBox(*shown, false);
        }
        break;
    case OptionsCommand::Kind::PosSearch: ShowPosSearch(); break;
    case OptionsCommand::Kind::ShowPos:
        // d was fetched without the lock and the display may have gone since. It is used only if,
        // under the lock, it is still the current pane's connected display; StopPos makes the same
        // check.
        if (const DisplaysHeld held(ImageLock()); CurrentConnected() == d && d != nullptr)
            d->posSource = command.posSource;
        break;
    case OptionsCommand::Kind::StopPos:
        if (const DisplaysHeld held(ImageLock()); CurrentConnected() == d && d != nullptr)
            StopPosText(*d, *sender_);
        break;
    case OptionsCommand::Kind::None: break;
    }
}

// The menu's contents follow the given pane, but OnServerMenu and OnDisplayMenu act on the current
// one. A caller therefore has to make the pane current before popping up its menu.
void CViewerDlg::PopupServerMenu(int paneIndex, const QPoint &globalPos) {
    if (paneIndex < 0 || paneIndex >= kPaneCount || panes_[paneIndex] == nullptr) return;
    const bool connected = ConnectedDisplay(paneIndex) != nullptr;
    int numPos = 0, posSource = 0;
    if (connected) {
        const CameraDisplay *d = panes_[paneIndex]->display();
        numPos = d != nullptr ? d->numPos : 0;
        posSource = d != nullptr ? d->posSource : 0;
        // Must come before optionsItems() is read below, so the menu lists this display's POS
        // sources and not those of the last one.
        menus_.SetPosItems(numPos);
    }
    CTitleMenu menu(this);
    menu.AddTitle(connected ? kOptionsMenuTitle : kConnectMenuTitle);
    menu.SetTitleColours(MakeColourRef(255, 0, 0), MakeColourRef(187, 0, 0));
    for (const ServerMenuItem &item : connected ? menus_.optionsItems() : menus_.serverItems()) {
        // The POS source shown on the pane (chosen here or by a POS jump) is checked.
        const OptionsCommand command =
            connected ? menus_.DecodeOptionsCommand(item.id, numPos) : OptionsCommand{};
        menu.AppendItem(item.id, item.text,
                        command.kind == OptionsCommand::Kind::ShowPos && command.posSource == posSource);
    }
    // The displays can change while the menu is open. Only the chosen id is carried on, and the
    // handlers look up the pane and its display afresh.
    const int id = menu.Track(globalPos);
    switch (RouteMenuCommand(id)) {
    case MenuCommandKind::Server: OnServerMenu(id); break;
    case MenuCommandKind::Options: OnDisplayMenu(id); break;
    case MenuCommandKind::None: break;
    }
}

// ---------------------------------------------------------------------------
// Wheel and keys.

int CViewerDlg::RouteWheelTurn(const QPoint &point, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                               int delta) {
    lastMouse_ = point;
    std::vector<WheelRect> rects;
    // One rectangle is added per pane, with a placeholder for a missing one, so that a position in
    // rects is also the pane's index and target.pane can be used directly on panes_.
    for (const CVideoPanel *p : panes_) {
        const QRect g = p != nullptr ? p->geometry() : QRect();
        rects.push_back(p != nullptr ? WheelRect{g.x(), g.y(), g.width(), g.height()}
                                     : WheelRect{-1, -1, -1, -1});
    }
    const WheelTarget target = RouteWheel(rects, std::nullopt, point.x(), point.y());
    // The pane's answer is final: if it returns 0, the turn is not offered to the rulers, which
    // get their chance only when no pane is the target.
    if (target.kind == WheelTarget::Kind::Pane)
        return panes_[target.pane]->HandleWheel(modifiers, buttons, delta);
    return RouteWheelToRuler(point, delta) ? 1 : 0;
}

void CViewerDlg::wheelEvent(QWheelEvent *event) {
    // position() is relative to this window, the same frame in which the panes' geometry is
    // compared. A turn nobody took goes on to the base class.
    if (RouteWheelTurn(event->position().toPoint(), event->modifiers(), event->buttons(),
                       event->angleDelta().y()) != 0)
        event->accept();
    else
        CSkinDialog::wheelEvent(event);
}

void CViewerDlg::moveEvent(QMoveEvent *event) {
    CSkinDialog::moveEvent(event);
    // The window can be moved before SetUpCommands has made the dialogs and after EndCommands has
    // released them.
    if (dialogs_) dialogs_->MainWindowMoved();
}

void CViewerDlg::mouseMoveEvent(QMouseEvent *event) {
    CSkinDialog::mouseMoveEvent(event);
    lastMouse_ = event->position().toPoint();
}

bool CViewerDlg::PreTranslateKey(int key) {
    switch (key) {
    case Qt::Key_F1:
    case Qt::Key_F2: ShowAbout(); return true;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;  // the window never closes by keyboard
    default: return false;
    }
}

void CViewerDlg::ShowAbout() { dialogs_->ShowAbout(); }

bool CViewerDlg::eventFilter(QObject *watched, QEvent *event) {
    // The filter receives the events of every object in the application, so the cast to QWidget is
    // valid only after the isWidgetType() test.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const QWidget *w = static_cast<QWidget *>(watched);
        // Restricts the hook to widgets inside this window, so separate dialogs keep their own use
        // of Escape and Enter. Returning true stops the key from reaching its widget.
        if (w->window() == this && PreTranslateKey(static_cast<QKeyEvent *>(event)->key())) return true;
    }
    return CSkinDialog::eventFilter(watched, event);
}

}  // namespace nw

namespace nw {

void CViewerDlg::showPaneMenu(int index, const QPoint &globalPos) { PopupServerMenu(index, globalPos); }

}  // namespace nw
