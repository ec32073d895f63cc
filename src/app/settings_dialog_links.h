// The main window as the motion region editor and the record scheduler see
// it: the panes' displays, BUTTON_SHOW_MOTION and its command, the playback
// navigator's schedule, the client's version and zone.
#pragma once

#include "dialogs/motion_detection_dlg.h"
#include "dialogs/record_scheduler_dlg.h"

namespace nw {

class CViewerDlg;

class MotionEditorLink : public MotionEditorHost {
public:
    explicit MotionEditorLink(CViewerDlg &window) : window_(window) {}
    bool WithDisplay(int pane, const std::function<void(CameraDisplay *)> &use) override;
    bool showMotionChecked() override;
    void setShowMotionChecked(bool on) override;
    void toggleMotionDisplay(CameraDisplay &display) override;

private:
    CViewerDlg &window_;
};

class RecordSchedulerLink : public RecordSchedulerHost {
public:
    explicit RecordSchedulerLink(CViewerDlg &window) : window_(window) {}
    bool WithPaneDisplay(int pane, const std::function<void(CameraDisplay *)> &use) override;
    void reloadPlaybackSchedule(CameraDisplay &display) override;
    uint32_t clientVersion() override;
    int clientMinutesWest() override;

private:
    CViewerDlg &window_;
};

}  // namespace nw
