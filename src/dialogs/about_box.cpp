/*
 * Shows the client's version in a skinned window that is set up on the first ShowAbout and
 * afterwards only hidden and shown again. The version text is written into the label once the skin
 * is loaded.
 */
#include "dialogs/about_box.h"

#include <cstdio>

#include "connection/version_number.h"
#include "skinning/skin_button.h"
#include "skinning/skin_text.h"

namespace nw {

std::string AboutVersionText(uint32_t version) {
    char text[64];
    std::snprintf(text, sizeof text, "Version %u.%u.%u", version / 1000000u, version % 1000000u / 1000u,
                  version % 1000u);
    return text;
}

CAboutDlg::CAboutDlg(QWidget *owner, uint32_t clientVersion) : CSkinDialog(owner), version_(clientVersion) {
    setWindowTitle("About");
}

bool CAboutDlg::OnInitDialog() {
    SetSkinFile(kAboutSkin);
    return CSkinDialog::OnInitDialog();
}

void CAboutDlg::ShowAbout() {
    // Repeated calls reuse the loaded skin and just bring the window to the front.
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    show();
    raise();
    activateWindow();
}

void CAboutDlg::OnSkinLoaded() {
    FindButton("BUTTON_OK");
    label_ = FindText("LABEL_VERSION");
    // A skin may lack the label; versionShown then returns an empty text.
    if (label_ != nullptr) label_->SetText(AboutVersionText(version_));
}

std::string CAboutDlg::versionShown() const { return label_ ? label_->text().toStdString() : std::string(); }

void CAboutDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_OK") hide();
}

}  // namespace nw
