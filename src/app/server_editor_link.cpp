/*
 * Passes the editor's and wizard's requests on to the main window. The lookup servers have two
 * routes: through the pane sessions' name lookup when sessions exist, otherwise directly through
 * the file.
 */
#include "app/server_editor_link.h"

#include "app/pane_sessions.h"
#include "app/viewer_dlg.h"
#include "platform/settings_file.h"

namespace nw {

CServerList &ServerEditorLink::ServerList() { return window_.serverList(); }

void ServerEditorLink::ServerListChanged(int line) {
    window_.FillServerCombo();
    // Selected after the refill, because line counts in the new list.
    window_.setServerComboSelection(line);
}

void ServerEditorLink::SelectServerLine(int line) { window_.setServerComboSelection(line); }

NameServers ServerEditorLink::LookupServers() {
    // With sessions running, their lookup object supplies the servers, so the editor shows what
    // the sessions hold.
    if (PaneSessions *s = window_.paneSessions()) return s->nameLookup().servers();
    NameServers servers;
    ReadNameServerFile(servers);
    return servers;
}

bool ServerEditorLink::WriteLookupServers(const std::string &first, const std::string &second) {
    // Writing through the same object keeps it involved in the change; the local one below serves
    // just this call.
    if (PaneSessions *s = window_.paneSessions()) return s->nameLookup().WriteNameServerFile(first, second);
    NameServers servers;
    return WriteNameServerFile(servers, first, second);
}

std::string ServerEditorLink::DefaultAddress() { return ReadSetting("newServerAddress", "192.168.0.100"); }

std::string ServerEditorLink::DefaultPassword() { return ReadSetting("newServerPassword", ""); }

void ServerEditorLink::RenameServerInMenus(const std::string &oldName, const std::string &newName) {
    window_.RenameServerInMenus(oldName, newName);
}

void ServerEditorLink::RebuildConnectMenu(const std::vector<std::string> &names) {
    ServerMenus &menus = window_.serverMenus();
    // Emptied first, so that the old items' ids are free again before the new names take theirs.
    menus.RemoveAllServers();
    for (const std::string &name : names) menus.AddServer(name);
    window_.FillServerCombo();
}

}  // namespace nw
