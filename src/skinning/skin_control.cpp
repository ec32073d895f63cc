/*
 * Gives a control its pending shape, if there is one, and reports its area as the union of the
 * shape's rectangles, or else the widget's geometry.
 */
#include "skinning/skin_control.h"

#include <QWidget>

#include "skinning/region.h"

namespace nw {

QRegion SkinControl::area() const {
    if (!hasShape_) return QRegion(widget().geometry());
    QRegion r;
    for (const QRect &rect : shapeRects_) r = r.united(rect);
    return r;
}

void SkinControl::TakePendingShapeFor(QWidget &w) {
    std::optional<QRegion> shape = TakePendingShape();
    if (!shape) return;
    hasShape_ = true;
    shapeRects_ = RegionRects(*shape);
    ApplyWidgetShape(w, *shape);
}

}  // namespace nw
