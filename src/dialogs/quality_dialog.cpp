/*
 * Lets the user choose resolution divisors and JPEG quality for a pane's display and previews them
 * on a sample picture. ShowQuality copies the display's settings into the controls and opening_;
 * each change of a control reads them back through current() and renders the preview again. The
 * display itself changes only in ApplyImageQuality, after OK or a Yes to the closing question.
 */
#include "dialogs/quality_dialog.h"

#include <QPainter>

#include "connection/camera_display.h"
#include "dialogs/dialog_host.h"
#include "dialogs/dialog_prompts.h"
#include "dialogs/quality_sample.h"
#include "display/jpeg_coding.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_text.h"

namespace nw {

namespace {

constexpr char kCloseQuestion[] =
    "You have made changes to your quality settings.\n\nWould you like to save your changes before you exit?";

}  // namespace

CImageResolutionDlg::CImageResolutionDlg(QWidget *owner, DialogHost &host, DialogPrompts *prompts)
    : CSkinDialog(owner), host_(host), prompts_(prompts) {
    setWindowTitle("Image Resolution Dialog");
}

bool CImageResolutionDlg::OnInitDialog() {
    SetSkinFile(kQualitySkin);
    // The result depends on the base class alone; a problem with the sample is reported but does
    // not make it false.
    const bool ok = CSkinDialog::OnInitDialog();
    // Without a usable sample the window still opens, without a preview.
    QualitySample sample = LoadQualitySample();
    if (sample.problem) PromptsOr(prompts_).Message(this, *sample.problem);
    sample_ = std::move(sample.bgr);
    return ok;
}

void CImageResolutionDlg::OnSkinLoaded() {
    FindButton("BUTTON_OK");
    FindButton("BUTTON_CANCEL");
    FindProgress("PROGRESS_QUAL");
    FindText("LABEL_SIZE");
    if (CSkinDialogCombo *list = FindList("LIST_RESOLUTION")) {
        list->ResetContent();
        // Lines are added in table order, so a line number of the list is also an index into
        // kResolutions.
        for (const ResolutionLine &line : kResolutions) list->AddString(line.text);
    }
}

// Starts from opening_, so a control that is not found, or a list without a valid selection,
// leaves the value the display had.
QualitySettings CImageResolutionDlg::current() {
    QualitySettings s = opening_;
    if (CSkinDialogCombo *list = FindList("LIST_RESOLUTION")) {
        const int line = list->GetCurSel();
        if (line >= 0 && line < kResolutionLines) {
            s.hDivisor = kResolutions[line].hDivisor;
            s.vDivisor = kResolutions[line].vDivisor;
        }
    }
    if (CSkinDialogProgress *bar = FindProgress("PROGRESS_QUAL")) s.quality = bar->value();
    return s;
}

void CImageResolutionDlg::ShowQuality(int pane) {
    bool found = false;
    QualitySettings settings;
    // Only the three numbers are copied out in the callback; the skin and preview work follows
    // after it has returned.
    host_.WithDisplay(pane, [&](CameraDisplay *d) {
        if (d == nullptr) return;
        found = true;
        settings = {d->hDivisor, d->vDivisor, d->jpegQual};
    });
    // Without a display the window is neither created nor shown, and pane_ keeps its earlier
    // value.
    if (!found) return;
    if (!created_) {
        created_ = true;
        OnInitDialog();
    }
    pane_ = pane;
    const int line = ResolutionLineFor(settings.hDivisor, settings.vDivisor);
    if (CSkinDialogCombo *list = FindList("LIST_RESOLUTION"); list != nullptr && line >= 0)
        list->SetCurSel(line);
    if (CSkinDialogProgress *bar = FindProgress("PROGRESS_QUAL")) bar->SetValue(settings.quality);
    // Has to be set before the preview, because current() falls back on it; BUTTON_CLOSE later
    // compares against it to find changes.
    opening_ = settings;
    RenderQualityPreview();
    show();
    raise();
}

void CImageResolutionDlg::RenderQualityPreview() {
    CSkinDialogCombo *list = FindList("LIST_RESOLUTION");
    if (list == nullptr || FindProgress("PROGRESS_QUAL") == nullptr) return;
    const QualitySettings s = current();
    // The sample is encoded with the chosen settings and decoded again below, so the preview shows
    // the real JPEG loss. The nw:: is needed because the member function hides the free one of the
    // same name.
    const QualityPreview p = nw::RenderQualityPreview(sample_, s.hDivisor, s.vDivisor, s.quality);
    previewBytes_ = p.jpeg.size();
    // Cleared first, so a failed encode or decode leaves no picture of earlier settings.
    preview_ = QImage();
    int w = 0, h = 0, channels = 0;
    if (!p.jpeg.empty()) {
        const PictureBuffer pixels = decodeJpegImage(p.jpeg.data(), p.jpeg.size(), &w, &h, &channels, false);
        // The QImage only borrows the pixels, so copy() must take them before the buffer is freed.
        // The row length is passed because the rows are not padded: at width 5 a row has 15 bytes,
        // where QImage would otherwise expect 16.
        if (pixels) preview_ = QImage(pixels.get(), w, h, w * 3, QImage::Format_RGB888).copy();
    }
    if (CSkinDialogText *size = FindText("LABEL_SIZE")) size->SetText(QualitySizeText(previewBytes_));
    update();
}

void CImageResolutionDlg::OnSkinPaint(QPainter &painter) {
    // Scaled to fill the video area, whatever the size of the decoded picture.
    if (!preview_.isNull() && hasVideoArea()) painter.drawImage(videoArea(), preview_, preview_.rect());
}

void CImageResolutionDlg::OnProgressChanged(const std::string &name) {
    if (name == "PROGRESS_QUAL") RenderQualityPreview();
}

void CImageResolutionDlg::OnListSelChange(const std::string &name) {
    if (name == "LIST_RESOLUTION") RenderQualityPreview();
}

void CImageResolutionDlg::ApplyImageQuality(bool apply) {
    if (apply && FindList("LIST_RESOLUTION") != nullptr && FindProgress("PROGRESS_QUAL") != nullptr) {
        const QualitySettings s = current();
        // The display is looked up again, since the pane may have lost it while the window was
        // open; then nothing is set and the window still closes.
        host_.WithDisplay(pane_, [&](CameraDisplay *d) {
            if (d != nullptr) host_.SetQuality(*d, s.hDivisor, s.vDivisor, s.quality);
        });
    }
    hide();
}

void CImageResolutionDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_OK") {
        ApplyImageQuality(true);
    } else if (name == "BUTTON_CANCEL") {
        ApplyImageQuality(false);
    } else if (name == "BUTTON_CLOSE") {
        // Settings moved and then put back count as unchanged, so no question is asked.
        if (current() == opening_) {
            ApplyImageQuality(false);
            return;
        }
        switch (PromptsOr(prompts_).AskYesNoCancel(this, kCloseQuestion, "Save Changes?")) {
        case DialogPrompts::Answer::Yes: ApplyImageQuality(true); break;
        case DialogPrompts::Answer::No: ApplyImageQuality(false); break;
        // The window stays open with the changed settings.
        case DialogPrompts::Answer::Cancel: break;
        }
    }
}

}  // namespace nw
