/*
 * Turns the rectangles of skin lines into window rectangles, chooses the pictures a control is cut
 * from and enters finished panels in the dialog. Sizes are first limited to the skin's size, then
 * moved by the panel's origin unless the skin is of the disabled type. The pending shape and the
 * id counter are shared by successive lines, so each line has to leave both ready for the next.
 */
#include "skinning/skin_load.h"

#include "skinning/region.h"
#include "skinning/skin_panel.h"

namespace nw {

CSkinPanel *SkinLoad::Panel(const std::string &name) { return dialog_.FindPanel(name, true); }

QRect SkinLoad::Sized(const QRect &skinRect) const {
    return QRect(skinRect.topLeft(), skinRect.size().boundedTo(dialog_.skinSize().expandedTo(QSize(0, 0))));
}

// With a panel origin of (100, 50), a control at (10, 20) lands at (110, 70).
QRect SkinLoad::WindowRect(const CSkinPanel &panel, const QRect &rect) const {
    QRect skinRect = Sized(rect);
    if (disabledType()) return skinRect;
    // Both corners stay inside int: an origin and a rectangle from the skin
    // may each be anywhere in int's range.
    return BoundedRect(static_cast<int64_t>(skinRect.x()) + panel.origin().x(),
                       static_cast<int64_t>(skinRect.y()) + panel.origin().y(), skinRect.width(),
                       skinRect.height());
}

QRect SkinLoad::Place(const CSkinPanel &panel, const QRect &skinRect, const ShapeToken &shape) {
    dialog_.ParseControlRegion(shape, panel, skinRect);
    return WindowRect(panel, skinRect);
}

bool SkinLoad::CutsFromDialog(const CSkinPanel &panel) const {
    return panel.name == "MAIN" || disabledType();
}

// The result refers to the pictures without copying them, so it has to be used before
// CSkinPanel::BuildRegion empties the panel's.
SkinLoad::Looks SkinLoad::LooksOf(const CSkinPanel &panel, const QRect &rect) const {
    QRect skinRect = Sized(rect);
    if (CutsFromDialog(panel)) {
        return Looks{WindowRect(panel, skinRect), dialog_.main_,       dialog_.over_, dialog_.down_,
                     dialog_.disabled_,           dialog_.secondState_};
    }
    return Looks{skinRect, panel.main, panel.over, panel.down, panel.disabled, panel.secondState};
}

void SkinLoad::Skip(const std::string &panelName) {
    if (Panel(panelName) == nullptr) return;
    PendingShape().pending = false;
    NextControlId();
}

void SkinLoad::AddPanel(std::unique_ptr<CSkinPanel> panel) {
    if (panel->hasShape()) {
        for (const QRect &r : panel->shapeRects())
            dialog_.windowRegion_ = dialog_.windowRegion_.subtracted(r);
    } else {
        dialog_.windowRegion_ = dialog_.windowRegion_.subtracted(panel->rect);
    }
    dialog_.panels_.push_back(std::move(panel));
}

}  // namespace nw
