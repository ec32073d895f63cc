/*
 * Lets an administrator edit a display's user accounts and send system commands to its server.
 * ShowUsers loads the display's records into model_, and the controls and model_.fields are kept
 * in step by ShowFields and ReadFields. Edits stay in the model until OnOK writes them to the
 * display and sends them; OnCancel drops them. Work on the display goes through the host by pane
 * number and is done only while the session that was opened is still there.
 */
#include "dialogs/admin_dialog.h"

#include "connection/admin_commands.h"
#include "connection/camera_display.h"
#include "dialogs/dialog_host.h"
#include "dialogs/dialog_prompts.h"
#include "dialogs/user_edit_dialog.h"
#include "skinning/skin_button.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_list_box.h"

namespace nw {

namespace {

constexpr char kCloseQuestion[] =
    "You have made changes to the Administration Dialog.\n\nWould you like to save your changes before you "
    "exit??";

void SetChecked(CSkinDialogButton *b, bool on) {
    if (b != nullptr) b->SetChecked(on ? 1 : 0);
}
bool Checked(CSkinDialogButton *b) { return b != nullptr && b->IsChecked(); }
void Enable(CSkinDialogButton *b, bool on) {
    if (b != nullptr) b->setEnabled(on);
}

}  // namespace

CAdminDlg::CAdminDlg(QWidget *owner, DialogHost &host, DialogPrompts *prompts, AdminSettings settings)
    : CSkinDialog(owner), host_(host), prompts_(prompts), settings_(std::move(settings)) {
    setWindowTitle("Administration");
}

CAdminDlg::~CAdminDlg() = default;

bool CAdminDlg::OnInitDialog() {
    SetSkinFile(kAdminSkin);
    const bool ok = CSkinDialog::OnInitDialog();
    // The editor hands its fields to EditorAccepted, whose result tells it whether they were
    // taken. It must exist before a button handler or OnOK uses it.
    editor_ = std::make_unique<CUserEditDlg>(
        parentWidget(), [this](const UserEditorFields &fields) { return EditorAccepted(fields); });
    return ok;
}

void CAdminDlg::OnSkinLoaded() {
    for (const char *name :
         {"BUTTON_OK", "BUTTON_CANCEL", "BUTTON_ADMIN", "BUTTON_ADD", "BUTTON_DELETE", "BUTTON_UPGRADE"})
        FindButton(name, true);
    FindListBox("LIST_USER", true);
    // The passwords are never shown.
    for (const char *name : {"EDIT_PASSWORD", "EDIT_VERIFY"})
        if (CSkinEdit *e = FindEdit(name, true)) e->SetPassword(true);
}

// A pane number can come to stand for another display or a new session while the dialog is open.
// Both the pointer and the session start must match, or use is not called and the result is false.
// The reference is meant for the callback only.
bool CAdminDlg::WithOpenedDisplay(const std::function<void(CameraDisplay &)> &use) {
    bool done = false;
    host_.WithDisplay(model_.displayId(), [&](CameraDisplay *d) {
        if (d == nullptr || d != opened_ || d->sessionStart != openedSession_) return;
        use(*d);
        done = true;
    });
    return done;
}

bool CAdminDlg::ShowUsers(int pane) {
    bool opened = false;
    host_.WithDisplay(pane, [&](CameraDisplay *d) {
        if (d == nullptr) return;
        opened = model_.Open(d->users, d->userCount, pane, d->numCams, d->numAudioSources,
                             static_cast<uint32_t>(d->accessFlags));
        // The identity is remembered only when the model accepted the display, as
        // WithOpenedDisplay compares against it later.
        if (opened) {
            opened_ = d;
            openedSession_ = d->sessionStart;
        }
    });
    if (!opened) return false;
    // The skin and the editor are set up once, before ShowModel looks for the controls.
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    open_ = true;
    ShowModel();
    show();
    raise();
    activateWindow();
    return true;
}

// Ignores other panes and a dialog that is already closed; otherwise pending edits are dropped, as
// their display is gone.
void CAdminDlg::DisplayEnded(int pane) {
    if (!open_ || pane != model_.displayId()) return;
    OnCancel();
}

void CAdminDlg::ShowModel() {
    if (CSkinDialogListBox *list = FindListBox("LIST_USER")) {
        list->ResetContent();
        for (const std::string &line : model_.Lines()) list->AddString(line);
        // Selected after the list is refilled, since the index refers to the new lines.
        list->SetCurSel(model_.selected());
    }
    ShowFields();
}

void CAdminDlg::ShowFields() {
    const AdminFields &f = model_.fields;
    if (CSkinEdit *e = FindEdit("EDIT_PASSWORD")) e->SetText(f.password);
    if (CSkinEdit *e = FindEdit("EDIT_VERIFY")) e->SetText(f.verify);
    SetChecked(FindButton("BUTTON_ADMIN"), f.admin);
    const AdminButtons b = model_.buttons();
    Enable(FindButton("BUTTON_DELETE"), b.deleteEnabled);
    Enable(FindButton("BUTTON_ADMIN"), b.adminEnabled);
    Enable(FindButton("BUTTON_UPGRADE"), b.upgradeEnabled);
    // The e-mail box stands for the whole e-mail group: without it the two flags are neither shown
    // here nor read in ReadFields.
    if (CSkinEdit *e = FindEdit("EDIT_EMAIL")) {
        e->SetText(f.email);
        SetChecked(FindButton("BUTTON_EMAIL_IP"), f.emailOnNetChange);
        SetChecked(FindButton("BUTTON_EMAIL_MOTION"), f.emailOnMotion);
    }
}

void CAdminDlg::ReadFields() {
    AdminFields &f = model_.fields;
    if (CSkinEdit *e = FindEdit("EDIT_PASSWORD")) f.password = e->GetText();
    if (CSkinEdit *e = FindEdit("EDIT_VERIFY")) f.verify = e->GetText();
    f.admin = Checked(FindButton("BUTTON_ADMIN"));
    if (CSkinEdit *e = FindEdit("EDIT_EMAIL")) {
        f.email = e->GetText();
        f.emailOnNetChange = Checked(FindButton("BUTTON_EMAIL_IP"));
        f.emailOnMotion = Checked(FindButton("BUTTON_EMAIL_MOTION"));
    } else {
        // Without an e-mail box the address and flags are cleared, whereas missing password boxes
        // leave the model's texts as they were.
        f.email.clear();
        f.emailOnNetChange = f.emailOnMotion = false;
    }
}

void CAdminDlg::OnListBoxSelChange(const std::string &name) {
    if (name != "LIST_USER") return;
    CSkinDialogListBox *list = FindListBox("LIST_USER");
    // The controls still show the previously selected user, so they are read before the model
    // moves to the new line.
    ReadFields();
    if (const auto bad = model_.SelectLine(list ? list->GetCurSel() : -1)) {
        // On a refusal the list goes back to the remembered line and the fields are not reloaded,
        // so the user can correct what was typed.
        if (list) list->SetCurSel(model_.remembered());
        PromptsOr(prompts_).Message(this, *bad);
        return;
    }
    ShowFields();
}

void CAdminDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_CLOSE") {
        Close();
    } else if (name == "BUTTON_OK") {
        OnOK();
    } else if (name == "BUTTON_CANCEL") {
        OnCancel();
    } else if (name == "BUTTON_ADD") {
        editor_->ShowUser(model_.BeginAdd(settings_.proposedPassword), model_.cameraCount(),
                          model_.audioCount());
    } else if (name == "BUTTON_EDIT") {
        // Without a record to edit there are no fields, and the editor is not opened.
        if (const auto fields = model_.BeginEdit())
            editor_->ShowUser(*fields, model_.cameraCount(), model_.audioCount());
    } else if (name == "BUTTON_DELETE") {
        // An editor open on a record would store into the wrong place.
        if (model_.DeleteSelected()) {
            editor_->hide();
            ShowModel();
        }
    } else if (name == "BUTTON_REBOOT") {
        SystemCommand("Are you sure you want to reboot the server?", "Reboot", kRebootCommand);
    } else if (name == "BUTTON_SHUTDOWN") {
        SystemCommand("Are you sure you want to shutdown the server?", "Shutdown", kHaltCommand);
    } else if (name == "BUTTON_UPGRADE") {
        Upgrade();
    }
}

// Commits the shown fields before asking whether anything changed. A refusal ignored here is not
// lost: answering Yes runs OnOK, which commits again, shows the message and keeps the dialog open.
// Cancel also leaves it open.
void CAdminDlg::Close() {
    ReadFields();
    model_.CommitSelected();  // its result does not stop the close
    if (!model_.changed()) {
        OnCancel();
        return;
    }
    switch (PromptsOr(prompts_).AskYesNoCancel(this, kCloseQuestion, "Save Changes?")) {
    case DialogPrompts::Answer::Yes: OnOK(); break;
    case DialogPrompts::Answer::No: OnCancel(); break;
    case DialogPrompts::Answer::Cancel: break;
    }
}

void CAdminDlg::OnOK() {
    ReadFields();
    if (const auto bad = model_.CommitSelected()) {
        PromptsOr(prompts_).Message(this, *bad);
        return;
    }
    hide();
    editor_->hide();
    open_ = false;
    const uint32_t version = host_.ClientVersion();
    // If the session has ended or been replaced, nothing is stored or sent and the edits are lost
    // with the closed dialog. Otherwise the display's own table is replaced first, then sent.
    WithOpenedDisplay([&](CameraDisplay &d) {
        d.users = model_.records();
        d.userCount = model_.count();
        SendUserList(d, version);
    });
}

void CAdminDlg::OnCancel() {
    // The display's own table was never changed: the edits are dropped.
    hide();
    // The editor is created in OnInitDialog, so it can still be null here.
    if (editor_) editor_->hide();
    open_ = false;
}

// Declining changes nothing. After a yes the command goes out first, because it needs the display
// that CloseDisplay then ends; pending user edits are dropped.
void CAdminDlg::SystemCommand(const char *question, const char *caption, const char *command) {
    if (!PromptsOr(prompts_).AskYesNo(this, question, caption)) return;
    WithOpenedDisplay([&](CameraDisplay &d) { SendSystemCommand(&d, command); });
    const int pane = model_.displayId();
    OnCancel();
    host_.CloseDisplay(pane);
}

void CAdminDlg::Upgrade() {
    const std::string initial = "upgrade=" + settings_.upgradeSource + ";";
    const auto text = PromptsOr(prompts_).AskText(this, "Upgrade", "Enter Upgrade Command", initial, false,
                                                  kMaxSystemCommandLength);
    if (!text) return;
    // Checked again here, so that a longer text from the prompt is refused with a message and not
    // sent. A cancelled prompt returned before this.
    if (text->size() > static_cast<size_t>(kMaxSystemCommandLength)) {
        PromptsOr(prompts_).Message(this, {"The command can be at most 199 characters long.", "Upgrade"});
        return;
    }
    WithOpenedDisplay([&](CameraDisplay &d) { SendSystemCommand(&d, *text); });
}

// On a refusal the message belongs to the editor window and the list stays as it was. On success
// list and fields are redrawn from the model; nothing is sent until OnOK.
bool CAdminDlg::EditorAccepted(const UserEditorFields &fields) {
    if (const auto bad = model_.AcceptEditor(fields)) {
        PromptsOr(prompts_).Message(editor_.get(), *bad);
        return false;
    }
    ShowModel();
    return true;
}

}  // namespace nw
