#include "app/main_window_dialogs.h"

#include "app/main_window_commands.h"
#include "app/pane_sessions.h"
#include "app/viewer_dlg.h"
#include "connection/timed_mutex.h"
#include "dialogs/about_box.h"
#include "dialogs/admin_dialog.h"
#include "dialogs/avi_export_dialog.h"
#include "dialogs/file_manager_dialog.h"
#include "dialogs/saved_clip_dialogs.h"
#include "display/bitmap_font.h"
#include "platform/settings_file.h"

namespace nw {

MainWindowDialogs::MainWindowDialogs(CViewerDlg &window, DialogPrompts *prompts)
    : window_(window), prompts_(prompts) {}

MainWindowDialogs::~MainWindowDialogs() = default;

void MainWindowDialogs::ShowAbout() {
    if (!about_) about_ = std::make_unique<CAboutDlg>(&window_, window_.clientVersion());
    about_->ShowAbout();
}

void MainWindowDialogs::ShowUsers(int pane) {
    if (!admin_) {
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

bool MainWindowDialogs::WithDisplay(int pane, const std::function<void(CameraDisplay *)> &use) {
    PaneSessions *sessions = window_.paneSessions();
    TimedLock held(sessions ? &sessions->imageMutex() : nullptr);
    if (sessions && !held.held()) return false;
    const CVideoPanel *p = window_.panel(pane);
    use(p != nullptr && p->connected() ? p->display() : nullptr);
    return true;
}

int MainWindowDialogs::CurrentPane() const { return window_.currentDisplay(); }

uint32_t MainWindowDialogs::ClientVersion() const { return window_.clientVersion(); }

void MainWindowDialogs::CloseDisplay(int pane) { window_.CloseDisplay(pane); }

void MainWindowDialogs::SetQuality(CameraDisplay &d, int hDivisor, int vDivisor, int quality) {
    if (CommandSender *sender = window_.commandSender())
        sender->setQuality(d, ImageFormat{hDivisor, vDivisor, quality});
}

}  // namespace nw
