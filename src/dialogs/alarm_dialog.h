// The alarm outputs window: up to eight toggles, one per alarm output of the
// current pane's DVR, and a hide button. It sits to the left of the main
// window's BUTTON_ALARM_OUTPUTS and follows the main window.
#pragma once

#include <functional>

#include "dialogs/alarm_outputs.h"
#include "skinning/skin_dialog.h"

class QRect;

namespace nw {

class DialogHost;

constexpr char kAlarmSkin[] = "skin/alarm/skin.ini";

class CAlarmDlg : public CSkinDialog {
    Q_OBJECT
public:
    // buttonRect gives BUTTON_ALARM_OUTPUTS in screen coordinates (empty when
    // the main window has none).
    CAlarmDlg(QWidget *owner, DialogHost &host, std::function<QRect()> buttonRect);

    // Shows the pane's outputs (made on first use) beside the main window's button.
    void ShowAlarms(int pane);
    void PlaceBesideMainWindow();
    // The main window's refresh of a pane.
    void ControlsRefreshed(int pane, bool buttonEnabled);
    const AlarmWindowState &state() const { return state_; }

    bool OnInitDialog() override;
    void OnButtonClicked(const std::string &name) override;

private:
    DialogHost &host_;
    std::function<QRect()> buttonRect_;
    AlarmWindowState state_;
    bool created_ = false;
};

}  // namespace nw
