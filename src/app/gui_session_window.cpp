/*
 * Carries a session's calls over to the main window and its panes. A call about a pane first looks
 * up which pane shows the display, and does nothing or gives a neutral answer when none does.
 * Widget work is then posted to the GUI thread, while plain pane values are read and set directly
 * on the calling thread.
 */
#include "app/gui_session_window.h"

#include "recordings/avi_writer.h"

#include <QPointer>

#include "app/viewer_dlg.h"
#include "skinning/gui_thread.h"
#include "skinning/message_boxes.h"

namespace nw {

int GuiSessionWindow::PaneOf(const CameraDisplay &display) const {
    // Displays are matched by address, not by content, and pane slots that are still null are
    // skipped.
    for (int i = 0; i < kPaneCount; ++i) {
        const CVideoPanel *p = window_.pane(i);
        if (p != nullptr && p->display() == &display) return i;
    }
    return -1;
}

CameraDisplay *GuiSessionWindow::currentDisplay() {
    const CVideoPanel *p = window_.pane(window_.currentDisplay());
    return p != nullptr ? p->display() : nullptr;
}

void GuiSessionWindow::ShowConnecting(CameraDisplay &display, bool on) {
    const int index = PaneOf(display);
    if (index < 0) return;
    // The guarded pointer turns null if the pane is destroyed before the posted call runs, which
    // then does nothing.
    QPointer<CVideoPanel> pane(window_.pane(index));
    PostToGuiThread([pane, on] {
        if (pane) pane->ShowConnecting(on);
    });
}

void GuiSessionWindow::UpdateControls(CameraDisplay &display) {
    const int index = PaneOf(display);
    if (index < 0) return;
    QPointer<CViewerDlg> window(&window_);
    PostToGuiThread([window, index] {
        if (window) window->UpdateControls(index);
    });
}

void GuiSessionWindow::MessageBox(const std::string &text, const std::string &caption, MessageIcon) {
    // Both strings are captured by value, since the caller's references may be gone when the GUI
    // thread shows the message.
    PostToGuiThread([text, caption] { Messages().ShowMessage(text, caption); });
}

int GuiSessionWindow::paneCamera(const CameraDisplay &display) {
    const int index = PaneOf(display);
    return index < 0 ? -1 : window_.pane(index)->camera();
}

void GuiSessionWindow::setPaneCamera(CameraDisplay &display, int camera) {
    const int index = PaneOf(display);
    if (index < 0) return;
    // The camera is set at once, so a following paneCamera() returns it; only saving the pane
    // layout is left to the GUI thread.
    window_.pane(index)->setCamera(camera);
    QPointer<CViewerDlg> window(&window_);
    PostToGuiThread([window] {
        if (window) window->SaveVideoPanels();
    });
}

// The lists are reloaded on the GUI thread, which reads them under the data
// lock the session writes them under.
void GuiSessionWindow::LoadSchedule(CameraDisplay &) { window_.NavigatorListsChanged(); }
void GuiSessionWindow::BuildRecordingList(CameraDisplay &) { window_.NavigatorListsChanged(); }
void GuiSessionWindow::RefreshKeyEventList(CameraDisplay &) { window_.NavigatorListsChanged(); }
void GuiSessionWindow::ReloadPlaybackSchedule(CameraDisplay &) { window_.NavigatorListsChanged(); }
void GuiSessionWindow::RepaintRuler(CameraDisplay &) { window_.NavigatorListsChanged(); }
void GuiSessionWindow::FrameTimeReached(CameraDisplay &display, Timeval shifted) {
    window_.FrameTimeReached(display, shifted);
}

bool GuiSessionWindow::paneHidden(const CameraDisplay &display) {
    const int index = PaneOf(display);
    // A display without a pane counts as not hidden.
    return index >= 0 && window_.paneFlags().hidden[index].load() != 0;
}

void GuiSessionWindow::SaveEnded(CameraDisplay &, AviWriter *writer) { FreeAviWriter(writer); }

// The motion editor guards its own state; it is a child of the window and
// outlives the sessions.
void GuiSessionWindow::MotionRegionsReceived(CameraDisplay &display, const WireMotionRegionSet &set) {
    if (CMotionDetectionDlg *editor = window_.motionEditor()) editor->ReceiveMotionRegions(display, set);
}

bool GuiSessionWindow::UploadMotionRegions(CameraDisplay &display) {
    CMotionDetectionDlg *editor = window_.motionEditor();
    // Without an editor there is nothing to upload, and that counts as success.
    return editor == nullptr || editor->UploadMotionRegions(display);
}

}  // namespace nw
