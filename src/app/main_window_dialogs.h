// The settings and administration windows the main window owns, each made on
// first use: the about box, the users and administration window, the PTZ
// pad, the alarm outputs and the picture-format window. It is their host: it
// hands them the panes' displays under the image lock, the client's version,
// the window's close of a display and its quality command.
#pragma once

#include <memory>
#include <mutex>

#include "dialogs/dialog_host.h"
#include "dialogs/recordings_dialog_host.h"

namespace nw {

class CViewerDlg;
class DialogPrompts;
class CAboutDlg;
class CAdminDlg;
class CAviExportDlg;
class CSaveIntervalDlg;
class CSavedClipDlg;
class CFileManagerDlg;
class CPtzDlg;
class CAlarmDlg;
class CImageResolutionDlg;
class CPresetManagerDlg;
class PresetPanesLink;
class CConnectionWizardDlg;
class ServerEditorLink;

class MainWindowDialogs : public DialogHost, public RecordingsDialogHost {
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

    // The recordings windows: BUTTON_SAVE_MARKER, BUTTON_OPEN_MARKER, the
    // file manager buttons, BUTTON_SAVE_SELECT; and the export window a
    // local pane's playback asks for when its export starts.
    void ShowSaveInterval(int pane);
    void ShowClips(int pane);
    void ShowFileManager(int pane, int camera, bool show);
    void ExportSelectedRecording(int pane, int camera);
    void ExportForPane(int pane, bool local, int64_t spanMilliseconds, int64_t frames);
    // The window's marker buttons: on marks the start at the pane's frame
    // time (its end is the time the save or export is asked for), off clears.
    void SetMarkerMode(int pane, bool on);
    // The markers dragged on the playback ruler: while the markers are on,
    // they are the interval.
    void MarkersMoved(const Timeval &start, const Timeval &end);

    CAboutDlg *about() const { return about_.get(); }
    CFileManagerDlg *fileManager() const { return fileManager_.get(); }
    CSavedClipDlg *savedClips() const { return clips_.get(); }
    CSaveIntervalDlg *saveInterval() const { return saveInterval_.get(); }
    CAviExportDlg *aviExport() const { return aviExport_.get(); }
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

    // RecordingsDialogHost (Marks and SetMarks from any thread)
    IntervalMarks Marks() const override;
    void SetMarks(const IntervalMarks &marks) override;
    const DisplayContext &CommandContext() const override;
    const PlaybackSource &Source() const override;
    uint32_t ClientVersionOf() const override { return ClientVersion(); }
    KeyEventList LocalRecordingList() override;
    void LocalRecordingsDeleted() override;
    void PlayClip(int pane, const std::string &name) override;
    void PlayAt(const Timeval &t) override;
    void StartExport(int pane, const Timeval &from, const Timeval &to) override;
    const BitmapFont *CaptionFont() override;
    void PostToGui(std::function<void()> f) override;

private:
    CAviExportDlg &Export();
    CFileManagerDlg &Files();
    // The marked interval with an open end closed at t.
    IntervalMarks MarksUpTo(const Timeval &t) const;
    CViewerDlg &window_;
    DialogPrompts *prompts_;
    std::unique_ptr<CAboutDlg> about_;
    std::unique_ptr<CAdminDlg> admin_;
    std::unique_ptr<CAviExportDlg> aviExport_;
    std::unique_ptr<CSaveIntervalDlg> saveInterval_;
    std::unique_ptr<CSavedClipDlg> clips_;
    std::unique_ptr<CFileManagerDlg> fileManager_;
    mutable std::mutex marksLock_;
    IntervalMarks marks_;
    std::unique_ptr<BitmapFont> captionFont_;
    bool captionFontTried_ = false;
    std::unique_ptr<CPtzDlg> ptz_;
    std::unique_ptr<CAlarmDlg> alarms_;
    std::unique_ptr<CImageResolutionDlg> quality_;
    std::unique_ptr<PresetPanesLink> presetPanes_;
    std::unique_ptr<CPresetManagerDlg> presets_;
    std::unique_ptr<ServerEditorLink> editorLink_;
    std::unique_ptr<CConnectionWizardDlg> editor_;
};

}  // namespace nw
