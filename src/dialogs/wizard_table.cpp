/*
 * Holds the server list as editable rows and writes them back in one step. Loading copies each
 * list entry into a row that stays linked to it; adding, deleting and updating then touch the rows
 * alone. A row without a link is new, and deleted linked entries are set aside. Applying uses
 * these differences to remove, update and add servers, then rebuilds the connect menu and saves.
 * Field conversion in both directions follows the row's kind: network, name server or dial-up.
 */
#include "dialogs/wizard_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/text_number.h"

namespace nw {
namespace {

WizardServerEntry RowOf(const ServerEntryPtr &e) {
    WizardServerEntry r;
    r.name = e->name;
    r.user = e->userName;
    r.password = e->pin;
    r.address = e->address;
    r.phone = e->phoneNumber;
    r.nameServerId = e->lookupName;
    r.number = e->port;
    r.dialUp = e->dialUp != 0;
    r.useNameServer = e->useLookup != 0;
    r.entry = e;
    return r;
}

// The name is cut to the limit only here, so the row itself may still hold a longer one.
void Assign(CServerEntry &e, const WizardServerEntry &r) {
    e.name = r.name.substr(0, kServerNameLimit);
    e.address = r.address;
    e.phoneNumber = r.phone;
    e.lookupName = r.nameServerId;
    e.userName = r.user;
    e.pin = r.password;
    e.port = r.number;
    e.dialUp = r.dialUp ? 1 : 0;
    e.useLookup = r.useNameServer ? 1 : 0;
}

}  // namespace

int32_t FieldNumber(const std::string &text) { return ReadLeadingInt(text); }

WizardFields FieldsOfRow(const WizardServerEntry &r) {
    WizardFields f;
    f.server = r.name;
    // The address field shows the four dotted parts (read as decimal).
    int a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(r.address.c_str(), "%3d.%3d.%3d.%3d", &a, &b, &c, &d) != 4) a = b = c = d = 0;
    auto part = [](int v) { return std::clamp(v, 0, 255); };
    f.address = std::to_string(part(a)) + "." + std::to_string(part(b)) + "." + std::to_string(part(c)) +
                "." + std::to_string(part(d));
    f.addressHidden = a == 0 && b == 0 && c == 0 && d == 0;
    f.nameServerId = r.nameServerId;
    f.phone = r.phone;
    // One number serves two purposes: the port of a network row and the ringback value of a
    // dial-up row, where -1 means ringback is off. The field then offers 20.
    f.ringback = r.dialUp && r.number != -1 ? std::to_string(r.number) : "20";
    f.ringbackChecked = r.number != -1;
    f.nameServerChecked = r.useNameServer;
    f.dialUpChecked = r.dialUp;
    f.networkChecked = !r.dialUp;
    f.user = r.user;
    f.password = r.password;
    f.port = std::to_string(r.number);
    f.portHidden = r.number == 0;
    return f;
}

void WizardTable::Load(const CServerList &list) {
    rows_.clear();
    removed_.clear();
    for (const ServerEntryPtr &e : list.entries()) rows_.push_back(RowOf(e));
    // The selection is kept by position, not by server, and dropped when the reloaded list is too
    // short.
    if (selected_ >= static_cast<int>(rows_.size())) selected_ = -1;
}

std::vector<std::string> WizardTable::names() const {
    std::vector<std::string> n;
    for (const WizardServerEntry &r : rows_) n.push_back(r.name);
    return n;
}

int WizardTable::Find(const std::string &name) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].name == name) return static_cast<int>(i);
    return -1;
}

bool WizardTable::Add(WizardServerEntry row) {
    if (rows_.size() >= static_cast<size_t>(kWizardRows)) return false;
    // Clearing the link makes ApplyWizardChanges treat the row as a new server, even if it was
    // copied from a linked one.
    row.entry.reset();
    rows_.push_back(std::move(row));
    selected_ = static_cast<int>(rows_.size()) - 1;
    return true;
}

void WizardTable::Delete(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    // Only a row that came from the list needs removing there later. The link is saved before the
    // erase destroys the row.
    if (rows_[row].entry) removed_.push_back(rows_[row].entry);
    rows_.erase(rows_.begin() + row);
    // The row above is selected next: deleting row 3 selects 2, and deleting row 0 leaves no
    // selection.
    selected_ = row - 1;
}

void WizardTable::Select(int row) { selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1; }

WizardSelectionView WizardTable::SelectionView(bool wizardMode) const {
    WizardSelectionView v;
    v.addEnabled = rows_.size() < static_cast<size_t>(kWizardRows);
    v.deleteEnabled = selected_ >= 0;
    const bool available = selected_ >= 0 || wizardMode;
    // A default row stands in when nothing is selected, so the tests below never index with -1.
    const WizardServerEntry none;
    const WizardServerEntry &r = selected_ >= 0 ? rows_[selected_] : none;
    v.textFieldsEnabled = available;
    v.addressAndPortEnabled = available && !r.useNameServer;
    v.nameServerEnabled = available && r.useNameServer;
    // Dial-up takes precedence over the name server when choosing the panel.
    v.panel = r.dialUp          ? WizardSelectionView::Panel::Dialup
              : r.useNameServer ? WizardSelectionView::Panel::NameServer
                                : WizardSelectionView::Panel::Network;
    return v;
}

void WizardTable::UpdateRow(int i, const WizardFields &f) {
    if (i < 0 || i >= static_cast<int>(rows_.size())) return;
    WizardServerEntry &r = rows_[i];
    r.name = f.server;
    r.user = f.user;
    r.password = f.password;
    // The row's own kind decides which fields are taken; the kind check boxes in f are not read,
    // so an update can't turn a network row into a dial-up one.
    if (r.useNameServer) {
        r.nameServerId = f.nameServerId;
    } else if (r.dialUp) {
        r.phone = f.phone;
        r.number = f.ringbackChecked ? FieldNumber(f.ringback) : -1;
    } else {
        if (f.addressEdited) r.address = f.address;
        r.number = FieldNumber(f.port);
        r.dialUp = false;
        r.useNameServer = false;
    }
}

WizardFields NewServerFields(const std::string &defaultAddress, const std::string &defaultPassword) {
    WizardServerEntry r;
    r.address = defaultAddress;
    r.user = "admin";
    r.password = defaultPassword;
    r.number = kDefaultServerPort;
    r.phone = "1-800-555-5555";
    r.nameServerId = "NameID";
    // Going through a row gives the defaults the same formatting and flags as a stored server.
    return FieldsOfRow(r);
}

WizardServerEntry NewServerRow(const WizardFields &f) {
    WizardServerEntry r;
    r.name = f.server;
    r.user = f.user;
    r.password = f.password.empty() ? std::string(kEmptyPin) : f.password;
    if (f.dialUpChecked) {
        r.dialUp = true;
        r.phone = f.phone;
        // An unnamed server takes its name from how it is reached: the phone number here, the name
        // server ID or the address below.
        if (r.name.empty()) r.name = r.phone;
        r.number = f.ringbackChecked ? FieldNumber(f.ringback) : -1;
    } else {
        r.useNameServer = f.nameServerChecked;
        r.nameServerId = f.nameServerId;
        r.address = f.address;
        r.number = FieldNumber(f.port);
        if (r.name.empty()) r.name = r.useNameServer ? r.nameServerId : r.address;
    }
    return r;
}

DialogMessage DuplicateServerMessage(const std::string &name) {
    return {"A server named " + name + " already exists.  Please specify a different name", "ERROR"};
}

bool ApplyWizardChanges(const WizardTable &table, CServerList &list, WizardMenus &menus) {
    // Removal goes by name, so it must come before the renames: a row renamed to a deleted
    // server's name could otherwise be removed instead. The entry still has its listed name here,
    // even if its row was renamed before deletion.
    for (const ServerEntryPtr &gone : table.removed()) list.RemoveServer(gone->name);
    for (const WizardServerEntry &r : table.rows()) {
        if (!r.entry) continue;
        // The old name is copied before Assign overwrites it, since the menus are searched by it.
        const std::string oldName = r.entry->name;
        Assign(*r.entry, r);
        // The comparison uses the shortened name, so an edit beyond the length limit causes no
        // menu rename.
        if (oldName != r.entry->name) menus.RenameServerInMenus(oldName, r.entry->name);
    }
    for (const WizardServerEntry &r : table.rows()) {
        if (r.entry) continue;
        list.AddServer(r.name, r.address, r.user, r.password, false, r.number, r.phone, r.dialUp,
                       r.nameServerId, r.useNameServer);
    }
    // The menu is rebuilt once the list is final. The result reports only the save; the list and
    // menus are already changed if it fails.
    menus.RebuildConnectMenu(list.names());
    return list.SaveServerFile();
}

}  // namespace nw
