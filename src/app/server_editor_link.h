// The main window as the server editor and the connection wizard reach it:
// the server list, the server menus, LIST_SERVER, the lookup servers of
// NameServer.dat and the settings that fill a new server's fields
// ("newServerAddress" and "newServerPassword" of settings.txt; no password
// is proposed unless set).
#pragma once

#include "dialogs/connection_wizard_dialog.h"

namespace nw {

class CViewerDlg;

class ServerEditorLink : public WizardHost, public WizardMenus {
public:
    explicit ServerEditorLink(CViewerDlg &window) : window_(window) {}

    CServerList &ServerList() override;
    WizardMenus &Menus() override { return *this; }
    void ServerListChanged(int line) override;
    void SelectServerLine(int line) override;
    NameServers LookupServers() override;
    bool WriteLookupServers(const std::string &first, const std::string &second) override;
    std::string DefaultAddress() override;
    std::string DefaultPassword() override;

    void RenameServerInMenus(const std::string &oldName, const std::string &newName) override;
    void RebuildConnectMenu(const std::vector<std::string> &names) override;

private:
    CViewerDlg &window_;
};

}  // namespace nw
