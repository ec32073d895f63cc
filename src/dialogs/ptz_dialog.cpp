/*
 * Passes button clicks to a PtzPad and carries out the outcome: it marks the mode button, sends
 * the commands to the pane's display and hides the window if asked. The pad lives as long as the
 * dialog, so its mode carries over from one show to the next.
 */
#include "dialogs/ptz_dialog.h"

#include "connection/view_parameters.h"
#include "dialogs/dialog_host.h"
#include "skinning/skin_button.h"

namespace nw {

CPtzDlg::CPtzDlg(QWidget *owner, DialogHost &host) : CSkinDialog(owner), host_(host) {
    setWindowTitle("PTZ");
}

bool CPtzDlg::OnInitDialog() {
    SetSkinFile(kPtzSkin);
    return CSkinDialog::OnInitDialog();
}

void CPtzDlg::ShowPtz(int pane) {
    pane_ = pane;
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    show();
    raise();
}

void CPtzDlg::OnButtonClicked(const std::string &name) {
    const PtzPad::Outcome out = pad_.Click(name);
    // The mode buttons are a choice of one.
    for (PtzMode m : {PtzMode::SavePreset, PtzMode::GotoPreset, PtzMode::SavePattern, PtzMode::GotoPattern})
        if (CSkinDialogButton *b = FindButton(PtzModeButton(m))) b->SetChecked(pad_.mode() == m ? 1 : 0);
    if (!out.commands.empty()) {
        host_.WithDisplay(pane_, [&](CameraDisplay *d) {
            // The order counts: the end of a recorded pattern comes before the clicked button's
            // own command.
            for (const PtzCommand &c : out.commands) PtzAction(d, c.code, c.first, c.second);
        });
    }
    if (out.hide) hide();
}

}  // namespace nw
