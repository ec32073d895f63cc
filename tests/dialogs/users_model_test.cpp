// The administration window's logic without a window: the levels table, the
// privilege boxes, commits, duplicate names, lengths, and the records the
// DVR receives after a sequence of edits.
#include <gtest/gtest.h>

#include <cstring>

#include "connection/admin_commands.h"
#include "connection/password_scrambler.h"
#include "connection/user_records.h"
#include "dialog_fixtures.h"
#include "dialogs/user_table_editor.h"
#include "fake_dvr/wire_blocks.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;

// Builds a stored user as the editor would receive it. The masks are -1, all bits set, and changed
// is cleared after the fill so that the record starts out unmodified.
UserRecord User(const std::string &name, const std::string &password, int32_t level, uint32_t privileges,
                const std::string &email = "", int32_t flags = 0) {
    UserRecord r;
    FillUserRecord(r, name, password, level, email, flags);
    r.cameraMask = -1;
    r.audioMask = -1;
    r.privileges = static_cast<int32_t>(privileges);
    r.changed = 0;
    return r;
}

std::vector<UserRecord> ThreeUsers() {
    return {User("admin", "root-pw", 1, 0xFFFFFFFF), User("guest", "look", 0, 0x001),
            User("clerk", "desk", 0, 0x001, "clerk@example.com", 2)};
}

UserTableEditor Opened(uint32_t privileges = 0xFFFFFFFF) {
    UserTableEditor e;
    // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
    // that returns one. The count of 3 matches the three records, with 4 cameras and 2 audio
    // channels.
    EXPECT_TRUE(e.Open(ThreeUsers(), 3, 4, 4, 2, privileges));
    return e;
}

// Rights depend on the level first. Level 0 ignores the boxes and gets playback only; level 1
// ignores them too; level 2 takes its rights from the boxes, cut to the number of cameras and
// audio channels.
TEST(UserRights, LevelsTable) {
    RightsBoxes all;
    all.cameras.fill(true);
    all.audio.fill(true);
    all.privileges = 0xFFFFFFFF;  // more than the twelve boxes can hold
    RightsBoxes some;
    // Camera 5 lies beyond the four cameras of the cases below, so its box must not reach the
    // mask: 0x02 is expected, not 0x22.
    some.cameras[1] = some.cameras[5] = true;
    some.audio[0] = true;
    some.privileges = 0x002 | 0x800;
    // At level 1 the exact name admin gets all bits, while "Admin" or "admin " with a space loses
    // 0x7C0, the five bits from Edit Network to Update Firmware, leaving 0xFFFFF83F. At level 2,
    // four cameras give 0xF and two audio channels 0x3, and the privileges are cut to twelve bits,
    // 0xFFF. A count of 40 is held to 16 boxes, and -3 counts as none.
    struct Case {
        int32_t level;
        const char *name;
        RightsBoxes boxes;
        int cameras, audio;
        UserRights expected;
    } cases[] = {
        {0, "viewer", all, 4, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0x001}},
        {0, "admin", some, 4, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0x001}},
        {1, "admin", some, 4, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {1, "Admin", all, 4, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFF83F}},
        {1, "admin ", all, 4, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFF83F}},
        {2, "clerk", all, 4, 2, {0x0000000F, 0x00000003, 0x00000FFF}},
        {2, "clerk", some, 4, 2, {0x00000002, 0x00000001, 0x00000802}},
        {2, "clerk", all, 40, -3, {0x0000FFFF, 0x00000000, 0x00000FFF}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RightsForLevel(c.level, c.name, c.boxes, c.cameras, c.audio), c.expected)
            << c.level << " " << c.name;
}

TEST(UserRights, PrivilegeCaptionsByBit) {
    const std::pair<uint32_t, const char *> expected[] = {
        {0x001, "Playback Video"}, {0x002, "Control PTZ Cameras"}, {0x004, "View System Logs"},
        {0x008, "Edit Schedule"},  {0x010, "Edit Quality"},        {0x020, "Edit Motion"},
        {0x040, "Edit Network"},   {0x080, "Delete Files"},        {0x100, "Change System Time"},
        {0x200, "Add/Del Users"},  {0x400, "Update Firmware"},     {0x800, "Trigger Alarm"}};
    // The order of the table is checked along with its contents: entry i belongs to bit 1 << i.
    for (int i = 0; i < kPrivilegeCount; ++i) {
        EXPECT_EQ(kPrivileges[i].bit, expected[i].first);
        EXPECT_STREQ(kPrivileges[i].caption, expected[i].second);
    }
    // 20 audio channels are held to 16 boxes. The boxes can be changed for a Custom user but not
    // for an administrator, whose rights follow from the level.
    const EditorBoxes custom = EditorBoxesFor(kLevelCustom, 4, 20);
    EXPECT_EQ(custom.camerasShown, 4);
    EXPECT_EQ(custom.audioShown, 16);
    EXPECT_TRUE(custom.enabled);
    EXPECT_FALSE(EditorBoxesFor(kLevelAdmin, 4, 2).enabled);
}

TEST(UserTable, OpensOnlyWithTwoUsersAndShowsTheFirst) {
    UserTableEditor e;
    EXPECT_FALSE(e.Open({User("admin", "x", 1, 0)}, 1, 0, 4, 2, 0));
    EXPECT_FALSE(e.Open(ThreeUsers(), 1, 0, 4, 2, 0));  // the count, not the storage, holds
    ASSERT_TRUE(e.Open(ThreeUsers(), 3, 0, 4, 2, 0));
    EXPECT_EQ(e.Lines(), (std::vector<std::string>{"admin", "guest", "clerk"}));
    EXPECT_EQ(e.selected(), 0);
    EXPECT_EQ(e.remembered(), 0);
    EXPECT_EQ(e.fields.password, "root-pw");
    EXPECT_EQ(e.fields.verify, "root-pw");
    EXPECT_TRUE(e.fields.admin);
    EXPECT_FALSE(e.changed());
}

TEST(UserTable, FirstTwoLinesCannotBeDeletedOrSwitched) {
    // The second value, 0x3FF, lacks 0x400, the Update Firmware bit, so the upgrade button must be
    // off while the line rules stay the same.
    for (uint32_t privileges : {0xFFFFFFFFu, 0x3FFu}) {
        UserTableEditor e = Opened(privileges);
        for (int line : {0, 1, 2}) {
            // SelectLine returns a message when it refuses and nothing when it succeeds, so
            // ASSERT_FALSE checks for success here and in the tests below.
            ASSERT_FALSE(e.SelectLine(line));
            const AdminButtons b = e.buttons();
            EXPECT_EQ(b.deleteEnabled, line >= 2) << line;
            EXPECT_EQ(b.adminEnabled, line >= 2) << line;
            EXPECT_EQ(b.upgradeEnabled, privileges == 0xFFFFFFFFu);
        }
        // The loop ended on clerk, whose flags of 2 have to set the motion box and leave the other
        // one clear.
        EXPECT_EQ(e.fields.email, "clerk@example.com");
        EXPECT_TRUE(e.fields.emailOnMotion);
        EXPECT_FALSE(e.fields.emailOnNetChange);
    }
}

TEST(UserTable, BadPasswordsKeepTheOldLine) {
    UserTableEditor e = Opened();
    // Selecting another line first commits the current one. When that is refused, the selection,
    // the remembered line and the stored record all have to stay as they were.
    e.fields.verify = "other";
    EXPECT_EQ(e.SelectLine(2),
              (DialogMessage{"The password you entered does not match the verify password", "ERROR"}));
    EXPECT_EQ(e.selected(), 0);
    EXPECT_EQ(e.remembered(), 0);
    e.fields.password = e.fields.verify = "";
    EXPECT_EQ(e.SelectLine(2), (DialogMessage{"Empty passwords are not allowed", "Password Error"}));
    EXPECT_EQ(e.selected(), 0);
    EXPECT_STREQ(e.records()[0].password, "root-pw");
    EXPECT_FALSE(e.changed());
}

TEST(UserTable, ANewKeyAloneIsNoChange) {
    UserTableEditor e = Opened();
    ASSERT_FALSE(e.SelectLine(1));
    ASSERT_FALSE(e.SelectLine(2));
    EXPECT_FALSE(e.changed());
    e.fields.email = "night@example.com";
    ASSERT_FALSE(e.SelectLine(0));
    EXPECT_TRUE(e.changed());
    EXPECT_STREQ(e.records()[2].email, "night@example.com");
    EXPECT_STREQ(e.records()[2].password, "desk");
}

TEST(UserTable, ALevelChangeBringsThatLevelsRights) {
    UserTableEditor e = Opened();
    ASSERT_FALSE(e.SelectLine(2));
    e.fields.admin = true;
    ASSERT_FALSE(e.CommitSelected());
    EXPECT_EQ(e.records()[2].level, kLevelAdmin);
    // Clerk gets the rights of an administrator not named admin, so the five bits from 0x040 to
    // 0x400 are missing.
    EXPECT_EQ(static_cast<uint32_t>(e.records()[2].privileges), 0xFFFFF83Fu);
    e.fields.admin = false;
    ASSERT_FALSE(e.CommitSelected());
    EXPECT_EQ(e.records()[2].level, kLevelGuest);
    // Going back to guest does not restore earlier rights but sets the fixed guest ones: playback,
    // with all cameras.
    EXPECT_EQ(e.records()[2].privileges, 0x001);
    EXPECT_EQ(e.records()[2].cameraMask, -1);
}

TEST(UserTable, CustomUsersKeepTheirRightsThroughACommit) {
    std::vector<UserRecord> users = ThreeUsers();
    users[2].level = kLevelCustom;
    // Neither value is one a fixed level would give, so a commit that worked the rights out again
    // for guest or administrator would show.
    users[2].cameraMask = 0x5;
    users[2].privileges = 0x22;
    UserTableEditor e;
    ASSERT_TRUE(e.Open(users, 3, 0, 4, 2, 0));
    ASSERT_FALSE(e.SelectLine(2));
    e.fields.admin = false;  // a Custom user stays Custom
    e.fields.password = e.fields.verify = "new-desk";
    ASSERT_FALSE(e.CommitSelected());
    EXPECT_EQ(e.records()[2].level, kLevelCustom);
    EXPECT_EQ(e.records()[2].cameraMask, 0x5);
    EXPECT_EQ(e.records()[2].privileges, 0x22);
    EXPECT_TRUE(e.changed());
}

TEST(UserTable, NewUsersHaveNoBuiltInPassword) {
    UserTableEditor e = Opened();
    UserEditorFields f = e.BeginAdd("");
    // Index 3 is one past the last of the three users, which marks the record as new.
    EXPECT_EQ(f.index, 3);
    EXPECT_EQ(f.name, "new_user");
    EXPECT_EQ(f.password, "");
    EXPECT_EQ(f.level, kLevelGuest);
    EXPECT_EQ(f.boxes.privileges, 0x001u);
    // Already set by BeginAdd, before a user has been accepted.
    EXPECT_TRUE(e.changed());
    // A refused editor leaves the table alone, so the same fields can be corrected and offered
    // again; the count is still 3 after both refusals.
    EXPECT_EQ(e.AcceptEditor(f), (DialogMessage{"Empty passwords are not allowed", "Password Error"}));
    f.password = "a";
    f.verify = "b";
    EXPECT_EQ(e.AcceptEditor(f), (DialogMessage{"The password you entered does not match the verify password",
                                                "Password Error"}));
    EXPECT_EQ(e.count(), 3);
    // A proposed password from the settings fills both fields.
    const UserEditorFields proposed = e.BeginAdd("from-settings");
    EXPECT_EQ(proposed.password, "from-settings");
    EXPECT_EQ(proposed.verify, "from-settings");
}

TEST(UserTable, DuplicateNamesAreRefusedForNewAndRenamedUsers) {
    UserTableEditor e = Opened();
    UserEditorFields f = e.BeginAdd("");
    f.password = f.verify = "pw1";
    ASSERT_FALSE(e.AcceptEditor(f));
    ASSERT_EQ(e.count(), 4);
    // BeginAdd proposes new_user each time without looking for a free name. The clash is found
    // when the editor is accepted.
    UserEditorFields again = e.BeginAdd("");
    again.password = again.verify = "pw2";
    EXPECT_EQ(e.AcceptEditor(again),
              (DialogMessage{"A user named new_user already exists. Please try a different name.",
                             "Duplicate User"}));
    EXPECT_EQ(e.count(), 4);
    // Renaming the clerk to "guest" is refused; keeping its own name is not.
    ASSERT_FALSE(e.SelectLine(2));
    // Empty when no line is selected, so it has to be checked before use.
    std::optional<UserEditorFields> clerk = e.BeginEdit();
    ASSERT_TRUE(clerk);
    clerk->name = "guest";
    EXPECT_EQ(
        e.AcceptEditor(*clerk),
        (DialogMessage{"A user named guest already exists. Please try a different name.", "Duplicate User"}));
    // The name check has to skip the record being edited, or no user could be saved without a new
    // name.
    clerk->name = "clerk";
    clerk->email = "desk@example.com";
    EXPECT_FALSE(e.AcceptEditor(*clerk));
    EXPECT_STREQ(e.records()[2].email, "desk@example.com");
    EXPECT_EQ(e.fields.email, "desk@example.com");  // the remembered line is shown again
}

TEST(UserTable, TextsLongerThanTheirFieldsAreRefused) {
    // Name and password may have 49 characters and the email 99; one more is refused. Each refused
    // case has a single text that is too long, so no other limit can explain the refusal.
    struct Case {
        std::string name, password, email;
        bool accepted;
    } cases[] = {
        {std::string(49, 'n'), std::string(49, 'p'), std::string(99, 'e'), true},
        {std::string(50, 'n'), "pw", "", false},
        {"name", std::string(50, 'p'), "", false},
        {"name2", "pw", std::string(100, 'e'), false},
    };
    for (const Case &c : cases) {
        // A fresh editor for each case keeps the new user at index 3 and the count at 3 after a
        // refusal.
        UserTableEditor e = Opened();
        UserEditorFields f = e.BeginAdd("");
        f.name = c.name;
        f.password = f.verify = c.password;
        f.email = c.email;
        const std::optional<DialogMessage> bad = e.AcceptEditor(f);
        EXPECT_EQ(!bad, c.accepted) << c.name.size() << " " << c.password.size() << " " << c.email.size();
        if (c.accepted) {
            const UserRecord &r = e.records()[3];
            EXPECT_EQ(std::string(r.name), c.name);
            EXPECT_EQ(std::string(r.password), c.password);
            EXPECT_EQ(std::string(r.email), c.email);
            EXPECT_EQ(r.wordCount, 50);
        } else {
            EXPECT_EQ(bad->caption, "Too Long");
            EXPECT_EQ(e.count(), 3);
        }
    }
    // The password limit holds for the fields beside the list too, not just for the editor window;
    // here a returned message means refusal.
    UserTableEditor e = Opened();
    e.fields.password = e.fields.verify = std::string(50, 'p');
    EXPECT_TRUE(e.CommitSelected());
}

TEST(UserTable, DeleteMovesLaterRecordsUpAndClearsTheSelection) {
    UserTableEditor e = Opened();
    ASSERT_FALSE(e.SelectLine(1));
    ASSERT_TRUE(e.DeleteSelected());
    EXPECT_EQ(e.Lines(), (std::vector<std::string>{"admin", "clerk"}));
    EXPECT_EQ(e.selected(), -1);
    EXPECT_EQ(e.remembered(), -1);
    EXPECT_FALSE(e.DeleteSelected());
    EXPECT_FALSE(e.BeginEdit());
}

// The oracle: the fake DVR's own encoding of a user list.
nwtest::FakeUser Expected(const UserRecord &r) {
    nwtest::FakeUser u;
    u.name = r.name;
    u.email = r.email;
    u.level = r.level;
    u.emailFlags = r.emailFlags;
    u.key = r.key;
    // The password is encoded with the key stored in the record, since a commit may have given it
    // another one. Taking a fixed key here would make the comparison fail.
    u.words = EncodePassword(r.password, r.key);
    u.cameraMask = r.cameraMask;
    u.audioMask = r.audioMask;
    u.privileges = r.privileges;
    return u;
}

TEST(UserTable, TheDvrReceivesTheEditedTable) {
    // The layout of the user list depends on the server's version, so the same edits are sent once
    // to 4005012 and once to 4005000.
    for (uint32_t server : {4005012u, 4005000u}) {
        UserTableEditor e = Opened();
        ASSERT_FALSE(e.SelectLine(2));
        // These edits of clerk stay in the fields while the new user is made and accepted, and
        // have to survive until the line is left.
        e.fields.admin = true;
        e.fields.emailOnNetChange = true;
        UserEditorFields f = e.BeginAdd("");
        f.name = "night";
        f.password = f.verify = "owl";
        f.level = kLevelCustom;
        f.boxes.cameras.fill(false);
        f.boxes.cameras[2] = true;
        f.boxes.audio.fill(false);
        f.boxes.privileges = 0x004;
        ASSERT_FALSE(e.AcceptEditor(f));
        ASSERT_FALSE(e.SelectLine(1));  // commits the clerk's line
        ASSERT_FALSE(e.SelectLine(0));
        // The last edit stays on the selected line, so it needs its own commit; without it the
        // records would still hold the old password.
        e.fields.password = e.fields.verify = "changed";
        ASSERT_FALSE(e.CommitSelected());

        nwtest::DvrDisplay dvr;
        dvr.display->serverVersion = server;
        dvr.display->users = e.records();
        dvr.display->userCount = e.count();
        ASSERT_TRUE(SendUserList(*dvr.display, 4005012));
        std::vector<nwtest::FakeUser> expected;
        for (const UserRecord &r : e.records()) expected.push_back(Expected(r));
        ASSERT_EQ(expected.size(), 4u);
        // These checks hold the records to the edits themselves. The comparison with the sent
        // bytes alone would also pass if an edit had been lost, as both sides come from the same
        // records.
        EXPECT_EQ(expected[0].words, EncodePassword("changed", expected[0].key));
        EXPECT_EQ(expected[2].level, 1);
        EXPECT_EQ(static_cast<uint32_t>(expected[2].privileges), 0xFFFFF83Fu);
        EXPECT_EQ(expected[2].emailFlags, 3);
        // Box 2 gives bit 1 << 2 = 0x4, and cleared audio boxes give 0.
        EXPECT_EQ(expected[3].cameraMask, 0x4);
        EXPECT_EQ(expected[3].audioMask, 0);
        EXPECT_EQ(expected[3].privileges, 0x004);
        EXPECT_EQ(dvr.Sent(), nwtest::Cat({nwtest::PacketBytes('C', 25.0),
                                           nwtest::UserListBlock(expected, server == 4005012u)}))
            << server;
    }
}

// A text may have up to 199 characters. The refused ones must send nothing, so the expected bytes
// hold just the two accepted commands, in order.
TEST(SystemCommands, RebootAndLongTexts) {
    nwtest::DvrDisplay dvr;
    EXPECT_TRUE(SendSystemCommand(dvr.display.get(), "reboot;"));
    EXPECT_FALSE(SendSystemCommand(dvr.display.get(), std::string(200, 'u')));
    EXPECT_TRUE(SendSystemCommand(dvr.display.get(), std::string(199, 'u')));
    EXPECT_FALSE(SendSystemCommand(nullptr, "halt;"));
    // 'C', then 31.0 as an eight-byte little-endian double, whose last two bytes are 0x3f and
    // 0x40, then the text and its terminating zero.
    Bytes expected = {0x43, 0, 0, 0, 0, 0, 0, 0x3f, 0x40, 'r', 'e', 'b', 'o', 'o', 't', ';', 0};
    const Bytes upgrade = nwtest::PacketBytes('C', 31.0, Bytes(199, 'u'));
    expected.insert(expected.end(), upgrade.begin(), upgrade.end());
    expected.push_back(0);
    EXPECT_EQ(dvr.Sent(), expected);
}

}  // namespace
}  // namespace nw
