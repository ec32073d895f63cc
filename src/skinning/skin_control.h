// What every skinned control of a dialog carries: its skin name, id, index in
// its list, panel, enable tree and the shape it took from the skin loader.
#pragma once

#include <QRect>
#include <QRegion>
#include <memory>
#include <string>
#include <vector>

#include "skinning/enable_tree.h"
#include "skinning/skin_kinds.h"

class QWidget;

namespace nw {

class CSkinDialog;
class CSkinPanel;

class SkinControl {
public:
    virtual ~SkinControl() = default;

    virtual QWidget &widget() = 0;
    const QWidget &widget() const { return const_cast<SkinControl *>(this)->widget(); }

    // The control's area in the dialog: its shape, or its window rectangle.
    QRegion area() const;
    bool hasShape() const { return hasShape_; }
    const std::vector<QRect> &shapeRects() const { return shapeRects_; }

    std::string name;
    int controlId = 0;
    int index = 0;
    CSkinPanel *panel = nullptr;
    std::shared_ptr<const EnableTreeNode> enableTree;

protected:
    // Takes the pending control shape, when there is one, as the window shape
    // (called once the window is placed).
    void TakePendingShapeFor(QWidget &w);

private:
    bool hasShape_ = false;
    std::vector<QRect> shapeRects_;  // dialog client coordinates
};

}  // namespace nw
