// The about box: a small skinned window showing the client's version, opened
// by F1 or F2 from the main window; its OK button hides it.
#pragma once

#include <cstdint>
#include <string>

#include "skinning/skin_dialog.h"

namespace nw {

constexpr char kAboutSkin[] = "skin/about/skin.ini";

// "Version major.minor.build" of a version number.
std::string AboutVersionText(uint32_t version);

class CAboutDlg : public CSkinDialog {
    Q_OBJECT
public:
    CAboutDlg(QWidget *owner, uint32_t clientVersion);

    // Loads the skin on first use, then shows the window.
    void ShowAbout();
    bool created() const { return created_; }
    std::string versionShown() const;

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;

private:
    uint32_t version_;
    bool created_ = false;
    CSkinDialogText *label_ = nullptr;
};

}  // namespace nw
