// The picture-format window ("Image Resolution Dialog"): the user picks one
// of five resolutions and a JPEG quality and sees the skin's sample picture
// coded with exactly those settings, with the size of the coded picture,
// before BUTTON_OK sends them to the pane's DVR.
#pragma once

#include <QImage>
#include <vector>

#include "dialogs/quality_preview.h"
#include "skinning/skin_dialog.h"

namespace nw {

class DialogHost;
class DialogPrompts;

constexpr char kQualitySkin[] = "skin/resolution/skin.ini";

class CImageResolutionDlg : public CSkinDialog {
    Q_OBJECT
public:
    CImageResolutionDlg(QWidget *owner, DialogHost &host, DialogPrompts *prompts);

    // Opens the window for the pane's display (made on first use); nothing
    // when the pane has no display.
    void ShowQuality(int pane);
    void RenderQualityPreview();
    // Sends the settings when apply is set, then hides the window.
    void ApplyImageQuality(bool apply);

    // The settings the controls show now and those found at the opening.
    QualitySettings current();
    const QualitySettings &opening() const { return opening_; }
    const QImage &preview() const { return preview_; }
    size_t previewBytes() const { return previewBytes_; }
    bool hasSample() const { return !sample_.empty(); }

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;
    void OnProgressChanged(const std::string &name) override;
    void OnListSelChange(const std::string &name) override;
    void OnSkinPaint(QPainter &painter) override;

private:
    DialogHost &host_;
    DialogPrompts *prompts_;
    bool created_ = false;
    int pane_ = -1;
    std::vector<uint8_t> sample_;
    QImage preview_;
    size_t previewBytes_ = 0;
    QualitySettings opening_;
};

}  // namespace nw
