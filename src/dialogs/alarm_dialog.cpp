/*
 * Keeps the alarm window's toggles in step with a pane's display and turns clicks into output
 * commands. The decisions are left to the functions of alarm_outputs.h; the code here carries them
 * out on the window. state_ links the two paths: ShowAlarms starts following, ControlsRefreshed
 * hides or reopens the window as the main window refreshes, and BUTTON_HIDE ends it.
 */
#include "dialogs/alarm_dialog.h"

#include <QRect>
#include <algorithm>

#include "connection/admin_commands.h"
#include "connection/camera_display.h"
#include "dialogs/dialog_host.h"
#include "skinning/skin_button.h"

namespace nw {

CAlarmDlg::CAlarmDlg(QWidget *owner, DialogHost &host, std::function<QRect()> buttonRect)
    : CSkinDialog(owner), host_(host), buttonRect_(std::move(buttonRect)) {
    setWindowTitle("Alarm Outputs");
}

bool CAlarmDlg::OnInitDialog() {
    SetSkinFile(kAlarmSkin);
    return CSkinDialog::OnInitDialog();
}

void CAlarmDlg::ShowAlarms(int pane) {
    state_.pane = pane;
    state_.shown = true;
    state_.following = true;
    // The buttons must exist before FindButton looks for them below, so the first showing
    // initialises the dialog here.
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    host_.WithDisplay(pane, [&](CameraDisplay *d) {
        if (d == nullptr) return;
        // Button names count from 1 and alarmStates from 0: BUTTON_ALARM3 shows alarmStates[2].
        for (int n = 1; n <= kAlarmButtons; ++n)
            if (CSkinDialogButton *b = FindButton("BUTTON_ALARM" + std::to_string(n)))
                b->SetChecked(d->alarmStates[n - 1] != 0 ? 1 : 0);
    });
    PlaceBesideMainWindow();
    show();
}

void CAlarmDlg::PlaceBesideMainWindow() {
    const QRect button = buttonRect_ ? buttonRect_() : QRect();
    if (button.isEmpty()) return;
    const AlarmPlace at = PlaceBesideButton(button.left(), button.top(), button.height(), width(), height());
    move(at.x, at.y);
    update();
}

void CAlarmDlg::ControlsRefreshed(int pane, bool buttonEnabled) {
    switch (RefreshAlarmWindow(state_, pane, buttonEnabled)) {
    case AlarmRefresh::Hide: hide(); break;
    case AlarmRefresh::Show: ShowAlarms(pane); break;
    case AlarmRefresh::Nothing: break;
    }
}

void CAlarmDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_HIDE") {
        // The reset clears following as well as shown, so later refreshes leave the window closed
        // until ShowAlarms runs again.
        state_ = AlarmWindowState{};
        hide();
        return;
    }
    const CSkinDialogButton *b = FindButton(name);
    const bool checked = b != nullptr && b->IsChecked();
    // A click acts on the display of the current pane.
    host_.WithDisplay(host_.CurrentPane(), [&](CameraDisplay *d) {
        if (d == nullptr) return;
        const std::optional<AlarmSwitch> s = AlarmButtonClicked(name, checked, d->alarmCount);
        if (!s) return;
        // The new state is kept in the display too, because ShowAlarms sets the toggles from it.
        d->alarmStates[s->output] = s->on ? 1 : 0;
        SendAlarmOutput(*d, s->output, s->on);
    });
}

}  // namespace nw
