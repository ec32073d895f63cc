// The server editor's and the connection wizard's logic, without windows: the
// editor's working copy of the server list (one row per server), the fields
// a row shows and how edited fields go back into it, the new server the
// wizard collects, and applying the copy to the server list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "connection/server_list.h"
#include "dialogs/dialog_message.h"

namespace nw {

constexpr int kWizardRows = 100;  // rows the editor adds to at most
constexpr char kSaveChangesCaption[] = "Save Changes?";
constexpr char kSaveChangesQuestion[] = "Do you want to save the changes to the servers before exiting?";

struct WizardServerEntry {
    std::string name, user, password, address, phone, nameServerId;
    int32_t number = 0;  // the port of a network server; the ringback of a dial-up one (-1 none)
    bool dialUp = false;
    bool useNameServer = false;
    ServerEntryPtr entry;  // the server list's entry (none: added during this visit)
};

// What the edit fields and toggles show.
struct WizardFields {
    std::string server, address, user, password, port, phone, ringback, nameServerId;
    bool addressHidden = false, portHidden = false;
    bool ringbackChecked = false, nameServerChecked = false, dialUpChecked = false, networkChecked = true;
    bool addressEdited = false;  // the address field itself was changed by the user
};

// FillEditFields: the fields of a row (an empty row when none is selected).
WizardFields FieldsOfRow(const WizardServerEntry &row);
// A decimal number as typed ("" or not a number: 0), bounded to the int32 range.
int32_t FieldNumber(const std::string &text);

// The enabled fields and the panel a selection shows (SelectWizardEntry).
struct WizardSelectionView {
    bool addEnabled = false, deleteEnabled = false;
    bool textFieldsEnabled = false;  // server, user name, password, phone
    bool addressAndPortEnabled = false, nameServerEnabled = false;
    enum class Panel { Network, Dialup, NameServer } panel = Panel::Network;
};

class WizardTable {
public:
    // LoadWizardTable: every server of the list (the list may hold more
    // than the 100 rows the editor adds to; all are kept).
    void Load(const CServerList &list);
    const std::vector<WizardServerEntry> &rows() const { return rows_; }
    const std::vector<ServerEntryPtr> &removed() const { return removed_; }
    std::vector<std::string> names() const;
    int selected() const { return selected_; }

    int Find(const std::string &name) const;
    // Appends the row and selects it; false when the table has 100 rows.
    bool Add(WizardServerEntry row);
    // A row of the list's goes on the removed list; the row before is selected.
    void Delete(int row);
    void Select(int row);
    WizardSelectionView SelectionView(bool wizardMode) const;
    // UpdateRowFromControls: the fields go into the row by its kind. A network
    // row takes the address only when its field was edited, so a host name
    // kept in the entry is not replaced by the field's dotted parts.
    void UpdateRow(int row, const WizardFields &fields);

private:
    std::vector<WizardServerEntry> rows_;
    std::vector<ServerEntryPtr> removed_;
    int selected_ = -1;
};

// The fields of a new server in the wizard.
WizardFields NewServerFields(const std::string &defaultAddress, const std::string &defaultPassword);
// The wizard's Finish: the new row from the fields (an empty name becomes the
// phone, the name-server id or the address; an empty password "__empty").
WizardServerEntry NewServerRow(const WizardFields &fields);
DialogMessage DuplicateServerMessage(const std::string &name);

// The server menus as the editor changes them.
class WizardMenus {
public:
    virtual ~WizardMenus() = default;
    virtual void RenameServerInMenus(const std::string &oldName, const std::string &newName) = 0;
    // The connect menu's servers again, in list order.
    virtual void RebuildConnectMenu(const std::vector<std::string> &names) = 0;
};

// Removed servers leave the list, changed ones are updated (renames reach
// the menus), new ones are added, the connect menu is rebuilt and the list
// written. False when servers.dat could not be written.
bool ApplyWizardChanges(const WizardTable &table, CServerList &list, WizardMenus &menus);

}  // namespace nw
