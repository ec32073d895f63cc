// The administration window: edits the user accounts of one connected DVR
// (a copy of its table, see UserTableEditor) and sends them on OK, and sends
// the DVR reboot, shutdown and upgrade commands. The main window owns one and
// opens it from BUTTON_EDIT_USERS for the selected pane's display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/user_table_editor.h"
#include "skinning/skin_dialog.h"

namespace nw {

class DialogHost;
class DialogPrompts;
class CUserEditDlg;
struct CameraDisplay;

constexpr char kAdminSkin[] = "skin/editpass/skin.ini";

struct AdminSettings {
    std::string proposedPassword;  // for new users; none unless set
    std::string upgradeSource;     // the address in the upgrade prompt
};

class CAdminDlg : public CSkinDialog {
    Q_OBJECT
public:
    CAdminDlg(QWidget *owner, DialogHost &host, DialogPrompts *prompts, AdminSettings settings);
    ~CAdminDlg() override;

    // Opens the window for the pane's display; false (nothing shown) when the
    // pane has no display or its table holds fewer than two users.
    bool ShowUsers(int pane);
    // The pane's display has ended: a window editing it hides, its edits dropped.
    void DisplayEnded(int pane);

    const UserTableEditor &model() const { return model_; }
    CUserEditDlg &editor() const { return *editor_; }
    bool open() const { return open_; }

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;
    void OnListBoxSelChange(const std::string &name) override;

    void OnOK();
    void OnCancel();

private:
    // Shows the model in the controls, and takes what was typed back.
    void ShowModel();
    void ShowFields();
    void ReadFields();
    bool EditorAccepted(const UserEditorFields &fields);
    void SystemCommand(const char *question, const char *caption, const char *command);
    void Upgrade();
    void Close();
    // Runs use with the display the window was opened for, while it is still
    // that session's display.
    bool WithOpenedDisplay(const std::function<void(CameraDisplay &)> &use);

    DialogHost &host_;
    DialogPrompts *prompts_;
    AdminSettings settings_;
    UserTableEditor model_;
    std::unique_ptr<CUserEditDlg> editor_;
    bool created_ = false;
    bool open_ = false;
    const CameraDisplay *opened_ = nullptr;
    uint64_t openedSession_ = 0;
};

}  // namespace nw
