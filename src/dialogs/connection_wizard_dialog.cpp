/*
 * Edits the list of servers and adds new ones step by step. One class plays both parts: with
 * editor_ set it shows the list and edits a copy in table_, and it owns a second instance, the
 * wizard, whose pages collect one new server. The wizard's OnOK passes its row to the editor
 * through owner_, and the editor's OnOK writes the table and informs the host. Text travels
 * through FillEditFields and ReadFields, with filling_ and addressEdited_ telling program changes
 * from typing. A small separate dialog edits the two lookup servers.
 */
#include "dialogs/connection_wizard_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "dialogs/dialog_prompts.h"
#include "skinning/skin_button.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_ip_control.h"
#include "skinning/skin_list_box.h"
#include "skinning/skin_panel.h"

namespace nw {
namespace {

// The panels ShowWizard hides before it decides what to show.
constexpr const char *kAllPanels[] = {"PANEL_NAME_SERVER", "PANEL_NAME_SERVER2", "PANEL_NETWORK_SUB",
                                      "PANEL_NETWORK"};

constexpr char kNameServerWarning[] =
    "WARNING!  DO NOT CHANGE THESE SETTINGS UNLESS YOU WERE EXPLICITLY TOLD TO DO SO BY YOUR DVR VENDOR.";
constexpr char kNameServerText1[] =
    "These settings are only necessary if you will be connecting to a server machine by specifying a host "
    "name "
    "rather than an IP address.  ";
constexpr char kNameServerText2[] =
    "The Remote Access Server is used to translate a host name to an IP address.  If you are not sure what "
    "this "
    "means, it is not recommended that you change these settings.";

}  // namespace

CNameServerDlg::CNameServerDlg(QWidget *parent, WizardHost &host) : QDialog(parent), host_(host) {
    setWindowTitle("Remote Access Server");
    auto *grid = new QGridLayout(this);
    auto *warning = new QLabel(kNameServerWarning, this);
    warning->setObjectName("1108");
    warning->setWordWrap(true);
    QFont font("Arial");
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    warning->setFont(font);
    warning->setStyleSheet("color: red");
    grid->addWidget(warning, 0, 0, 1, 2);
    for (const char *text : {kNameServerText1, kNameServerText2}) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        // rowCount is the next free row here: the warning fills row 0, so the two texts land in
        // rows 1 and 2 and the address rows start at 3.
        grid->addWidget(label, grid->rowCount(), 0, 1, 2);
    }
    const int row = grid->rowCount();
    grid->addWidget(new QLabel("Remote Access Server:", this), row, 0);
    grid->addWidget(new QLabel("Secondary R.A. Server:", this), row + 1, 0);
    first_ = new CSkinIPControl(this, QRect(0, 0, 140, 22), 1040);
    second_ = new CSkinIPControl(this, QRect(0, 0, 140, 22), 1041);
    first_->setMinimumSize(140, 22);
    second_->setMinimumSize(140, 22);
    grid->addWidget(first_, row, 1);
    grid->addWidget(second_, row + 1, 1);
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("1018");
    auto *cancel = new QPushButton("CANCEL", this);
    cancel->setObjectName("1019");
    grid->addWidget(ok, row + 2, 0);
    grid->addWidget(cancel, row + 2, 1);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // Hiding keeps the dialog for the next use; Show then reads the servers afresh, so abandoned
    // input does not come back.
    connect(cancel, &QPushButton::clicked, this, [this] { hide(); });
}

void CNameServerDlg::Show() {
    const NameServers servers = host_.LookupServers();
    first_->SetAddressText(servers.first);
    second_->SetAddressText(servers.second);
    show();
    raise();
    activateWindow();
}

void CNameServerDlg::OnOK() {
    host_.WriteLookupServers(first_->GetAddressText(), second_->GetAddressText());
    hide();
}

CConnectionWizardDlg::CConnectionWizardDlg(QWidget *parent, WizardHost &host, DialogPrompts *prompts,
                                           bool editor)
    : CSkinDialog(parent), host_(host), prompts_(prompts), editor_(editor) {
    setWindowTitle(editor ? "Edit Servers" : "Connection Wizard");
    SetSkinFile(editor ? kEditServerSkin : kWizardSkin);
    if (editor) {
        // Passing false ends the recursion: the wizard makes no wizard of its own. It is owned
        // here and points back through owner_, which stays null in the editor.
        wizard_ = std::make_unique<CConnectionWizardDlg>(parent, host, prompts, false);
        wizard_->owner_ = this;
    }
}

CConnectionWizardDlg::~CConnectionWizardDlg() = default;

DialogPrompts &CConnectionWizardDlg::prompts() { return PromptsOr(prompts_); }

bool CConnectionWizardDlg::OnInitDialog() { return CSkinDialog::OnInitDialog(); }

void CConnectionWizardDlg::OnSkinLoaded() {
    FindButton("BUTTON_FINISH", true);
    FindButton("BUTTON_CANCEL", true);
    if (CSkinEdit *e = FindEdit("EDIT_PASSWORD")) e->SetPassword(true);
    // The three connection toggles start disabled with network chosen. NextPage enables them on
    // page 1; in the editor it returns at once, so they stay disabled there.
    Enable("BUTTON_DIALUP", false);
    Check("BUTTON_DIALUP", false);
    Enable("BUTTON_NAME_SERVER", false);
    Check("BUTTON_NAME_SERVER", false);
    Enable("BUTTON_NETWORK", false);
    Check("BUTTON_NETWORK", true);
}

void CConnectionWizardDlg::EnsureCreated() {
    if (created_) return;
    // Set before OnInitDialog, so a call that comes back here during initialisation returns at
    // once.
    created_ = true;
    OnInitDialog();
}

// This helper and the three after it accept a name the skin lacks: nothing happens, and Checked
// answers false.
void CConnectionWizardDlg::ShowPanel(const char *name, bool show) {
    if (CSkinPanel *p = FindPanel(name)) p->Show(show);
}
void CConnectionWizardDlg::Check(const char *name, bool on) {
    if (CSkinDialogButton *b = FindButton(name)) b->SetChecked(on ? 1 : 0);
}
bool CConnectionWizardDlg::Checked(const char *name) {
    CSkinDialogButton *b = FindButton(name);
    return b != nullptr && b->IsChecked();
}
void CConnectionWizardDlg::Enable(const char *name, bool on) {
    // A button of that name is tried first and an edit field second, so one helper serves both
    // kinds, IP_ADDRESS included.
    if (CSkinDialogButton *b = FindButton(name)) {
        b->setEnabled(on);
        return;
    }
    if (CSkinEdit *e = FindEdit(name)) e->Enable(on);
}

// One valid address of the two is enough.
bool CConnectionWizardDlg::LookupConfigured() {
    const NameServers s = host_.LookupServers();
    return s.firstValid || s.secondValid;
}

// index counts from 1, with 0 for no server: 3 selects row 2 and 0 gives row -1. The wizard does
// not use it.
void CConnectionWizardDlg::ShowWizard(int index) {
    EnsureCreated();
    page_ = 0;
    Enable("BUTTON_BACK", false);
    Enable("BUTTON_NEXT", true);
    if (!editor_) Enable("BUTTON_FINISH", false);
    Enable("BUTTON_DIALUP", false);
    Check("BUTTON_DIALUP", false);
    Enable("BUTTON_NAME_SERVER", false);
    Check("BUTTON_NAME_SERVER", LookupConfigured());
    Enable("BUTTON_NETWORK", false);
    Check("BUTTON_NETWORK", true);
    for (const char *p : kAllPanels) ShowPanel(p, false);
    if (editor_) {
        // Loading from the host replaces what an earlier, cancelled session left in the table.
        table_.Load(host_.ServerList());
        FillServerListBox();
        SelectWizardEntry(index - 1);
    } else {
        ShowPanel("PANEL_DESCRIPTION", true);
    }
    show();
    raise();
    activateWindow();
    // Cleared last, so nothing done while opening counts as a change by the user.
    modified_ = false;
}

void CConnectionWizardDlg::FillServerListBox() {
    CSkinDialogListBox *list = FindListBox("LIST_SERVER");
    if (list == nullptr) return;
    // ResetContent empties the list, so the table's selection is put back afterwards, or -1 when
    // it does not fit the new count.
    const int keep = table_.selected();
    list->ResetContent();
    for (const std::string &name : table_.names()) list->AddString(name);
    list->SetCurSel(keep >= 0 && keep < list->GetCount() ? keep : -1);
}

void CConnectionWizardDlg::SelectWizardEntry(int row) {
    table_.Select(row);
    // From here on table_.selected() is used instead of row, so list and fields show what the
    // table accepted.
    if (CSkinDialogListBox *list = FindListBox("LIST_SERVER")) list->SetCurSel(table_.selected());
    const WizardSelectionView v = table_.SelectionView(!editor_);
    Enable("BUTTON_ADD", v.addEnabled);
    Enable("BUTTON_DELETE", v.deleteEnabled);
    for (const char *e : {"EDIT_USERNAME", "EDIT_PASSWORD", "EDIT_SERVER", "EDIT_PHONE"})
        Enable(e, v.textFieldsEnabled);
    Enable("EDIT_PORT", v.addressAndPortEnabled);
    Enable("IP_ADDRESS", v.addressAndPortEnabled);
    Enable("EDIT_NAME_SERVER", v.nameServerEnabled);
    ShowPanel(v.panel == WizardSelectionView::Panel::Dialup       ? "PANEL_DIALUP"
              : v.panel == WizardSelectionView::Panel::NameServer ? "PANEL_NAME_SERVER"
                                                                  : "PANEL_NETWORK",
              true);
    const int selected = table_.selected();
    // With no row selected the fields are filled from a default entry, which replaces the previous
    // server's text.
    FillEditFields(FieldsOfRow(selected >= 0 ? table_.rows()[selected] : WizardServerEntry{}));
}

void CConnectionWizardDlg::FillEditFields(const WizardFields &f) {
    // Setting text can reach OnEditChanged. While this flag is up that method returns at once;
    // otherwise a half-filled form would be read back into the selected row and count as a change.
    filling_ = true;
    auto text = [this](const char *name, const std::string &value, bool hidden) {
        if (CSkinEdit *e = FindEdit(name)) {
            e->SetText(value);
            e->SetTextHidden(hidden);
        }
    };
    text("EDIT_SERVER", f.server, false);
    if (CSkinEdit *e = FindEdit("IP_ADDRESS")) {
        // An address that does not parse leaves the control's numbers as they were.
        if (const auto parts = ParseIpAddress(f.address))
            e->SetIPAddress((*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]);
        e->SetTextHidden(f.addressHidden);
    }
    text("EDIT_NAME_SERVER", f.nameServerId, false);
    text("EDIT_PHONE", f.phone, false);
    text("EDIT_RINGBACK", f.ringback, false);
    Check("BUTTON_RINGBACK", f.ringbackChecked);
    Check("BUTTON_NAME_SERVER", f.nameServerChecked);
    Check("BUTTON_DIALUP", f.dialUpChecked);
    Check("BUTTON_NETWORK", f.networkChecked);
    text("EDIT_USERNAME", f.user, false);
    text("EDIT_PASSWORD", f.password, false);
    text("EDIT_PORT", f.port, f.portHidden);
    // From now on the flag means that the user has changed the address; ReadFields passes it along
    // with the numbers.
    addressEdited_ = false;
    filling_ = false;
}

WizardFields CConnectionWizardDlg::ReadFields() const {
    // Checked is not const, so a const method reaches the controls through this cast. They are
    // merely read.
    auto *self = const_cast<CConnectionWizardDlg *>(this);
    auto text = [self](const char *name) {
        const CSkinEdit *e = self->FindEdit(name);
        // A field the skin lacks reads as empty text.
        return e != nullptr ? e->GetText() : std::string();
    };
    WizardFields f;
    f.server = text("EDIT_SERVER");
    f.user = text("EDIT_USERNAME");
    f.password = text("EDIT_PASSWORD");
    f.port = text("EDIT_PORT");
    f.phone = text("EDIT_PHONE");
    f.ringback = text("EDIT_RINGBACK");
    f.nameServerId = text("EDIT_NAME_SERVER");
    if (const CSkinEdit *e = self->FindEdit("IP_ADDRESS")) f.address = e->GetIPAddress();
    f.addressEdited = addressEdited_;
    f.ringbackChecked = self->Checked("BUTTON_RINGBACK");
    f.nameServerChecked = self->Checked("BUTTON_NAME_SERVER");
    f.dialUpChecked = self->Checked("BUTTON_DIALUP");
    f.networkChecked = self->Checked("BUTTON_NETWORK");
    return f;
}

void CConnectionWizardDlg::UpdateRowFromControls(int row) {
    table_.UpdateRow(row, ReadFields());
    // The row's name may have changed, so the list is rebuilt from the table.
    FillServerListBox();
}

bool CConnectionWizardDlg::AddWizardEntry(const WizardServerEntry &row) {
    // The result is true here as well, and OnOK does not look at it: the wizard closes whether or
    // not the row fitted.
    if (!table_.Add(row)) return true;  // a full table takes nothing more
    // The list must hold the new line before SelectWizardEntry can put the cursor on it.
    FillServerListBox();
    SelectWizardEntry(table_.selected());
    modified_ = true;
    return true;
}

void CConnectionWizardDlg::ShowConnectionPanels() {
    ShowPanel(Checked("BUTTON_DIALUP") ? "PANEL_DIALUP" : "PANEL_NETWORK", true);
    const bool nameServer = Checked("BUTTON_NAME_SERVER");
    // On a network connection either PANEL_NAME_SERVER or PANEL_NETWORK_SUB is visible, by the
    // toggle. PANEL_NAME_SERVER2 depends instead on whether a lookup server is set up.
    if (!Checked("BUTTON_DIALUP")) {
        ShowPanel("PANEL_NAME_SERVER", nameServer);
        ShowPanel("PANEL_NETWORK_SUB", !nameServer);
        ShowPanel("PANEL_NAME_SERVER2", LookupConfigured());
    }
}

// Serves BackPage and also OnOK when the name is taken. The edit fields are not touched, so the
// user can correct the name without typing the rest again.
void CConnectionWizardDlg::ShowPage0() {
    page_ = 0;
    ShowPanel("PANEL_DESCRIPTION", true);
    Enable("BUTTON_BACK", false);
    Enable("BUTTON_NEXT", true);
    Enable("BUTTON_FINISH", false);
    for (const char *p : {"PANEL_NAME_SERVER2", "PANEL_NETWORK_SUB", "PANEL_NAME_SERVER"})
        ShowPanel(p, false);
}

// Page 0 is the description, 1 the connection type and 2 the user. On page 2 neither branch
// applies, so a further call does nothing; that matters because OnEditNotify calls this too.
void CConnectionWizardDlg::NextPage() {
    if (editor_) return;
    if (page_ == 0) {
        for (const char *b : {"BUTTON_NAME_SERVER", "BUTTON_DIALUP", "BUTTON_NETWORK"}) Enable(b, true);
        ShowConnectionPanels();
        Enable("BUTTON_BACK", true);
        page_ = 1;
    } else if (page_ == 1) {
        // The toggles are disabled but keep their checks, which ReadFields takes when the wizard
        // finishes.
        for (const char *b : {"BUTTON_NAME_SERVER", "BUTTON_DIALUP", "BUTTON_NETWORK"}) Enable(b, false);
        for (const char *p : {"PANEL_NAME_SERVER", "PANEL_NAME_SERVER2", "PANEL_NETWORK_SUB"})
            ShowPanel(p, false);
        ShowPanel("PANEL_USER", true);
        Enable("BUTTON_NEXT", false);
        Enable("BUTTON_FINISH", true);
        page_ = 2;
    }
}

void CConnectionWizardDlg::BackPage() {
    if (editor_) return;
    if (page_ == 1) {
        for (const char *b : {"BUTTON_NAME_SERVER", "BUTTON_DIALUP", "BUTTON_NETWORK"}) Enable(b, false);
        // Going back to the description drops a dial-up choice in favour of network; the name
        // server toggle is left alone.
        Check("BUTTON_DIALUP", false);
        Check("BUTTON_NETWORK", true);
        ShowPage0();
    } else if (page_ == 2) {
        for (const char *b : {"BUTTON_NAME_SERVER", "BUTTON_DIALUP", "BUTTON_NETWORK"}) Enable(b, true);
        // The panels are rebuilt from the toggles, so the choice made on page 1 is shown again.
        ShowConnectionPanels();
        Enable("BUTTON_NEXT", true);
        Enable("BUTTON_FINISH", false);
        page_ = 1;
    }
}

void CConnectionWizardDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_EXIT") {
        if (!modified_) {
            OnCancel();
            return;
        }
        // Yes saves and closes, No closes without writing, and Cancel leaves the window as it is.
        switch (prompts().AskYesNoCancel(this, kSaveChangesQuestion, kSaveChangesCaption)) {
        case DialogPrompts::Answer::Yes: OnOK(); break;
        case DialogPrompts::Answer::No: OnCancel(); break;
        case DialogPrompts::Answer::Cancel: break;
        }
    } else if (name == "BUTTON_FINISH") {
        OnOK();
    } else if (name == "BUTTON_CANCEL" || name == "BUTTON_CLOSE") {
        OnCancel();
    } else if (name == "BUTTON_NEXT") {
        NextPage();
    } else if (name == "BUTTON_BACK") {
        BackPage();
    } else if (name == "BUTTON_DELETE") {
        if (table_.selected() >= 0) {
            // Delete comes first, then the list, then the selection, which is read from the table
            // again because the old row number may no longer fit.
            table_.Delete(table_.selected());
            modified_ = true;
            FillServerListBox();
            SelectWizardEntry(table_.selected());
        }
    } else if (name == "BUTTON_ADD") {
        // wizard_ exists in the editor alone, so this button does nothing inside the wizard.
        if (!wizard_ || FindListBox("LIST_SERVER") == nullptr) return;
        // The controls must exist before they are filled. ShowWizard comes last and does not touch
        // the text fields in wizard mode, so the prepared address and password survive it.
        wizard_->EnsureCreated();
        wizard_->FillEditFields(NewServerFields(host_.DefaultAddress(), host_.DefaultPassword()));
        wizard_->ShowWizard(table_.selected() + 1);
    } else if (name == "BUTTON_DIALUP") {
        ShowPanel("PANEL_DIALUP", true);
        Check("BUTTON_DIALUP", true);
        Check("BUTTON_NETWORK", false);
        // Dial-up excludes both network choices, so their checks and panels go together.
        Check("BUTTON_NAME_SERVER", false);
        for (const char *p : {"PANEL_NAME_SERVER", "PANEL_NAME_SERVER2", "PANEL_NETWORK_SUB"})
            ShowPanel(p, false);
    } else if (name == "BUTTON_NETWORK") {
        Check("BUTTON_NETWORK", true);
        Check("BUTTON_DIALUP", false);
        ShowConnectionPanels();
    } else if (name == "BUTTON_NAME_SERVER") {
        // The toggle's own check decides which of the two panels is seen; they are never asked to
        // show together.
        ShowPanel("PANEL_NAME_SERVER", Checked("BUTTON_NAME_SERVER"));
        ShowPanel("PANEL_NETWORK_SUB", !Checked("BUTTON_NAME_SERVER"));
    } else if (name == "BUTTON_SET_NAME_SERVER") {
        if (!nameServer_) nameServer_ = std::make_unique<CNameServerDlg>(parentWidget(), host_);
        nameServer_->Show();
    }
}

void CConnectionWizardDlg::OnListBoxSelChange(const std::string &name) {
    if (name != "LIST_SERVER") return;
    const CSkinDialogListBox *list = FindListBox("LIST_SERVER");
    const int line = list != nullptr ? list->GetCurSel() : -1;
    // table_ still has the old row selected here. What was typed must be stored before
    // SelectWizardEntry overwrites the fields with the new row.
    if (table_.selected() >= 0) table_.UpdateRow(table_.selected(), ReadFields());
    SelectWizardEntry(line);
    host_.SelectServerLine(line + 1);
}

void CConnectionWizardDlg::OnEditChanged(const std::string &name) {
    if (filling_) return;
    // Set before ReadFields below, so the address just typed is marked as edited when the row
    // takes it.
    if (name == "IP_ADDRESS") addressEdited_ = true;
    modified_ = true;
    // The editor stores each change in its row at once; the wizard leaves its text in the controls
    // until OnOK.
    if (editor_ && table_.selected() >= 0) {
        table_.UpdateRow(table_.selected(), ReadFields());
        // The list shows a renamed server's new name.
        if (CSkinDialogListBox *list = FindListBox("LIST_SERVER");
            list != nullptr && list->GetText(table_.selected()) != table_.rows()[table_.selected()].name)
            FillServerListBox();
    }
}

void CConnectionWizardDlg::OnEditNotify(const std::string &name, int) {
    // A notification from the server name field acts like BUTTON_NEXT; in the editor NextPage
    // ignores it.
    if (name == "EDIT_SERVER") NextPage();
}

void CConnectionWizardDlg::OnOK() {
    if (!editor_) {
        const WizardServerEntry row = NewServerRow(ReadFields());
        // The name is checked against the editor's table, which includes servers added but not yet
        // saved. A duplicate returns early with the window still open.
        if (owner_ != nullptr && owner_->table().Find(row.name) >= 0) {
            prompts().Message(this, DuplicateServerMessage(row.name));
            ShowPage0();
            return;
        }
        if (owner_ != nullptr) owner_->AddWizardEntry(row);
    } else {
        // The fields of the selected row are taken once more before the table is applied, so the
        // last input is part of what is written.
        UpdateRowFromControls(table_.selected());
        if (!ApplyWizardChanges(table_, host_.ServerList(), host_.Menus()))
            prompts().Message(this, {"The servers could not be written to servers.dat.", "ERROR"});
        host_.ServerListChanged(table_.selected() + 1);
        modified_ = false;
    }
    hide();
    // The wizard object is reused, so it is put back to its first page for the next opening.
    page_ = 0;
    ShowPanel("PANEL_DESCRIPTION", true);
}

// Nothing is written. Edits already stored in table_ remain there until ShowWizard loads the
// host's list again.
void CConnectionWizardDlg::OnCancel() {
    hide();
    page_ = 0;
    ShowPanel("PANEL_DESCRIPTION", true);
    modified_ = false;
}

}  // namespace nw
