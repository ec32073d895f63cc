// The server editor, the connection wizard and the Preset Manager open from
// the main window's buttons and keep what they change in servers.dat and
// presets.dat.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <chrono>
#include <deque>

#include "app/logon_dialog.h"
#include "app/main_window_dialogs.h"
#include "app/main_window_fixture.h"
#include "app/pane_sessions.h"
#include "dialogs/connection_wizard_dialog.h"
#include "dialogs/dialog_prompts.h"
#include "dialogs/preset_manager_dialog.h"
#include "skinning/skin_button.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_ip_control.h"
#include "skinning/skin_list_box.h"
#include "skinning/skin_panel.h"

namespace nw {
namespace {

// Messages and questions recorded; the answers taken in order (Yes when none is left).
class ScriptedPrompts : public DialogPrompts {
public:
    void Message(QWidget *, const DialogMessage &m) override { messages.push_back(m); }
    // Only Yes counts as agreement; a queued Cancel has the same effect as No here.
    bool AskYesNo(QWidget *, const std::string &text, const std::string &caption) override {
        questions.push_back({text, caption});
        return Next() == Answer::Yes;
    }
    Answer AskYesNoCancel(QWidget *, const std::string &text, const std::string &caption) override {
        questions.push_back({text, caption});
        return Next();
    }
    // Behaves like a text prompt that was cancelled, and leaves no trace in the recorded
    // questions.
    std::optional<std::string> AskText(QWidget *, const std::string &, const std::string &,
                                       const std::string &, bool, int) override {
        return std::nullopt;
    }
    // A question is stored as text and caption, like a message. Both lists grow through the whole
    // test, so the expected sizes are totals.
    std::vector<DialogMessage> messages, questions;
    std::deque<Answer> answers;

private:
    // With Yes as the default, a test that wants a refusal must queue No before the click that
    // asks. Each answer is used once.
    Answer Next() {
        if (answers.empty()) return Answer::Yes;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

class ServerEditorTest : public MainWindowTest {
protected:
    // The base fixture is set up first, as the window built here uses its folders, display modes
    // and sound. The scripted prompts go in with the services, so no dialog waits for a user.
    void SetUp() override {
        MainWindowTest::SetUp();
        MainWindowServices services;
        services.displayModes = &modes_;
        services.screen = ScreenInfo{1024, 768, 24};
        services.suspendScreenSaver = false;
        services.soundBackend = &sound_;
        services.dialogPrompts = &prompts_;
        window_ = std::make_unique<CViewerDlg>(folders_, closing_, services);
        window_->splash().setEnabled(false);
        ASSERT_TRUE(window_->OnInitDialog());
    }
    // The display is taken off pane 0 before closing, because a test may have attached one that
    // lived on its own stack and is gone by now. The window is null if setup stopped before
    // creating it.
    void TearDown() override {
        if (window_ != nullptr) {
            window_->pane(0)->attachDisplay(nullptr);
            window_->close();
        }
    }
    // Setting the text alone is not relied on to tell the dialog, so its change handler is called
    // by hand. An unknown field name fails the test but leaves only this helper.
    static void Type(CSkinDialog &d, const char *edit, const std::string &text) {
        CSkinEdit *e = d.FindEdit(edit);
        ASSERT_NE(e, nullptr) << edit;
        e->SetText(text);
        d.OnEditChanged(edit);
    }

    // Declared before the window, so it outlives the window that points to it.
    ScriptedPrompts prompts_;
    std::unique_ptr<CViewerDlg> window_;
};

// The new server passes through two stages: the wizard adds it to the editor's list, and only the
// editor's own finish button puts it into the main window's list and the file.
TEST_F(ServerEditorTest, AServerAddedThroughTheWizardIsKeptInServersDat) {
    window_->OnButtonClicked("BUTTON_EDIT_SERVER");
    CConnectionWizardDlg *editor = window_->dialogs().serverEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    CSkinDialogListBox *list = editor->FindListBox("LIST_SERVER");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);

    editor->OnButtonClicked("BUTTON_ADD");
    // The wizard is a second dialog of the editor's own class. Its pages count from 0, and it is
    // used again for the second attempt below.
    CConnectionWizardDlg *wizard = editor->wizard();
    ASSERT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->page(), 0);
    Type(*wizard, "EDIT_SERVER", "front");
    wizard->OnButtonClicked("BUTTON_NEXT");
    EXPECT_EQ(wizard->page(), 1);
    EXPECT_TRUE(wizard->FindPanel("PANEL_NETWORK")->visible);
    EXPECT_TRUE(wizard->FindPanel("PANEL_NETWORK_SUB")->visible);
    wizard->OnButtonClicked("BUTTON_NEXT");
    EXPECT_EQ(wizard->page(), 2);
    EXPECT_TRUE(wizard->FindPanel("PANEL_USER")->visible);
    EXPECT_TRUE(wizard->FindButton("BUTTON_FINISH")->isEnabled());
    wizard->OnButtonClicked("BUTTON_FINISH");
    EXPECT_FALSE(wizard->isVisible());
    // The entry is appended, so the two servers present at the start keep rows 0 and 1.
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetText(2), "front");

    // A second server of the same name is refused and the wizard goes back to its first page.
    editor->OnButtonClicked("BUTTON_ADD");
    Type(*wizard, "EDIT_SERVER", "gate");
    wizard->OnButtonClicked("BUTTON_NEXT");
    wizard->OnButtonClicked("BUTTON_NEXT");
    // The name is checked on finishing, not when the first page is left, so both steps forward
    // succeed before the refusal.
    wizard->OnButtonClicked("BUTTON_FINISH");
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text,
              "A server named gate already exists.  Please specify a different name");
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->page(), 0);
    wizard->OnButtonClicked("BUTTON_CANCEL");

    // The editor's OK applies the copy: the list, the menus and servers.dat.
    editor->OnButtonClicked("BUTTON_FINISH");
    EXPECT_FALSE(editor->isVisible());
    const ServerEntryPtr front = window_->serverList().FindServer("front");
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->userName, "admin");
    EXPECT_EQ(front->pin, "__empty");  // no proposed password unless the settings give one
    EXPECT_EQ(front->port, 5005);
    ServerListHost other;
    // A new list on a host of its own reads the file again, which proves that the server was saved
    // and not just held in memory.
    CServerList reread(other);
    EXPECT_EQ(reread.names(), (std::vector<std::string>{"gate", "yard", "front"}));
    EXPECT_EQ(window_->serverMenus().serverItems().back().server, "front");
}

TEST_F(ServerEditorTest, EditingAndDeletingInTheEditorAndLeavingWithoutSaving) {
    window_->OnButtonClicked("BUTTON_EDIT_SERVER");
    CConnectionWizardDlg *editor = window_->dialogs().serverEditor();
    // Row 0 is "gate" and row 1 is "yard".
    editor->SelectWizardEntry(1);
    Type(*editor, "EDIT_USERNAME", "night");
    EXPECT_TRUE(editor->modified());
    // Without this queued No the exit question would be answered with Yes.
    prompts_.answers = {ScriptedPrompts::Answer::No};
    editor->OnButtonClicked("BUTTON_EXIT");
    ASSERT_EQ(prompts_.questions.size(), 1u);
    EXPECT_EQ(prompts_.questions[0].caption, "Save Changes?");
    // The main list still has the old empty user name, because the editor works on a copy that was
    // dropped.
    EXPECT_EQ(window_->serverList().FindServer("yard")->userName, "");

    window_->OnButtonClicked("BUTTON_EDIT_SERVER");
    editor->SelectWizardEntry(1);
    Type(*editor, "EDIT_SERVER", "yard2");
    // Moving to another row must keep the new name typed for row 1. Deleting row 0 then leaves the
    // renamed server as the only one.
    editor->SelectWizardEntry(0);
    editor->OnButtonClicked("BUTTON_DELETE");
    editor->OnButtonClicked("BUTTON_FINISH");
    EXPECT_EQ(window_->serverList().names(), (std::vector<std::string>{"yard2"}));
    EXPECT_EQ(window_->serverList().FindServer("yard2")->address, "127.0.0.1");  // not edited: kept
    ASSERT_EQ(window_->serverMenus().serverItems().size(), 1u);
    EXPECT_EQ(window_->serverMenus().serverItems()[0].server, "yard2");

    // Leaving without an edit asks nothing.
    window_->OnButtonClicked("BUTTON_EDIT_SERVER");
    editor->OnButtonClicked("BUTTON_EXIT");
    // The count is still the one from the first exit, so no new question was asked.
    EXPECT_EQ(prompts_.questions.size(), 1u);
    EXPECT_FALSE(editor->isVisible());
}

// The addresses are saved by the small dialog's own OK, without finishing the editor.
TEST_F(ServerEditorTest, TheLookupServersAreSetFromTheEditor) {
    window_->OnButtonClicked("BUTTON_EDIT_SERVER");
    CConnectionWizardDlg *editor = window_->dialogs().serverEditor();
    editor->OnButtonClicked("BUTTON_SET_NAME_SERVER");
    CNameServerDlg *names = editor->nameServerDialog();
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->isVisible());
    names->first().SetAddressText("10.1.2.3");
    names->OnOK();
    EXPECT_FALSE(names->isVisible());
    // Both fields are written, one to a line; the second was not touched and comes out as zeros.
    EXPECT_EQ(nwtest::ReadFileBytes("NameServer.dat"), "10.1.2.3\n0.0.0.0\n");
    // The running lookup already knows the new address, without a restart.
    EXPECT_TRUE(window_->paneSessions()->nameLookup().firstConfigured());
}

TEST_F(ServerEditorTest, PresetsSaveTheConnectedPanesAndListThem) {
    window_->OnButtonClicked("BUTTON_PRESETS");
    CPresetManagerDlg *presets = window_->dialogs().presets();
    ASSERT_NE(presets, nullptr);
    EXPECT_TRUE(presets->isVisible());
    EXPECT_FALSE(presets->FindButton("BUTTON_SAVE")->isEnabled());  // nothing connected
    EXPECT_FALSE(presets->FindButton("BUTTON_OPEN")->isEnabled());
    // Called directly, since the button for it is disabled; the call has its own check for an
    // empty preset.
    presets->OpenSelectedPreset();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, "You not yet saved anything into this preset.");

    // The pane is made to look connected by hand, without a DVR. The display lives on this test's
    // stack, so it has to be detached before the test ends.
    CameraDisplay display;
    window_->pane(0)->SetServer(window_->serverList().FindServer("gate"));
    window_->pane(0)->setCamera(2);
    window_->pane(0)->attachDisplay(&display);
    window_->pane(0)->ShowConnecting(false);
    // The dialog is hidden and opened again so that its buttons are set from the panes as they are
    // now.
    presets->hide();
    window_->OnButtonClicked("BUTTON_PRESETS");
    EXPECT_TRUE(presets->FindButton("BUTTON_SAVE")->isEnabled());
    presets->OnButtonClicked("BUTTON_SAVE");
    CSavePresetDlg &save = presets->saveDialog();
    ASSERT_TRUE(save.isVisible());
    // Each pane is saved as number, server, camera and scale, each followed by a star, and the
    // scale has six decimals. Both branches build that form: "1" and ".000000*" give 1.000000,
    // "0.5" and "00000*" give 0.500000.
    EXPECT_EQ(save.layout(), "0*gate*2*" + std::string(window_->pane(0)->scale() == 1.0f ? "1" : "0.5") +
                                 (window_->pane(0)->scale() == 1.0f ? ".000000*" : "00000*"));
    save.nameEdit()->setText("Morning");
    save.descriptionEdit()->setText("The gate");
    save.OnOK();
    EXPECT_FALSE(save.isVisible());
    EXPECT_FALSE(presets->isVisible());
    // The first 20 bytes are the name line (9), the description line (10) and the pane number that
    // starts the layout.
    EXPECT_EQ(nwtest::ReadFileBytes("presets.dat").substr(0, 20), "Morning\r\nThe gate\r\n0");

    // The same name again: No keeps the save dialog open, Yes replaces the preset in its place.
    presets->ShowPresets();
    EXPECT_EQ(presets->state().lines, (std::vector<std::string>{"Morning"}));
    presets->OnButtonClicked("BUTTON_SAVE");
    save.nameEdit()->setText("Morning");
    // One No is queued, so the first OK is refused; the queue is then empty and the second OK gets
    // Yes.
    prompts_.answers = {ScriptedPrompts::Answer::No};
    save.OnOK();
    EXPECT_TRUE(save.isVisible());
    EXPECT_EQ(prompts_.questions.back().caption, "Overwrite Preset");
    save.descriptionEdit()->setText("Again");
    save.OnOK();  // Yes
    presets->ShowPresets();
    ASSERT_EQ(presets->state().table.size(), 1u);
    EXPECT_EQ(presets->state().table[0].description, "Again");
    window_->pane(0)->attachDisplay(nullptr);
}

TEST_F(ServerEditorTest, OpeningAPresetConnectsItsPanesFromTheGuiThreadWithTheLogonPrompt) {
    // The layout names two panes: pane 3 shows camera 1 of "gate", and pane 7 wants a server that
    // isn't in the list.
    nwtest::WriteFileBytes("presets.dat",
                           "Night\r\nYard at night\r\n3*gate*1*1.000000*7*gone*0*1.000000*\r\n");
    window_->OnButtonClicked("BUTTON_PRESETS");
    CPresetManagerDlg *presets = window_->dialogs().presets();
    ASSERT_EQ(presets->state().selected, 0);
    EXPECT_EQ(presets->state().nameField, "Night");
    presets->OnButtonClicked("BUTTON_OPEN");
    // The worker posts its connects; the GUI thread runs them.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for both the logon dialog and the end of the worker. Events must be processed here,
    // since the connects are posted to this thread and would never run otherwise; the deadline
    // keeps a failure from hanging the test.
    while ((window_->logonDialog() == nullptr || presets->opening().running()) &&
           std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(presets->isVisible());
    EXPECT_FALSE(presets->opening().running());
    // The camera is already set while the logon still waits for an answer.
    EXPECT_EQ(window_->pane(3)->camera(), 1);
    ASSERT_NE(window_->logonDialog(), nullptr);  // "gate" has no stored login
    CLogonDlg &logon = *window_->logonDialog();
    EXPECT_TRUE(logon.isVisible());
    EXPECT_EQ(logon.queue().waitingCount(), 0);  // one request, the one asked: "gone" asked nothing
    logon.userField()->setText("admin");
    logon.pinField()->setText("1");
    logon.OnOK();
    EXPECT_EQ(window_->pane(3)->server(), "gate");
    EXPECT_EQ(window_->pane(3)->scale(), 1.0f);
    // The unknown server is skipped, leaving its pane empty without holding up the other one.
    EXPECT_EQ(window_->pane(7)->server(), "");
}

}  // namespace
}  // namespace nw
