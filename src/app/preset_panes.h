// The panes as the Preset Manager and its opening worker reach them: the
// worker's closes and connects are posted to the GUI thread (where the logon
// prompt is made and asked when a server needs one); it only reads the
// panes' flags itself. Its sleeps end early once the window closes.
#pragma once

#include <atomic>

#include "dialogs/preset_manager_dialog.h"

namespace nw {

class CViewerDlg;

class PresetPanesLink : public PresetManagerHost, public PresetOpenerHost {
public:
    explicit PresetPanesLink(CViewerDlg &window) : window_(window) {}
    // The window closes: a running opening stops at its next sleep.
    void Stop() { stopping_.store(true); }
    void setManager(CPresetManagerDlg *manager) { manager_ = manager; }

    // PresetManagerHost
    PresetPanes Panes() override;
    void PrepareLogonPrompt() override {}  // made on the GUI thread by the connect that needs it
    PresetOpenerHost &Opener() override { return *this; }

    // PresetOpenerHost
    void hideManager() override;
    bool paneConnected(int pane) override;
    bool paneIdle(int pane) override;
    void closeDisplay(int pane) override;
    void connectByName(const std::string &server, int pane, int camera, float scale) override;
    bool sleepMs(int ms) override;

private:
    CViewerDlg &window_;
    CPresetManagerDlg *manager_ = nullptr;
    std::atomic<bool> stopping_{false};
};

}  // namespace nw
