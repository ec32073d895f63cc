/*
 * Drives the wizard's editing table and its field conversions against a real CServerList. A
 * WizardTable loads the list's servers as rows, the test edits, deletes or adds rows, and
 * ApplyWizardChanges then carries the result into the list and the menus. FieldsOfRow and
 * NewServerRow convert between a row and the text and check boxes on screen, so several tests need
 * no list at all. In every row one number has two meanings: the port for a network server, the
 * ringback for a dial-up one.
 */
#include "dialogs/wizard_table.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace nw {
namespace {

// Renames pile up in call order, while menu keeps just the names of the latest rebuild. An empty
// renames therefore proves that no rename was reported.
class RecordingMenus : public WizardMenus {
public:
    void RenameServerInMenus(const std::string &oldName, const std::string &newName) override {
        renames.push_back(oldName + " -> " + newName);
    }
    void RebuildConnectMenu(const std::vector<std::string> &names) override { menu = names; }
    std::vector<std::string> renames, menu;
};

// Three kinds of row: Lobby has a dotted address, Farm is dial-up with ringback 20 in the port
// position, and Shop is known by host name. Members are built in the order declared, so host must
// stay above list, which is constructed from it.
struct WizardFixture : ::testing::Test {
    WizardFixture() {
        list.AddServer("Lobby", "10.0.0.5", "admin", "1234", false, 5005, "", false, "", false);
        list.AddServer("Farm", "", "op", "77", false, 20, "555-0100", true, "", false);
        list.AddServer("Shop", "dvr.example.com", "admin", "9", false, 6000, "", false, "", false);
    }
    nwtest::ScratchDir dir;
    ServerListHost host;
    CServerList list{host};
    RecordingMenus menus;
};

TEST(WizardFields, WhatARowShows) {
    WizardServerEntry dial;
    dial.dialUp = true;
    // On a dial-up row -1 means no ringback. The field still offers 20, but its box is unchecked.
    dial.number = -1;
    WizardFields f = FieldsOfRow(dial);
    EXPECT_EQ(f.ringback, "20");
    EXPECT_FALSE(f.ringbackChecked);
    EXPECT_TRUE(f.dialUpChecked);
    EXPECT_FALSE(f.networkChecked);

    dial.number = 15;
    f = FieldsOfRow(dial);
    EXPECT_EQ(f.ringback, "15");
    EXPECT_TRUE(f.ringbackChecked);

    WizardServerEntry net;
    // Each part is read as decimal and loses its leading zeros: 001 becomes 1 and 020 becomes 20,
    // not octal 16.
    net.address = "192.168.001.020";
    net.number = 0;
    f = FieldsOfRow(net);
    EXPECT_EQ(f.address, "192.168.1.20");
    EXPECT_FALSE(f.addressHidden);
    EXPECT_TRUE(f.portHidden);  // port 0: an empty port field
    EXPECT_EQ(f.ringback, "20");

    net.address = "dvr.example.com";
    EXPECT_TRUE(FieldsOfRow(net).addressHidden);  // not dotted: no parts to show

    // Parsing stops at the first character that is not a digit, so "12ab" gives 12. Text without a
    // leading number gives 0, and a value too large for 32 bits is held at INT32_MAX.
    for (const auto &[text, value] : std::vector<std::pair<std::string, int32_t>>{
             {"5005", 5005}, {"", 0}, {"abc", 0}, {"12ab", 12}, {" -7", -7}, {"99999999999", INT32_MAX}})
        EXPECT_EQ(FieldNumber(text), value) << text;
}

TEST(WizardNewServer, NamingRulesAndTheEmptyPassword) {
    WizardFields f = NewServerFields("192.168.0.10", "");
    EXPECT_EQ(f.user, "admin");
    EXPECT_EQ(f.port, "5005");
    EXPECT_EQ(f.phone, "1-800-555-5555");
    EXPECT_EQ(f.nameServerId, "NameID");
    EXPECT_EQ(f.address, "192.168.0.10");
    EXPECT_FALSE(f.dialUpChecked);

    const struct {
        const char *what;
        bool dialUp, nameServer;
        std::string name, expectedName;
    } cases[] = {
        {"dial-up without a name", true, false, "", "1-800-555-5555"},
        {"network without a name", false, false, "", "192.168.0.10"},
        {"name server without a name", false, true, "", "NameID"},
        {"named", false, false, "Gate", "Gate"},
    };
    // Each case edits its own copy of f. A blank name falls back to whatever identifies that kind
    // of server: phone number, address or name server ID. No password has been set yet, so the row
    // stores the marker "__empty".
    for (const auto &c : cases) {
        WizardFields g = f;
        g.dialUpChecked = c.dialUp;
        g.nameServerChecked = c.nameServer;
        g.server = c.name;
        const WizardServerEntry r = NewServerRow(g);
        EXPECT_EQ(r.name, c.expectedName) << c.what;
        EXPECT_EQ(r.password, "__empty") << c.what;
        EXPECT_EQ(r.dialUp, c.dialUp) << c.what;
    }
    // These edits change f itself and so must follow the loop, which copies it.
    f.dialUpChecked = true;
    f.ringbackChecked = false;
    EXPECT_EQ(NewServerRow(f).number, -1);
    f.ringbackChecked = true;
    f.ringback = "30";
    f.password = "pw";
    EXPECT_EQ(NewServerRow(f).number, 30);
    EXPECT_EQ(NewServerRow(f).password, "pw");
    EXPECT_EQ(DuplicateServerMessage("Gate").text,
              "A server named Gate already exists.  Please specify a different name");
    EXPECT_EQ(DuplicateServerMessage("Gate").caption, "ERROR");
}

// The host name and the ringback must both survive a load and apply, and an unchanged name must
// not be reported as a rename.
TEST_F(WizardFixture, ApplyingWithoutEditsChangesNothing) {
    WizardTable t;
    t.Load(list);
    ASSERT_EQ(t.names(), (std::vector<std::string>{"Lobby", "Farm", "Shop"}));
    ASSERT_TRUE(ApplyWizardChanges(t, list, menus));
    EXPECT_EQ(list.names(), (std::vector<std::string>{"Lobby", "Farm", "Shop"}));
    EXPECT_TRUE(menus.renames.empty());
    EXPECT_EQ(list.FindServer("Shop")->address, "dvr.example.com");
    EXPECT_EQ(list.FindServer("Farm")->port, 20);
}

TEST_F(WizardFixture, RenameEditDeleteAndAddAgainInOneVisit) {
    WizardTable t;
    t.Load(list);
    // Taken before the edits, to tell the original entry from the one added later under the same
    // name.
    const ServerEntryPtr oldLobby = list.FindServer("Lobby");

    // The user name of a server kept by host name is edited: its address stays.
    t.Select(2);
    // The same f serves two updates. In the first addressEdited is still unset, so the row keeps
    // its host name; once it is set, the row takes the typed address. Two updates still yield one
    // rename, from the loaded name to the final one.
    WizardFields f = FieldsOfRow(t.rows()[2]);
    f.user = "night";
    f.server = "Shop 2";
    t.UpdateRow(2, f);
    EXPECT_EQ(t.rows()[2].address, "dvr.example.com");
    f.address = "10.9.8.7";
    f.addressEdited = true;
    f.port = "7000";
    t.UpdateRow(2, f);

    // The dial-up row's ringback is switched off.
    WizardFields d = FieldsOfRow(t.rows()[1]);
    // The ringback text still says 20, but the cleared box wins and -1 is stored.
    d.ringbackChecked = false;
    d.phone = "555-0199";
    t.UpdateRow(1, d);

    // Deleting clears the selection and moves the later rows up: Farm becomes 0 and Shop 2 becomes
    // 1, so the added row lands at 2 and is selected. The updates by index above have to come
    // before this.
    t.Delete(0);
    EXPECT_EQ(t.selected(), -1);
    WizardFields n = NewServerFields("10.0.0.6", "");
    n.server = "Lobby";
    ASSERT_EQ(t.Find("Lobby"), -1);
    ASSERT_TRUE(t.Add(NewServerRow(n)));
    EXPECT_EQ(t.selected(), 2);

    ASSERT_TRUE(ApplyWizardChanges(t, list, menus));
    EXPECT_EQ(list.names(), (std::vector<std::string>{"Farm", "Shop 2", "Lobby"}));
    // Deleting Lobby and adding another Lobby is not a rename, so just the Shop edit appears.
    EXPECT_EQ(menus.renames, (std::vector<std::string>{"Shop -> Shop 2"}));
    EXPECT_EQ(menus.menu, list.names());
    const ServerEntryPtr lobby = list.FindServer("Lobby");
    EXPECT_NE(lobby, oldLobby);  // a new entry, not the old one
    EXPECT_EQ(lobby->address, "10.0.0.6");
    EXPECT_EQ(lobby->pin, "__empty");
    EXPECT_EQ(lobby->port, 5005);
    const ServerEntryPtr shop = list.FindServer("Shop 2");
    EXPECT_EQ(shop->address, "10.9.8.7");
    EXPECT_EQ(shop->userName, "night");
    EXPECT_EQ(shop->port, 7000);
    const ServerEntryPtr farm = list.FindServer("Farm");
    EXPECT_EQ(farm->phoneNumber, "555-0199");
    EXPECT_EQ(farm->port, -1);

    // What was applied is in servers.dat.
    ServerListHost other;
    CServerList reread(other);
    EXPECT_EQ(reread.names(), list.names());
}

TEST_F(WizardFixture, SelectionEnablesTheFieldsOfTheRowsKind) {
    WizardTable t;
    t.Load(list);
    t.Select(-1);
    WizardSelectionView v = t.SelectionView(false);
    EXPECT_TRUE(v.addEnabled);
    // The three flags are joined with "or", so a single enabled one fails the check.
    EXPECT_FALSE(v.deleteEnabled || v.textFieldsEnabled || v.addressAndPortEnabled);
    EXPECT_TRUE(t.SelectionView(true).textFieldsEnabled);  // the wizard's fields are always there
    t.Select(1);
    v = t.SelectionView(false);
    EXPECT_EQ(v.panel, WizardSelectionView::Panel::Dialup);
    EXPECT_TRUE(v.deleteEnabled && v.textFieldsEnabled && v.addressAndPortEnabled);
    // With three rows, 7 is out of range; it clears the earlier selection of row 1 instead of
    // keeping it.
    t.Select(7);
    EXPECT_EQ(t.selected(), -1);
}

TEST_F(WizardFixture, AFullTableTakesNoMoreRowsButALongListIsKeptWhole) {
    // With the fixture's three servers this makes 123. The limit stops Add but must not shorten
    // Load, because rows dropped there would be missing from the list after applying.
    for (int i = 0; i < 120; ++i)
        list.AddServer("S" + std::to_string(i), "10.0.0.1", "u", "p", false, 5005, "", false, "", false);
    WizardTable t;
    t.Load(list);
    EXPECT_EQ(t.rows().size(), 123u);
    EXPECT_FALSE(t.SelectionView(false).addEnabled);
    WizardServerEntry r;
    r.name = "More";
    EXPECT_FALSE(t.Add(r));
    ASSERT_TRUE(ApplyWizardChanges(t, list, menus));
    EXPECT_EQ(list.entries().size(), 123u);
}

}  // namespace
}  // namespace nw
