/*
 * Lets a preset be read from the window's panes and applied to them. State is read directly, while
 * closing, connecting and hiding the manager are posted to the GUI thread and may not have
 * happened when the call returns. Callers therefore learn the outcome from paneConnected and
 * paneIdle, with sleepMs as the wait in between.
 */
#include "app/preset_panes.h"

#include <QPointer>
#include <chrono>
#include <thread>

#include "app/pane_sessions.h"
#include "app/video_panel.h"
#include "app/viewer_dlg.h"
#include "skinning/gui_thread.h"

namespace nw {

PresetPanes PresetPanesLink::Panes() {
    PresetPanes panes;
    for (int i = 0; i < kPresetPanes && i < kPaneCount; ++i) {
        const CVideoPanel *p = window_.pane(i);
        if (p == nullptr) continue;
        panes[i].connected = p->connected();
        panes[i].server = p->server();
        panes[i].camera = p->camera();
        panes[i].scale = p->scale();
    }
    return panes;
}

void PresetPanesLink::hideManager() {
    QPointer<CPresetManagerDlg> manager(manager_);
    PostToGuiThread([manager] {
        if (manager) manager->hide();
    });
}

bool PresetPanesLink::paneConnected(int pane) {
    const CVideoPanel *p = window_.pane(pane);
    return p != nullptr && p->connected();
}

// Being unconnected is not enough: a pane still connecting, holding a display or counted busy is
// not free yet. A missing pane counts as idle, so nobody waits for it.
bool PresetPanesLink::paneIdle(int pane) {
    const CVideoPanel *p = window_.pane(pane);
    if (p == nullptr) return true;
    const PaneSessions *sessions = window_.paneSessions();
    const int busy = sessions != nullptr ? sessions->busyCount(pane) : 0;
    return !p->connected() && !p->connecting() && p->display() == nullptr && busy == 0;
}

void PresetPanesLink::closeDisplay(int pane) {
    QPointer<CViewerDlg> window(&window_);
    PostToGuiThread([window, pane] {
        if (window) window->CloseDisplay(pane);
    });
}

void PresetPanesLink::connectByName(const std::string &server, int pane, int camera, float scale) {
    QPointer<CViewerDlg> window(&window_);
    PostToGuiThread([window, server, pane, camera, scale] {
        if (!window) return;
        // The camera is set first so that the connection starts with it.
        if (CVideoPanel *p = window->pane(pane)) p->setCamera(camera);
        window->serverList().ConnectDisplayByName(server, pane, scale);
    });
}

// Sleeps in short steps to notice stopping_ early: 120 ms become 50, 50 and 20. False means stop.
bool PresetPanesLink::sleepMs(int ms) {
    constexpr int kStep = 50;
    for (int slept = 0; slept < ms; slept += kStep) {
        if (stopping_.load()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kStep, ms - slept)));
    }
    return !stopping_.load();
}

}  // namespace nw
