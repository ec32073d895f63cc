// The PTZ window: a small skinned pad that steers the pan-tilt-zoom camera of
// a pane's display (pan, tilt, zoom and iris, ten digits and four modes for
// presets and patterns). Every click's commands go out as PTZ packets on the
// display the pane has at that moment.
#pragma once

#include "dialogs/ptz_pad.h"
#include "skinning/skin_dialog.h"

namespace nw {

class DialogHost;

constexpr char kPtzSkin[] = "skin/ptz/skin.ini";

class CPtzDlg : public CSkinDialog {
    Q_OBJECT
public:
    CPtzDlg(QWidget *owner, DialogHost &host);

    // Made on first use; the pane is replaced at every show.
    void ShowPtz(int pane);
    int pane() const { return pane_; }
    const PtzPad &pad() const { return pad_; }

    bool OnInitDialog() override;
    void OnButtonClicked(const std::string &name) override;

private:
    DialogHost &host_;
    PtzPad pad_;
    int pane_ = -1;
    bool created_ = false;
};

}  // namespace nw
