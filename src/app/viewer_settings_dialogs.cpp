// The main window's settings windows that edit a DVR's motion regions and
// record schedules.
#include "app/viewer_dlg.h"

namespace nw {

void CViewerDlg::CreateSettingsDialogs() {
    motionDlg_ = new CMotionDetectionDlg(motionLink_, folders_.startFolder, this);
    schedulerDlg_ = new CRecordSchedulerDlg(schedulerLink_, folders_.startFolder, this);
}

}  // namespace nw
