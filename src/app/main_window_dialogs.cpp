/*
 * Creates the main window's dialogs on first use and keeps them for later openings. Each Show call
 * builds its dialog if needed and then passes on the pane or server line. Several dialogs get this
 * object as their way back to the window, reaching a display through WithDisplay(), which holds
 * the image lock meanwhile. Notices about ended displays, window moves and refreshed controls go
 * only to dialogs that already exist.
 */
#include "app/main_window_dialogs.h"

#include "app/main_window_commands.h"
#include "app/pane_sessions.h"
#include "app/preset_panes.h"
#include "app/server_editor_link.h"
#include "app/viewer_dlg.h"
#include "connection/timed_mutex.h"
#include "dialogs/about_box.h"
#include "dialogs/admin_dialog.h"
#include "dialogs/alarm_dialog.h"
#include "dialogs/avi_export_dialog.h"
#include "dialogs/connection_wizard_dialog.h"
#include "dialogs/file_manager_dialog.h"
#include "dialogs/preset_manager_dialog.h"
#include "dialogs/ptz_dialog.h"
#include "dialogs/quality_dialog.h"
#include "dialogs/saved_clip_dialogs.h"
#include "display/bitmap_font.h"
#include "platform/settings_file.h"
#include "skinning/skin_button.h"

namespace nw {

MainWindowDialogs::MainWindowDialogs(CViewerDlg &window, DialogPrompts *prompts)
    : window_(window), prompts_(prompts) {}

MainWindowDialogs::~MainWindowDialogs() {
    // A preset opening stops at its next sleep; the manager waits for it.
    if (presetPanes_) presetPanes_->Stop();
    // Both dialogs were built on link objects, so they are destroyed here while presetPanes_ and
    // editorLink_ still exist.
    presets_.reset();
    editor_.reset();
}

void MainWindowDialogs::ShowPresets() {
    if (!presets_) {
        // The link and the manager need each other: the link comes first because the manager's
        // constructor takes it, and is told of the manager afterwards.
        presetPanes_ = std::make_unique<PresetPanesLink>(window_);
        presets_ = std::make_unique<CPresetManagerDlg>(&window_, *presetPanes_, prompts_);
        presetPanes_->setManager(presets_.get());
    }
    presets_->ShowPresets();
}

void MainWindowDialogs::ShowServerEditor(int serverLine) {
    if (!editor_) {
        editorLink_ = std::make_unique<ServerEditorLink>(window_);
        editor_ = std::make_unique<CConnectionWizardDlg>(&window_, *editorLink_, prompts_, true);
    }
    editor_->ShowWizard(serverLine);
}

void MainWindowDialogs::ShowAbout() {
    if (!about_) about_ = std::make_unique<CAboutDlg>(&window_, window_.clientVersion());
    about_->ShowAbout();
}

void MainWindowDialogs::ShowUsers(int pane) {
    if (!admin_) {
        // These settings are read only when the dialog is built, not at each opening.
        AdminSettings settings;
        settings.proposedPassword = ReadSetting("newUserPassword", "");
        settings.upgradeSource = ReadSetting("upgradeAddress", "");
        admin_ = std::make_unique<CAdminDlg>(&window_, *this, prompts_, std::move(settings));
    }
    admin_->ShowUsers(pane);
}

void MainWindowDialogs::DisplayEnded(int pane) {
    if (admin_) admin_->DisplayEnded(pane);
}

void MainWindowDialogs::ShowPtz(int pane) {
    if (!ptz_) ptz_ = std::make_unique<CPtzDlg>(&window_, *this);
    ptz_->ShowPtz(pane);
}

void MainWindowDialogs::ShowAlarms(int pane) {
    if (!alarms_) {
        // The button's place is looked up at each call, in screen coordinates, so it follows a
        // moved window; without a bound button the rectangle is empty.
        alarms_ = std::make_unique<CAlarmDlg>(&window_, *this, [this] {
            const CSkinDialogButton *b = window_.boundButton("BUTTON_ALARM_OUTPUTS");
            return b != nullptr ? QRect(b->mapToGlobal(QPoint(0, 0)), b->size()) : QRect();
        });
    }
    alarms_->ShowAlarms(pane);
}

void MainWindowDialogs::ShowQuality(int pane) {
    if (!quality_) quality_ = std::make_unique<CImageResolutionDlg>(&window_, *this, prompts_);
    quality_->ShowQuality(pane);
}

void MainWindowDialogs::MainWindowMoved() {
    // A hidden alarm dialog is not moved along.
    if (alarms_ && alarms_->state().shown) alarms_->PlaceBesideMainWindow();
}

void MainWindowDialogs::ControlsRefreshed(int pane, bool alarmButtonEnabled) {
    if (alarms_) alarms_->ControlsRefreshed(pane, alarmButtonEnabled);
}

bool MainWindowDialogs::WithDisplay(int pane, const std::function<void(CameraDisplay *)> &use) {
    PaneSessions *sessions = window_.paneSessions();
    TimedLock held(sessions ? &sessions->imageMutex() : nullptr);
    // False means the lock was not obtained and use was not called. A window without sessions has
    // no such mutex and goes on.
    if (sessions && !held.held()) return false;
    const CVideoPanel *p = window_.panel(pane);
    // A missing or unconnected pane still calls use, with null, so callers must check. The pointer
    // should not be kept after use returns, because the lock is released then.
    use(p != nullptr && p->connected() ? p->display() : nullptr);
    return true;
}

int MainWindowDialogs::CurrentPane() const { return window_.currentDisplay(); }

uint32_t MainWindowDialogs::ClientVersion() const { return window_.clientVersion(); }

void MainWindowDialogs::CloseDisplay(int pane) { window_.CloseDisplay(pane); }

void MainWindowDialogs::SetQuality(CameraDisplay &d, int hDivisor, int vDivisor, int quality) {
    // Without a command sender the request is dropped.
    if (CommandSender *sender = window_.commandSender())
        sender->setQuality(d, ImageFormat{hDivisor, vDivisor, quality});
}

}  // namespace nw
