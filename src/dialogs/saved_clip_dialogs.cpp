/*
 * Runs two skin windows for clips: one names a marked interval and saves it, the other lists saved
 * clips to open or delete. Both remember the pane and a local flag from the call that shows them.
 * That flag picks the route later: local work goes to the clip functions or the recordings host,
 * while DVR work becomes a command sent to the pane's display. The skin is loaded on the first
 * showing, and closing only hides the window, so the objects are used again.
 */
#include "dialogs/saved_clip_dialogs.h"

#include "connection/camera_display.h"
#include "connection/display_commands.h"
#include "dialogs/dialog_host.h"
#include "dialogs/dialog_prompts.h"
#include "dialogs/recordings_dialog_host.h"
#include "recordings/playback_clock.h"
#include "recordings/saved_intervals.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_edit.h"

namespace nw {

namespace {

// A skin without the button is accepted and the call does nothing.
void Enable(CSkinDialog &w, const char *name, bool on) {
    if (CSkinDialogButton *b = w.FindButton(name)) b->setEnabled(on);
}

}  // namespace

CSaveIntervalDlg::CSaveIntervalDlg(QWidget *owner, DialogHost &host, RecordingsDialogHost &recordings,
                                   DialogPrompts *prompts)
    : CSkinDialog(owner), host_(host), recordings_(recordings), prompts_(prompts) {
    setWindowTitle("Record Scheduler");
}

bool CSaveIntervalDlg::OnInitDialog() {
    SetSkinFile(kSaveIntervalSkin);
    return CSkinDialog::OnInitDialog();
}

void CSaveIntervalDlg::OnSkinLoaded() {
    FindButton("BUTTON_OK");
    FindEdit("EDIT_NAME");
}

void CSaveIntervalDlg::ShowSaveInterval(int pane, bool local, const Timeval &start, const Timeval &end) {
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    pane_ = pane;
    local_ = local;
    start_ = start;
    end_ = end;
    if (local) {
        // A local save does not read BUTTON_LOCAL, so the button that flips it is disabled.
        Enable(*this, "BUTTON_CHANGE_LOCAL", false);
    } else {
        Enable(*this, "BUTTON_CHANGE_LOCAL", true);
        Enable(*this, "BUTTON_LOCAL", true);
        // The choice to send the clip here is cleared at each opening for a DVR and does not carry
        // over from the last save.
        if (CSkinDialogButton *b = FindButton("BUTTON_LOCAL")) b->SetChecked(0);
    }
    show();
    raise();
}

void CSaveIntervalDlg::Save(const std::string &typed) {
    // The name is cut once, up front, so the saved clip, the message and the DVR command all use
    // the same text.
    const std::string name = typed.substr(0, kMaxClipNameLength);
    if (local_) {
        SystemPlaybackClock clock;
        const int result = SaveInterval(name, start_, end_, 0,
                                        static_cast<int32_t>(recordings_.ClientVersionOf()), clock.Now());
        // The result code is turned into the user's message whether the save worked or not, and
        // the window is hidden afterwards in both cases.
        PromptsOr(prompts_).Message(this, SaveIntervalMessage(result, name));
    } else {
        const CSkinDialogButton *toClient = FindButton("BUTTON_LOCAL");
        const bool sendHere = toClient != nullptr && toClient->IsChecked();
        const DisplayCommands commands(recordings_.CommandContext());
        host_.WithDisplay(pane_, [&](CameraDisplay *d) {
            if (!d) return;
            // The display gets the name before the command goes out, and only when the clip is to
            // come here; otherwise its saveName is left alone.
            if (sendHere) d->saveName = name;
            commands.sendInterval(d, name, start_, end_, sendHere);
        });
    }
    hide();
}

void CSaveIntervalDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_CHANGE_LOCAL") {
        // BUTTON_CHANGE_LOCAL works as a switch for the separate BUTTON_LOCAL, whose check Save
        // reads later.
        if (CSkinDialogButton *b = FindButton("BUTTON_LOCAL")) b->SetChecked(b->IsChecked() ? 0 : 1);
    } else if (name == "BUTTON_CANCEL") {
        hide();
    } else if (name == "BUTTON_OK") {
        const CSkinEdit *edit = FindEdit("EDIT_NAME");
        Save(edit ? edit->GetText() : std::string());
    }
}

CSavedClipDlg::CSavedClipDlg(QWidget *owner, DialogHost &host, RecordingsDialogHost &recordings,
                             DialogPrompts *prompts)
    : CSkinDialog(owner), host_(host), recordings_(recordings), prompts_(prompts) {
    setWindowTitle("Record Scheduler");
}

bool CSavedClipDlg::OnInitDialog() {
    SetSkinFile(kSavedClipSkin);
    return CSkinDialog::OnInitDialog();
}

void CSavedClipDlg::OnSkinLoaded() { FindList("LIST_FILENAMES"); }

void CSavedClipDlg::ShowList() {
    Enable(*this, "BUTTON_OK", list_.okEnabled);
    Enable(*this, "BUTTON_DELETE", list_.deleteEnabled);
    CSkinDialogCombo *combo = FindList("LIST_FILENAMES");
    if (!combo) return;
    // The old lines go first, or repeated showings would pile up duplicates. The selection comes
    // last because its line must already be in the list.
    combo->ResetContent();
    for (const std::string &line : list_.lines) combo->AddString(line);
    combo->SetCurSel(list_.selected);
}

void CSavedClipDlg::ShowClips(int pane, bool local) {
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    pane_ = pane;
    local_ = local;
    SettleClipList(list_);
    if (local) {
        FillClipList(list_, ListSavedClips(0));
    } else {
        // The DVR's answer reaches the list through the session; the lines
        // shown last stay until then.
        const DisplayCommands commands(recordings_.CommandContext());
        // This only sends the request and does not wait, so ShowList below runs with whatever
        // list_ holds at that moment.
        host_.WithDisplay(pane, [&](CameraDisplay *d) { commands.requestClipList(d); });
    }
    ShowList();
    show();
    raise();
    shown_ = true;
}

void CSavedClipDlg::SelectLine(int line) {
    // The choice is kept in list_, which is where Open and Delete look for it; they do not ask the
    // combo.
    list_.selected = line;
    SettleClipList(list_);
}

void CSavedClipDlg::OnListSelChange(const std::string &name) {
    if (name != "LIST_FILENAMES") return;
    if (const CSkinDialogCombo *combo = FindList("LIST_FILENAMES")) SelectLine(combo->GetCurSel());
}

void CSavedClipDlg::Open() {
    const std::string name = SelectedClip(list_);
    // With no clip selected nothing is opened and the window stays up.
    if (name.empty()) return;
    if (local_) {
        recordings_.PlayClip(pane_, name);
    } else {
        const DisplayCommands commands(recordings_.CommandContext());
        host_.WithDisplay(pane_, [&](CameraDisplay *d) { commands.openClip(d, name); });
    }
    shown_ = false;
    hide();
}

void CSavedClipDlg::Delete() {
    const std::string name = SelectedClip(list_);
    // The name is tested first, so no question appears without a clip. The question is answered
    // before the display is requested, so the display is not held while the user decides.
    if (name.empty() || !PromptsOr(prompts_).AskYesNo(this, DeleteClipQuestion(name), "")) return;
    if (local_) {
        DeleteSavedClip(name, 0);
    } else {
        const DisplayCommands commands(recordings_.CommandContext());
        host_.WithDisplay(pane_, [&](CameraDisplay *d) { commands.deleteClip(d, name); });
    }
    // The line stays until the list is filled again.
}

void CSavedClipDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_OK") {
        Open();
    } else if (name == "BUTTON_CANCEL") {
        shown_ = false;
        hide();
    } else if (name == "BUTTON_DELETE") {
        Delete();
    }
}

}  // namespace nw
