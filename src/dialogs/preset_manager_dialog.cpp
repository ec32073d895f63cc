/*
 * Keeps the skin's controls and state_ in step and leaves the decisions to the functions of
 * preset_manager_logic. A selection change or a delete copies the list's selection into state_,
 * calls a logic function, and ShowState pushes the result back to the controls. Saving takes two
 * steps: SaveLayoutAsPreset hands the panes' layout to the save dialog, whose OK calls back into
 * SaveNamedPreset. Saving and deleting end by writing the whole table to the file. Opening runs on
 * a worker thread that the destructor waits for.
 */
#include "dialogs/preset_manager_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/dialog_prompts.h"
#include "skinning/skin_button.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_list_box.h"

namespace nw {
namespace {

// Takes the result of FindButton directly: a null pointer, for a button that was not found, is
// passed over.
void Enable(CSkinDialogButton *b, bool on) {
    if (b != nullptr) b->setEnabled(on);
}

}  // namespace

CSavePresetDlg::CSavePresetDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle("Save New Preset");
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Name:", this), 0, 0);
    grid->addWidget(new QLabel("Description:", this), 1, 0);
    name_ = new QLineEdit(this);
    name_->setObjectName("1020");
    name_->setMaxLength(static_cast<int>(kPresetTextLimit));
    description_ = new QLineEdit(this);
    description_->setObjectName("1040");
    description_->setMaxLength(static_cast<int>(kPresetTextLimit));
    grid->addWidget(name_, 0, 1, 1, 2);
    grid->addWidget(description_, 1, 1, 1, 2);
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("1014");
    // Enter in either field then presses OK.
    ok->setDefault(true);
    auto *cancel = new QPushButton("CANCEL", this);
    cancel->setObjectName("1015");
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

// Returns at once; the outcome arrives later through OnOK. The layout is kept as text from this
// moment, so panes that connect or close while the dialog is up do not change what OK saves.
void CSavePresetDlg::Open(CPresetManagerDlg *manager, const std::string &layout, const std::string &name,
                          const std::string &description) {
    manager_ = manager;
    layout_ = layout;
    name_->setText(QString::fromStdString(name));
    description_->setText(QString::fromStdString(description));
    show();
    raise();
    activateWindow();
}

void CSavePresetDlg::OnOK() {
    // Still null until the first Open.
    if (manager_ == nullptr) return;
    // On false the dialog stays up with its text, so the user can choose another name and press OK
    // again.
    if (manager_->SaveNamedPreset(layout_, name_->text().toStdString(), description_->text().toStdString()))
        hide();
}

CPresetManagerDlg::CPresetManagerDlg(QWidget *parent, PresetManagerHost &host, DialogPrompts *prompts,
                                     std::string fileName)
    : CSkinDialog(parent), host_(host), prompts_(prompts), fileName_(std::move(fileName)) {
    setWindowTitle("Preset Manager");
    // A child of the manager's parent, not of the manager, so that parent deletes it and save_ is
    // only a plain pointer.
    save_ = new CSavePresetDlg(parent);
    save_->hide();
}

// A worker may still be calling the host's Opener, so the host has to outlive this wait. It ends
// when the opening has finished or one of the host's sleeps returns false.
CPresetManagerDlg::~CPresetManagerDlg() { opening_.Join(); }

DialogPrompts &CPresetManagerDlg::prompts() { return PromptsOr(prompts_); }

bool CPresetManagerDlg::OnInitDialog() {
    SetSkinFile(kPresetSkin);
    return CSkinDialog::OnInitDialog();
}

void CPresetManagerDlg::OnSkinLoaded() {
    FindButton("BUTTON_CANCEL", true);
    FindEdit("PRESET_NAME", true);
    FindEdit("PRESET_DESCRIPTION", true);
    FindListBox("PRESET_LIST", true);
}

// Asks the host anew at each call. The answer ends up in saveEnabled alone; it does not affect
// opening or deleting.
bool CPresetManagerDlg::AnyPaneConnected() {
    for (const PresetPane &p : host_.Panes())
        if (p.connected) return true;
    return false;
}

// Rebuilds the whole list from state_.lines and sets the selection last, because the index refers
// to the new lines; -1 stands for no selection. A control that is not found is left out.
void CPresetManagerDlg::ShowState() {
    if (CSkinDialogListBox *list = FindListBox("PRESET_LIST")) {
        list->ResetContent();
        for (const std::string &line : state_.lines) list->AddString(line);
        list->SetCurSel(state_.selected);
    }
    if (CSkinEdit *e = FindEdit("PRESET_NAME")) e->SetText(state_.nameField);
    if (CSkinEdit *e = FindEdit("PRESET_DESCRIPTION")) e->SetText(state_.descriptionField);
    Enable(FindButton("BUTTON_OPEN"), state_.openEnabled);
    Enable(FindButton("BUTTON_DELETE"), state_.deleteEnabled);
    Enable(FindButton("BUTTON_SAVE"), state_.saveEnabled);
}

// The skin is set up on the first show only, but the file is read at every show and replaces the
// table in memory.
void CPresetManagerDlg::ShowPresets() {
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    // Carries the user's selection over the reload; a negative one makes RefreshPresetList select
    // the last line.
    if (CSkinDialogListBox *list = FindListBox("PRESET_LIST")) state_.selected = list->GetCurSel();
    ::nw::ShowPresets(state_, LoadPresetFile(fileName_), AnyPaneConnected());
    ShowState();
    show();
    raise();
    update();
}

// A failed write is only reported: the table in memory keeps the change and the caller carries on.
void CPresetManagerDlg::WriteFile() {
    if (!SavePresetFile(state_.table, fileName_)) prompts().Message(this, {kPresetsNotWrittenMessage, ""});
}

void CPresetManagerDlg::SaveLayoutAsPreset() {
    const std::string layout = LayoutOfPanes(host_.Panes());
    // Empty when no connected pane has a server name that can stand in a layout line.
    if (layout.empty()) {
        prompts().Message(parentWidget(), {kNothingToSaveMessage, ""});
        return;
    }
    // The dialog starts with the manager's own fields, so keeping the name of an existing preset
    // leads to the overwrite question.
    const CSkinEdit *name = FindEdit("PRESET_NAME");
    const CSkinEdit *description = FindEdit("PRESET_DESCRIPTION");
    save_->Open(this, layout, name ? name->GetText() : std::string(),
                description ? description->GetText() : std::string());
}

// The result says whether the dialog closes, not whether something was stored: Cancel in the
// overwrite question also gives true.
bool CPresetManagerDlg::SaveNamedPreset(const std::string &layout, const std::string &name,
                                        const std::string &description) {
    int slot = FindPresetByName(state_.table, name);
    if (slot >= 0) {
        // Yes goes on with the slot found, No returns to the dialog for another name, and Cancel
        // closes the dialog with the table unchanged.
        switch (prompts().AskYesNoCancel(save_, OverwriteQuestion(name), kOverwriteCaption)) {
        case DialogPrompts::Answer::Yes: break;
        case DialogPrompts::Answer::No: return false;
        case DialogPrompts::Answer::Cancel: return true;
        }
    }
    // Only a new preset (slot -1) can fail here, when the table is full; overwriting needs no
    // room.
    if (!StorePreset(state_.table, slot, layout, name, description)) {
        prompts().Message(save_, {kPresetsFullMessage, ""});
        return false;
    }
    WriteFile();
    // The list is not refilled here; the next ShowPresets rebuilds it from the file.
    hide();
    return true;
}

void CPresetManagerDlg::DeleteSelectedPreset() {
    // The list's selection decides what is deleted, not the preset a PRESET_BUTTON last showed in
    // the fields.
    if (CSkinDialogListBox *list = FindListBox("PRESET_LIST")) state_.selected = list->GetCurSel();
    if (state_.selected < 0) return;
    ::nw::DeleteSelectedPreset(state_, AnyPaneConnected());
    ShowState();
    WriteFile();
}

void CPresetManagerDlg::OpenSelectedPreset() {
    // Start would refuse as well; returning here also skips the logon prompt and the message.
    if (opening_.running()) return;
    host_.PrepareLogonPrompt();
    const CSkinDialogListBox *list = FindListBox("PRESET_LIST");
    const int line = list ? list->GetCurSel() : -1;
    if (line < 0 || line >= static_cast<int>(state_.table.size())) {
        prompts().Message(parentWidget(), {kNothingSavedMessage, ""});
        return;
    }
    // Nothing here hides the window: the worker does that as its first step, through the host.
    opening_.Start(state_.table[line], host_.Opener());
}

void CPresetManagerDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_CANCEL" || name == "BUTTON_EXIT") {
        hide();
    } else if (name == "BUTTON_OPEN") {
        OpenSelectedPreset();
    } else if (name == "BUTTON_DELETE") {
        DeleteSelectedPreset();
    } else if (name == "BUTTON_SAVE") {
        SaveLayoutAsPreset();
    } else if (const int index = PresetButtonIndex(name); index >= 0) {
        // Shows the preset; the list's selection stays.
        const int kept = state_.selected;
        SelectPreset(state_, index, AnyPaneConnected());
        state_.selected = kept;
        // Sets the controls one by one instead of calling ShowState, which would refill the list.
        // PRESET_BUTTON3 shows table entry 2; a number past the table's end clears both fields and
        // disables Open and Delete.
        if (CSkinEdit *e = FindEdit("PRESET_NAME")) e->SetText(state_.nameField);
        if (CSkinEdit *e = FindEdit("PRESET_DESCRIPTION")) e->SetText(state_.descriptionField);
        Enable(FindButton("BUTTON_OPEN"), state_.openEnabled);
        Enable(FindButton("BUTTON_DELETE"), state_.deleteEnabled);
    }
}

void CPresetManagerDlg::OnListBoxSelChange(const std::string &name) {
    if (name != "PRESET_LIST") return;
    const CSkinDialogListBox *list = FindListBox("PRESET_LIST");
    state_.selected = list ? list->GetCurSel() : -1;
    // With -1 the fields are cleared and Open and Delete are disabled.
    SelectPreset(state_, state_.selected, AnyPaneConnected());
    ShowState();
}

}  // namespace nw
