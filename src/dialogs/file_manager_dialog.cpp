/*
 * Lists one camera's recordings and lets the user play, export, delete or verify the selected one.
 * ShowFileManager copies the list and the access rights out of the pane's display, or takes the
 * local recordings, and the other methods then work on that copy. The selected index ties list,
 * lines and list box together: each change of it is followed by UpdateFileButtons, which derives
 * the buttons from list, selection and rights. Verification runs on the job's worker thread and
 * reports back through the GUI thread.
 */
#include "dialogs/file_manager_dialog.h"

#include "connection/camera_display.h"
#include "connection/display_commands.h"
#include "dialogs/dialog_host.h"
#include "dialogs/dialog_prompts.h"
#include "dialogs/recordings_dialog_host.h"
#include "recordings/time_arith.h"
#include "skinning/skin_button.h"
#include "skinning/skin_list_box.h"
#include "skinning/skin_panel.h"

#include <QPointer>
#include <algorithm>

namespace nw {

namespace {

constexpr char kAppCaption[] = "Nightwarden";

}  // namespace

// Keeps references to both hosts and the calendar, so they must outlive the dialog. The skin is
// not loaded here but on the first ShowFileManager call.
CFileManagerDlg::CFileManagerDlg(QWidget *owner, DialogHost &host, RecordingsDialogHost &recordings,
                                 DialogPrompts *prompts, const LocalCalendar &calendar)
    : CSkinDialog(owner),
      host_(host),
      recordings_(recordings),
      prompts_(prompts),
      calendar_(calendar),
      job_([&recordings](std::function<void()> f) { recordings.PostToGui(std::move(f)); }, kAppCaption) {
    setWindowTitle("File Manager");
}

// Waits for a running watermark check, so destroying the dialog can block until the worker thread
// returns.
CFileManagerDlg::~CFileManagerDlg() { job_.Join(); }

bool CFileManagerDlg::OnInitDialog() {
    SetSkinFile(kFileManagerSkin);
    return CSkinDialog::OnInitDialog();
}

void CFileManagerDlg::OnSkinLoaded() {
    FindButton("BUTTON_EXIT", true);
    FindListBox("LIST_FILES", true);
    // OnButtonClicked has no action for this button, so it is disabled here and UpdateFileButtons
    // leaves it alone.
    if (CSkinDialogButton *b = FindButton("BUTTON_EMPTY")) b->setEnabled(false);
}

void CFileManagerDlg::ShowFileManager(int pane, int camera, bool show) {
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    pane_ = pane;
    camera_ = camera;
    // Reset on each call so that rights from an earlier pane do not carry over. Unless the lambda
    // below runs to its end with a usable display, these values stand and the local recordings are
    // shown.
    network_ = false;
    access_ = FileAccess{};
    access_.cdMode = recordings_.Source().cdMode;
    bool notReady = false;
    KeyEventList fromDisplay;
    if (pane >= 0) {
        host_.WithDisplay(pane, [&](CameraDisplay *d) {
            // A pane that is playing local recordings or a local file has no server list to offer,
            // so it is treated like a pane without a display.
            if (!d || d->localRecordings.load() != 0 || d->localFile != 0) return;
            if (camera < 0 || camera >= kMaxCameras) return;
            network_ = true;
            access_.hasDisplay = true;
            access_.serverVersion = d->serverVersion;
            access_.accessFlags = d->accessFlags;
            access_.loginState = d->loginState;
            const auto &keys = d->keyEventLists[static_cast<size_t>(camera)];
            const int n = d->keyEventCounts[static_cast<size_t>(camera)];
            // The count is kept apart from the vector, so it is clamped to the vector's size
            // before it serves as an iterator offset: a count of 12 with 10 stored entries copies
            // 10, a negative one copies none.
            if (keys)
                fromDisplay.assign(
                    keys->begin(),
                    keys->begin() + std::clamp<ptrdiff_t>(n, 0, static_cast<ptrdiff_t>(keys->size())));
            notReady = d->keyEventsComplete[static_cast<size_t>(camera)] == 0;
        });
    }
    list_ = network_ ? std::move(fromDisplay) : recordings_.LocalRecordingList();
    selected_ = list_.empty() ? -1 : 0;
    FillFileList();
    shown_ = show;
    if (show) {
        this->show();
        raise();
    }
    // Shown only now, after WithDisplay has returned, because a modal box inside the lambda would
    // hold the image lock until the user closed it.
    if (network_ && notReady && show)
        PromptsOr(prompts_).Message(this, DialogMessage{kFileListNotReadyText, "File List Is Not Ready"});
}

void CFileManagerDlg::FillFileList() {
    lines_.clear();
    for (const RecordedFileEntry &e : list_) lines_.push_back(FormatFileLine(e, calendar_));
    // Pulls a selection past the end back to the last line; an empty list gives -1, no selection.
    if (selected_ >= static_cast<int>(lines_.size())) selected_ = static_cast<int>(lines_.size()) - 1;
    if (CSkinDialogListBox *box = FindListBox("LIST_FILES")) {
        box->ResetContent();
        for (const std::string &line : lines_) box->AddString(line);
        box->SetCurSel(selected_);
    }
    UpdateFileButtons();
}

void CFileManagerDlg::UpdateFileButtons() {
    buttons_ = FileButtonsFor(list_, selected_, access_);
    const struct {
        const char *name;
        bool on;
    } states[] = {{"BUTTON_OPEN", buttons_.open},
                  {"BUTTON_SAVE", buttons_.save},
                  {"BUTTON_VERIFY", buttons_.verify},
                  {"BUTTON_DELETE", buttons_.remove}};
    for (const auto &s : states)
        if (CSkinDialogButton *b = FindButton(s.name)) b->setEnabled(s.on);
    // The two panels exclude each other: CD mode shows the verify panel in place of the delete
    // panel.
    if (CSkinPanel *verify = FindPanel("PANEL_VERIFY")) verify->Show(buttons_.verifyPanel);
    if (CSkinPanel *remove = FindPanel("PANEL_DELETE")) remove->Show(!buttons_.verifyPanel);
}

void CFileManagerDlg::SelectLine(int line) {
    // An index outside the list clears the selection instead of being clamped to the nearest line.
    selected_ = line >= 0 && line < static_cast<int>(list_.size()) ? line : -1;
    if (CSkinDialogListBox *box = FindListBox("LIST_FILES")) box->SetCurSel(selected_);
    UpdateFileButtons();
}

// Searches from the end, so with recordings starting at 100, 200 and 300 and t at 250 it selects
// the one at 200. Entries of other types are skipped in the search, but the fallback takes the
// last line whatever its type.
bool CFileManagerDlg::SelectRecordingBefore(const Timeval &t) {
    int found = -1;
    for (int i = static_cast<int>(list_.size()) - 1; i >= 0 && found < 0; --i)
        if (list_[static_cast<size_t>(i)].type == kEntryRecording &&
            TimeIsBefore(list_[static_cast<size_t>(i)].start, t))
            found = i;
    if (found < 0) found = static_cast<int>(list_.size()) - 1;
    SelectLine(found);
    return found >= 0;
}

bool CFileManagerDlg::Selected(RecordedFileEntry &entry) const {
    if (selected_ < 0 || selected_ >= static_cast<int>(list_.size())) return false;
    entry = list_[static_cast<size_t>(selected_)];
    return true;
}

void CFileManagerDlg::OnListBoxSelChange(const std::string &name) {
    if (name != "LIST_FILES") return;
    // The box already shows the user's choice, so only the index is taken over, without the
    // SetCurSel that SelectLine would do.
    if (const CSkinDialogListBox *box = FindListBox("LIST_FILES")) selected_ = box->GetCurSel();
    UpdateFileButtons();
}

void CFileManagerDlg::OnListBoxDoubleClicked(const std::string &name) {
    if (name == "LIST_FILES") OpenRecordedFile();
}

// Returns the pane for the playback, the current one when the window was opened for local
// recordings, or -1 when nothing is selected. The window is hidden afterwards.
int CFileManagerDlg::OpenRecordedFile() {
    RecordedFileEntry e;
    if (!Selected(e)) return -1;
    recordings_.PlayAt(e.start);
    CloseFileManager();
    return pane_ >= 0 ? pane_ : host_.CurrentPane();
}

void CFileManagerDlg::SaveRecordedFile() {
    RecordedFileEntry e;
    if (!Selected(e)) return;
    Timeval end = e.end;
    // A zero end means the recording has no end time yet; the display's server time then closes
    // the export range. Without a display the end stays zero.
    if (end.seconds == 0) {
        host_.WithDisplay(pane_ >= 0 ? pane_ : host_.CurrentPane(), [&](CameraDisplay *d) {
            if (d) end = d->serverTime;
        });
    }
    const int pane = OpenRecordedFile();
    recordings_.StartExport(pane >= 0 ? pane : host_.CurrentPane(), e.start, end);
}

// The index stays put, so the entry after the removed one becomes selected. Removing index 2 of
// three lines selects 1, and removing the only line gives -1.
void CFileManagerDlg::RemoveSelectedLine() {
    if (selected_ < 0 || selected_ >= static_cast<int>(list_.size())) return;
    list_.erase(list_.begin() + selected_);
    if (selected_ >= static_cast<int>(list_.size())) selected_ = static_cast<int>(list_.size()) - 1;
    FillFileList();
}

void CFileManagerDlg::DeleteRecordedFile() {
    RecordedFileEntry e;
    // The right to delete is worked out again here, so the method does not depend on the button
    // having been disabled.
    if (!Selected(e) || !FileButtonsFor(list_, selected_, access_).remove) return;
    if (!network_) {
        if (DeleteRecording(0, nullptr, e.start, false, nullptr)) recordings_.LocalRecordingsDeleted();
        RemoveSelectedLine();
        return;
    }
    bool sent = false;
    const DisplayCommands commands(recordings_.CommandContext());
    host_.WithDisplay(pane_,
                      [&](CameraDisplay *d) { sent = commands.deleteServerRecording(d, e.start, false); });
    // For a server recording the line goes once the command is sent; the server's reply is not
    // awaited.
    if (sent) RemoveSelectedLine();
}

void CFileManagerDlg::StartWatermarkVerification() {
    RecordedFileEntry e;
    const bool any = Selected(e);
    // The report runs later on the GUI thread, when the dialog may be gone. The QPointer then
    // reads null and the message is dropped; prompts is copied so that the lambda need not reach
    // through the dialog for it.
    QPointer<CFileManagerDlg> self(this);
    DialogPrompts *prompts = prompts_;
    const bool started = job_.Start(recordings_.Source(), camera_, any ? &e.start : nullptr,
                                    [self, prompts](const DialogMessage &m) {
                                        if (self) PromptsOr(prompts).Message(self, m);
                                    });
    // Start refuses while an earlier check has not yet delivered its message.
    if (!started) PromptsOr(prompts_).Message(this, DialogMessage{kWatermarkBusyText, kAppCaption});
}

void CFileManagerDlg::CloseFileManager() {
    shown_ = false;
    hide();
}

void CFileManagerDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_EXIT" || name == "BUTTON_CLOSE")
        CloseFileManager();
    else if (name == "BUTTON_DELETE")
        DeleteRecordedFile();
    else if (name == "BUTTON_OPEN")
        OpenRecordedFile();
    else if (name == "BUTTON_SAVE")
        SaveRecordedFile();
    else if (name == "BUTTON_VERIFY")
        StartWatermarkVerification();
}

}  // namespace nw
