// Window shapes made from the pixels of pictures, and the pending control
// shape through which the skin loader hands a shape to the next control.
#pragma once

#include <QImage>
#include <QRegion>
#include <optional>
#include <vector>

#include "skinning/colour_ref.h"

class QWidget;

namespace nw {

// The region of the picture's pixels chosen by colour, each kept pixel at
// (xOffset + left + x, yOffset + top + y), where (left, top) is the corner of
// the sub-rectangle (the whole picture without one).
// Exact mode keeps the pixels whose red, green and blue equal the key's.
// Tolerance mode keeps a pixel unless all three components lie in the key
// range [key, key + tolerance] (at most 255), comparing the key's red with the
// pixel's blue, its green with green and its blue with the pixel's red.
// Returns nothing when there is no picture.
std::optional<QRegion> BitmapToRegion(const QImage &picture, ColourRef key, ColourRef tolerance,
                                      const QRect *subRect, int xOffset, int yOffset, bool exact);

std::vector<QRect> RegionRects(const QRegion &region);

// The shape the last shape token left, in the dialog's client coordinates, and
// whether a control is still to take it. Used on the GUI thread only.
struct PendingControlShape {
    QRegion region;
    bool pending = false;
};
PendingControlShape &PendingShape();
// Clears the pending flag and returns a copy of the shape, when one is pending.
std::optional<QRegion> TakePendingShape();

// Gives a child widget its shape, given in its parent's coordinates. An empty
// shape hides every pixel (Qt would read an empty mask as "no mask").
void ApplyWidgetShape(QWidget &widget, const QRegion &shapeInParent);
// The same for a window, in its own coordinates.
void ApplyWindowShape(QWidget &window, const QRegion &shape);

}  // namespace nw
