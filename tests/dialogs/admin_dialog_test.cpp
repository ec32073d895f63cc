// The administration window opened from the default skin against the fake DVR.
#include <gtest/gtest.h>
#include <QTest>

#include "connection/password_scrambler.h"
#include "connection/user_records.h"
#include "dialog_fixtures.h"
#include "dialogs/admin_dialog.h"
#include "dialogs/user_edit_dialog.h"
#include "fake_dvr/wire_blocks.h"
#include "skinning/skin_button.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_list_box.h"
#include "support/test_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace nw {
namespace {

using nwtest::Bytes;

// Drives the administration window against a display whose socket leads to a recording DVR, and
// checks both the display's user table and the exact bytes sent. ShowUsers loads the table from
// the display in a pane, edits stay in the window's own model, and OK writes them back and sends
// them. Commands such as reboot go out at once. Reading the sent bytes closes the socket, so each
// test does that after its last action.
UserRecord User(const std::string &name, const std::string &password, int32_t level) {
    UserRecord r;
    FillUserRecord(r, name, password, level, "", 0);
    r.cameraMask = r.audioMask = -1;
    r.privileges = level == 1 ? -1 : 1;
    return r;
}

// Puts a display with three users into pane 3 and builds the window without showing it. Each test
// calls ShowUsers itself, so it can change the display or the host first.
class AdminWindow : public nwtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        d.users = {User("admin", "root-pw", 1), User("guest", "look", 0), User("clerk", "desk", 0)};
        d.userCount = 3;
        d.numCams = 4;
        d.numAudioSources = 2;
        d.accessFlags = -1;
        d.sessionStart = 1234;
        d.serverVersion = 4005012;
        // The host keeps a bare pointer, so the display must outlive every lookup of this pane.
        host.panes[3] = &d;
        // The second setting is the address that reappears in the suggested upgrade command.
        window = std::make_unique<CAdminDlg>(nullptr, host, &prompts, AdminSettings{"", "10.0.0.9"});
    }
    // Clicks through mouse events, and first requires the button to exist and be enabled. A failed
    // assertion here leaves only this helper, so the calling test carries on.
    void Click(const std::string &name) {
        CSkinDialogButton *b = window->FindButton(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        nwtest::ClickControl(*b);
    }
    // Sets the line and then calls the change handler directly, so the window reacts as it does to
    // a user's choice. The handler may move the selection back.
    void Select(int line) {
        window->FindListBox("LIST_USER")->SetCurSel(line);
        window->OnListBoxSelChange("LIST_USER");
    }
    std::vector<std::string> ListLines() {
        CSkinDialogListBox *list = window->FindListBox("LIST_USER");
        std::vector<std::string> lines;
        for (int i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetText(i));
        return lines;
    }

    // Order matters: d binds to the display inside dvr, so dvr comes first, and the window is
    // declared last so that it is destroyed before the display it works on.
    nwtest::DvrDisplay dvr;
    CameraDisplay &d = *dvr.display;
    std::unique_ptr<CAdminDlg> window;
};

TEST_F(AdminWindow, OpensFromItsSkinAndSendsTheTableOnOk) {
    ASSERT_TRUE(window->ShowUsers(3));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"admin", "guest", "clerk"}));
    CSkinEdit *password = window->FindEdit("EDIT_PASSWORD");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->GetText(), "root-pw");
    EXPECT_TRUE(password->model().password);  // shown as stars
    EXPECT_TRUE(window->FindEdit("EDIT_VERIFY")->model().password);
    EXPECT_FALSE(window->FindButton("BUTTON_DELETE")->isEnabled());
    EXPECT_TRUE(window->FindButton("BUTTON_ADMIN")->IsChecked());

    Select(2);
    EXPECT_TRUE(window->FindButton("BUTTON_DELETE")->isEnabled());
    EXPECT_FALSE(window->FindButton("BUTTON_ADMIN")->IsChecked());
    Click("BUTTON_ADMIN");  // the clerk becomes an administrator
    window->FindEdit("EDIT_EMAIL")->SetText("clerk@example.com");
    Click("BUTTON_OK");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompts.messages.empty());

    ASSERT_EQ(d.userCount, 3);
    EXPECT_EQ(d.users[2].level, 1);
    // The clerk began with privileges of 1. Becoming an administrator sets every bit except 6 to
    // 10, which is not the -1 the first administrator has.
    EXPECT_EQ(static_cast<uint32_t>(d.users[2].privileges), 0xFFFFF83Fu);
    std::vector<nwtest::FakeUser> expected;
    // The expected block is built from the records after OK, because the password is encoded with
    // the key stored in each record.
    for (const UserRecord &r : d.users)
        expected.push_back({r.name, r.email, r.level, r.emailFlags, r.key, EncodePassword(r.password, r.key),
                            r.cameraMask, r.audioMask, r.privileges});
    EXPECT_EQ(expected[2].email, "clerk@example.com");
    EXPECT_EQ(dvr.Sent(),
              nwtest::Cat({nwtest::PacketBytes('C', 25.0), nwtest::UserListBlock(expected, true)}));
}

TEST_F(AdminWindow, MismatchedPasswordsKeepTheLineAndNothingIsSent) {
    ASSERT_TRUE(window->ShowUsers(3));
    window->FindEdit("EDIT_VERIFY")->SetText("typo");
    Select(1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0],
              (DialogMessage{"The password you entered does not match the verify password", "ERROR"}));
    EXPECT_EQ(window->FindListBox("LIST_USER")->GetCurSel(), 0);
    // OK is refused for the same mismatch, which leaves Cancel as the way out here.
    Click("BUTTON_OK");
    EXPECT_TRUE(window->isVisible());
    Click("BUTTON_CANCEL");
    EXPECT_FALSE(window->isVisible());
    EXPECT_STREQ(d.users[0].password, "root-pw");
    EXPECT_TRUE(dvr.Sent().empty());
}

TEST_F(AdminWindow, AddingAUserThroughTheEditor) {
    ASSERT_TRUE(window->ShowUsers(3));
    Click("BUTTON_ADD");
    CUserEditDlg &editor = window->editor();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.nameEdit()->text(), "new_user");
    EXPECT_EQ(editor.passwordEdit()->text(), "");  // no built-in password
    EXPECT_EQ(editor.passwordEdit()->echoMode(), QLineEdit::Password);
    editor.OnOK();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], (DialogMessage{"Empty passwords are not allowed", "Password Error"}));
    EXPECT_TRUE(editor.isVisible());
    editor.passwordEdit()->setText("owl");
    editor.verifyEdit()->setText("owl");
    editor.levelList()->setCurrentIndex(kLevelCustom);
    EXPECT_TRUE(editor.cameraBox(3)->isVisible());
    EXPECT_FALSE(editor.cameraBox(4)->isVisible());  // four cameras
    EXPECT_TRUE(editor.cameraBox(0)->isEnabled());
    // Four cameras start as bits 0 to 3, or 0xF; clearing camera 1 removes the bit worth 2 and
    // leaves 0xD. Both audio sources stay set, giving 0x3.
    editor.cameraBox(1)->setChecked(false);
    editor.OnOK();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"admin", "guest", "clerk", "new_user"}));
    EXPECT_EQ(window->model().records()[3].cameraMask, 0xD);
    EXPECT_EQ(window->model().records()[3].audioMask, 0x3);
    // Closing asks, and No drops the edits.
    prompts.answers = {DialogPrompts::Answer::No};
    // The answer has to be queued before this call, since the scripted prompts reply Yes when none
    // is left.
    window->OnButtonClicked("BUTTON_CLOSE");
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].caption, "Save Changes?");
    EXPECT_FALSE(window->isVisible());
    // The fourth user existed only in the window's model; the display's table was never touched.
    EXPECT_EQ(d.userCount, 3);
    EXPECT_TRUE(dvr.Sent().empty());
}

TEST_F(AdminWindow, RebootSendsTheCommandClosesTheDisplayAndDropsTheEdits) {
    ASSERT_TRUE(window->ShowUsers(3));
    Select(2);
    Click("BUTTON_DELETE");
    prompts.answers = {DialogPrompts::Answer::Yes};
    Click("BUTTON_REBOOT");
    // One question in total, so deleting the user asked nothing.
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0], (DialogMessage{"Are you sure you want to reboot the server?", "Reboot"}));
    EXPECT_EQ(host.closed, std::vector<int>{3});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(d.userCount, 3);  // the deletion never reached the display
    // The letter C, then eight bytes holding 31.0 as a little-endian double, then the command text
    // with its closing zero.
    EXPECT_EQ(dvr.Sent(), (Bytes{0x43, 0, 0, 0, 0, 0, 0, 0x3f, 0x40, 'r', 'e', 'b', 'o', 'o', 't', ';', 0}));
}

TEST_F(AdminWindow, UpgradeSendsTheTypedCommand) {
    ASSERT_TRUE(window->ShowUsers(3));
    prompts.answers = {DialogPrompts::Answer::Yes};
    prompts.texts = {"upgrade=10.0.0.9/fw.bin;"};
    Click("BUTTON_UPGRADE");
    // The suggestion wraps the configured address as a command; the typed text replaces it
    // entirely.
    EXPECT_EQ(prompts.promptInitial, "upgrade=10.0.0.9;");
    EXPECT_FALSE(prompts.promptPassword);
    EXPECT_EQ(prompts.questions[0], (DialogMessage{"Enter Upgrade Command", "Upgrade"}));
    EXPECT_TRUE(window->isVisible());
    // Unlike a reboot, an upgrade leaves the window open and the display in its pane. The packet
    // has the same code, 31.0, and only the text differs.
    EXPECT_TRUE(host.closed.empty());
    EXPECT_EQ(dvr.Sent(), nwtest::PacketBytes('C', 31.0, nwtest::TextZ("upgrade=10.0.0.9/fw.bin;")));
}

TEST_F(AdminWindow, ADisplayThatWentAwayGetsNothing) {
    ASSERT_TRUE(window->ShowUsers(3));
    // The window must look its pane up again on OK; finding no display, it closes without sending.
    host.panes.erase(3);
    Click("BUTTON_OK");
    EXPECT_FALSE(window->isVisible());
    // Another session in the same pane is not the one the table came from.
    nwtest::DvrDisplay other;
    other.display->users = d.users;
    other.display->userCount = 3;
    // The users and count match the first display, but the session start is 99 instead of 1234.
    other.display->sessionStart = 99;
    host.panes[3] = other.display.get();
    ASSERT_TRUE(window->ShowUsers(3));
    // Swapped after loading, so OK meets a different session from the one shown. Neither DVR may
    // receive the table.
    host.panes[3] = &d;
    Click("BUTTON_OK");
    EXPECT_TRUE(dvr.Sent().empty());
    EXPECT_TRUE(other.Sent().empty());
    // A pane whose display holds fewer than two users opens nothing.
    d.userCount = 1;
    EXPECT_FALSE(window->ShowUsers(3));
    // Pane 7 was never filled, so the host hands over a null display and the window refuses to
    // open.
    EXPECT_FALSE(window->ShowUsers(7));
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace nw
