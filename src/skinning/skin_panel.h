// A named part of a skinned window with state pictures of its own; showing or
// hiding it shows or hides every control on it. Panels with the same
// rectangle exclude each other, like the pages of a tab set. "MAIN" is the
// whole window. A panel is not a window: the dialog paints it.
#pragma once

#include <QImage>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "skinning/enable_tree.h"

class QPainter;

namespace nw {

class CSkinDialog;

class CSkinPanel {
public:
    // Joins the first existing panel with the same rectangle and takes the
    // pending control shape as its region.
    CSkinPanel(CSkinDialog &dialog, const QRect &rect, bool visible, const std::string &name, int controlId,
               int index);

    // Acts only on a change; showing first hides the other visible panels of
    // the same rectangle.
    void Hide(bool hide);
    void Show(bool show) { Hide(!show); }

    // The panel's area minus its controls; releases the pictures the controls
    // have cut from and applies the stored visibility again.
    void BuildRegion();
    void Paint(QPainter &painter);

    QPoint origin() const { return rect.topLeft(); }
    bool hasShape() const { return hasShape_; }
    const std::vector<QRect> &shapeRects() const { return shapeRects_; }
    const std::vector<QRect> &regionRects() const { return regionRects_; }

    CSkinDialog &dialog;
    std::string name;
    int controlId;
    int index;
    QImage main, over, down, disabled, secondState;
    QImage mask;
    QRect rect;
    bool visible;
    std::vector<CSkinPanel *> sameRect;
    bool sharesRect = false;
    std::shared_ptr<const EnableTreeNode> enableTree;

private:
    void ApplyVisibility();

    bool hasShape_ = false;
    std::vector<QRect> shapeRects_;
    std::vector<QRect> regionRects_;
};

}  // namespace nw
