// The main window and panes as a display's session sees them: calls come on
// the session's thread and reach the widgets on the GUI thread.
#pragma once

#include "connection/session_interfaces.h"

namespace nw {

class CViewerDlg;

class GuiSessionWindow : public SessionWindow {
public:
    explicit GuiSessionWindow(CViewerDlg &window) : window_(window) {}

    CameraDisplay *currentDisplay() override;
    void ShowConnecting(CameraDisplay &display, bool on) override;
    void UpdateControls(CameraDisplay &display) override;
    void MessageBox(const std::string &text, const std::string &caption, MessageIcon icon) override;
    int paneCamera(const CameraDisplay &display) override;
    void setPaneCamera(CameraDisplay &display, int camera) override;
    bool paneHidden(const CameraDisplay &display) override;
    void LoadSchedule(CameraDisplay &display) override;
    void BuildRecordingList(CameraDisplay &display) override;
    void RefreshKeyEventList(CameraDisplay &display) override;
    void ReloadPlaybackSchedule(CameraDisplay &display) override;
    void RepaintRuler(CameraDisplay &display) override;
    void FrameTimeReached(CameraDisplay &display, Timeval shifted) override;
    // The writer of an ended save is finished and freed here, once.
    void SaveEnded(CameraDisplay &display, AviWriter *writer) override;
    void MotionRegionsReceived(CameraDisplay &display, const WireMotionRegionSet &set) override;
    bool UploadMotionRegions(CameraDisplay &display) override;

private:
    // The pane showing the display, -1 none.
    int PaneOf(const CameraDisplay &display) const;

    CViewerDlg &window_;
};

}  // namespace nw
