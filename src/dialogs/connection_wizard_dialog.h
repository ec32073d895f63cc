// The server editor (skin "skin/editserver/skin.ini") and the connection
// wizard (skin "skin/wizard/skin.ini"), two windows of one class. The editor
// shows the servers in a list with the selected one's settings and changes,
// deletes and adds servers on a working copy (WizardTable); adding runs the
// wizard's three pages (description, connection, user). OK applies the copy
// to the server list and writes servers.dat.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "connection/name_server_file.h"
#include "dialogs/wizard_table.h"
#include "skinning/skin_dialog.h"

namespace nw {

class DialogPrompts;
class CSkinIPControl;

constexpr char kWizardSkin[] = "skin/wizard/skin.ini";
constexpr char kEditServerSkin[] = "skin/editserver/skin.ini";

// What the editor needs of the main window.
class WizardHost {
public:
    virtual ~WizardHost() = default;
    virtual CServerList &ServerList() = 0;
    virtual WizardMenus &Menus() = 0;
    // The main window's LIST_SERVER again, with the line selected.
    virtual void ServerListChanged(int line) = 0;
    // The main window's LIST_SERVER selects the line.
    virtual void SelectServerLine(int line) = 0;
    virtual NameServers LookupServers() = 0;
    virtual bool WriteLookupServers(const std::string &first, const std::string &second) = 0;
    virtual std::string DefaultAddress() = 0;
    virtual std::string DefaultPassword() = 0;
};

// "Remote Access Server": the two lookup-server addresses of NameServer.dat.
class CNameServerDlg : public QDialog {
    Q_OBJECT
public:
    CNameServerDlg(QWidget *parent, WizardHost &host);
    void Show();
    void OnOK();
    CSkinIPControl &first() const { return *first_; }
    CSkinIPControl &second() const { return *second_; }

private:
    WizardHost &host_;
    CSkinIPControl *first_ = nullptr;
    CSkinIPControl *second_ = nullptr;
};

class CConnectionWizardDlg : public CSkinDialog {
    Q_OBJECT
public:
    // The editor makes its wizard (wizard null for the wizard itself).
    CConnectionWizardDlg(QWidget *parent, WizardHost &host, DialogPrompts *prompts, bool editor);
    ~CConnectionWizardDlg() override;

    // Shows the window; the editor reloads its table and selects index - 1.
    void ShowWizard(int index);
    void FillEditFields(const WizardFields &fields);
    WizardFields ReadFields() const;
    void SelectWizardEntry(int row);
    void UpdateRowFromControls(int row);
    void FillServerListBox();
    // The wizard's Finish hands a new server to the editor; false when its name is taken.
    bool AddWizardEntry(const WizardServerEntry &row);

    void OnOK();
    void OnCancel();

    WizardTable &table() { return table_; }
    CConnectionWizardDlg *wizard() const { return wizard_.get(); }
    int page() const { return page_; }
    bool modified() const { return modified_; }
    CNameServerDlg *nameServerDialog() const { return nameServer_.get(); }

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;
    void OnListBoxSelChange(const std::string &name) override;
    void OnEditChanged(const std::string &name) override;
    void OnEditNotify(const std::string &name, int key) override;

private:
    void EnsureCreated();
    void NextPage();
    void BackPage();
    void ShowConnectionPanels();
    void ShowPage0();
    void ShowPanel(const char *name, bool show);
    void Check(const char *name, bool on);
    bool Checked(const char *name);
    void Enable(const char *name, bool on);
    bool LookupConfigured();
    DialogPrompts &prompts();

    WizardHost &host_;
    DialogPrompts *prompts_;
    const bool editor_;
    bool created_ = false;
    bool filling_ = false;
    bool modified_ = false;
    bool addressEdited_ = false;
    int page_ = 0;
    WizardTable table_;
    CConnectionWizardDlg *owner_ = nullptr;  // the editor, for the wizard
    std::unique_ptr<CConnectionWizardDlg> wizard_;
    std::unique_ptr<CNameServerDlg> nameServer_;
};

}  // namespace nw
