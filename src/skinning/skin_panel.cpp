/*
 * Keeps a panel's visibility, its paintable region and its link to panels of the same rectangle,
 * and paints it into the dialog. A panel is built while the dialog's list holds only earlier ones,
 * then added; BuildRegion needs its controls to exist already, since it cuts them out of the area.
 * Paint then draws the picture in that region, or the dialog's background when hidden.
 */
#include "skinning/skin_panel.h"

#include <QPainter>
#include <QWidget>

#include "skinning/picture.h"
#include "skinning/region.h"
#include "skinning/skin_control.h"
#include "skinning/skin_dialog.h"

namespace nw {

CSkinPanel::CSkinPanel(CSkinDialog &owner, const QRect &r, bool shown, const std::string &panelName, int id,
                       int idx)
    : dialog(owner), name(panelName), controlId(id), index(idx), rect(r), visible(shown) {
    for (const auto &other : dialog.panels()) {
        if (other->rect == rect) {
            other->sharesRect = true;
            sharesRect = true;
            other->sameRect.push_back(this);
            // Stopping at the first match makes that panel the head of the set: for equal panels
            // A, B and C, A.sameRect holds B and C, while theirs stay empty. Paint relies on this.
            break;
        }
    }
    if (std::optional<QRegion> shape = TakePendingShape()) {
        hasShape_ = true;
        shapeRects_ = RegionRects(*shape);
    }
}

void CSkinPanel::ApplyVisibility() {
    for (SkinControl *control : dialog.AllControls()) {
        if (control->panel == this) control->widget().setVisible(visible);
    }
}

void CSkinPanel::Hide(bool hide) {
    // The test reads as a change because the two flags are opposites: hiding needs visible to be
    // true, showing needs it false. The nested Hide(true) below skips the loop, so it goes no
    // deeper.
    if (hide != visible) return;  // no change
    if (!hide) {
        for (const auto &other : dialog.panels()) {
            if (other.get() != this && other->visible && other->rect == rect) other->Hide(true);
        }
    }
    visible = !hide;
    ApplyVisibility();
    dialog.update();
}

void CSkinPanel::BuildRegion() {
    QRegion area;
    if (hasShape_) {
        for (const QRect &r : shapeRects_) area = area.united(r);
    } else {
        area = QRegion(rect);
    }
    for (SkinControl *control : dialog.AllControls()) {
        if (control->panel == this) area = area.subtracted(control->area());
    }
    regionRects_ = RegionRects(area);
    // The main picture is kept because Paint still draws from it.
    over = QImage();
    down = QImage();
    disabled = QImage();
    secondState = QImage();
    mask = QImage();
    ApplyVisibility();
}

void CSkinPanel::Paint(QPainter &painter) {
    if (visible) {
        if (dialog.disabledType()) {
            BlitRectList(painter, 0, 0, dialog.mainPicture(), regionRects_);
        } else {
            BlitRectList(painter, rect.left(), rect.top(), main, regionRects_);
        }
        return;
    }
    // A hidden page of a tab set: the first panel of the set restores the
    // background once all of them are hidden.
    if (sharesRect) {
        bool first = !sameRect.empty();
        if (!first) return;
        // While one page of the set is visible, restoring the background would paint over it.
        for (CSkinPanel *other : sameRect) {
            if (other->visible) return;
        }
    }
    const QImage &background = dialog.disabledType() ? dialog.disabledPicture() : dialog.mainPicture();
    std::vector<QRect> one{rect};
    BlitRectList(painter, 0, 0, background, one);
}

}  // namespace nw
