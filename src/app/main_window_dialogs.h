// The settings and administration windows the main window owns, each made on
// first use: the about box, the users and administration window, the PTZ
// pad, the alarm outputs and the picture-format window. It is their host: it
// hands them the panes' displays under the image lock, the client's version,
// the window's close of a display and its quality command.
#pragma once

#include <memory>

#include "dialogs/dialog_host.h"

namespace nw {

class CViewerDlg;
class DialogPrompts;
class CAboutDlg;
class CAdminDlg;
class CPtzDlg;
class CAlarmDlg;
class CImageResolutionDlg;
class CPresetManagerDlg;
class PresetPanesLink;
class CConnectionWizardDlg;
class ServerEditorLink;

class MainWindowDialogs : public DialogHost {
public:
    // prompts: the dialogs' questions (null: message boxes).
    MainWindowDialogs(CViewerDlg &window, DialogPrompts *prompts);
    ~MainWindowDialogs() override;

    // F1 and F2.
    void ShowAbout();
    // BUTTON_EDIT_USERS for the pane's display.
    void ShowUsers(int pane);
    // BUTTON_PRESETS: the Preset Manager.
    void ShowPresets();
    // BUTTON_EDIT_SERVER: the server editor with the line of LIST_SERVER.
    void ShowServerEditor(int serverLine);
    // A pane's display has ended: windows editing it let go of it.
    void DisplayEnded(int pane);
    // BUTTON_PTZ and BUTTON_ALARM_OUTPUTS for the pane.
    void ShowPtz(int pane);
    void ShowAlarms(int pane);
    // BUTTON_RESOLUTION_MANAGER: the picture format of the pane's display.
    void ShowQuality(int pane);
    // The main window moved, and its refresh of a pane (with
    // BUTTON_ALARM_OUTPUTS enabled or not).
    void MainWindowMoved();
    void ControlsRefreshed(int pane, bool alarmButtonEnabled);

    CAboutDlg *about() const { return about_.get(); }
    CAdminDlg *admin() const { return admin_.get(); }
    CPtzDlg *ptz() const { return ptz_.get(); }
    CAlarmDlg *alarms() const { return alarms_.get(); }
    CImageResolutionDlg *quality() const { return quality_.get(); }
    CPresetManagerDlg *presets() const { return presets_.get(); }
    CConnectionWizardDlg *serverEditor() const { return editor_.get(); }

    // DialogHost
    bool WithDisplay(int pane, const std::function<void(CameraDisplay *)> &use) override;
    int CurrentPane() const override;
    uint32_t ClientVersion() const override;
    void CloseDisplay(int pane) override;
    void SetQuality(CameraDisplay &display, int hDivisor, int vDivisor, int quality) override;

private:
    CViewerDlg &window_;
    DialogPrompts *prompts_;
    std::unique_ptr<CAboutDlg> about_;
    std::unique_ptr<CAdminDlg> admin_;
    std::unique_ptr<CPtzDlg> ptz_;
    std::unique_ptr<CAlarmDlg> alarms_;
    std::unique_ptr<CImageResolutionDlg> quality_;
    std::unique_ptr<PresetPanesLink> presetPanes_;
    std::unique_ptr<CPresetManagerDlg> presets_;
    std::unique_ptr<ServerEditorLink> editorLink_;
    std::unique_ptr<CConnectionWizardDlg> editor_;
};

}  // namespace nw
