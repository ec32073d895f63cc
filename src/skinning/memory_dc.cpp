/*
 * Gives callers a painter on a black picture the size of the area, shifted so that target
 * coordinates still fit, and lets the destructor paste the result.
 */
#include "skinning/memory_dc.h"

#include <QPaintDevice>

namespace nw {

CMemoryDC::CMemoryDC(QPainter &target, const QRect &area) : target_(target), rect_(area) {
    QPaintDevice *device = target.device();
    offscreen_ = device == nullptr || device->devType() != QInternal::Printer;
    if (offscreen_ && !rect_.isEmpty()) {
        picture_ = QImage(rect_.size(), QImage::Format_RGB32);
        picture_.fill(Qt::black);
        painter_ = std::make_unique<QPainter>(&picture_);
        painter_->translate(-rect_.topLeft());
    } else if (offscreen_) {
        // With an empty area painter() still needs a working painter to return.
        picture_ = QImage(1, 1, QImage::Format_RGB32);
        painter_ = std::make_unique<QPainter>(&picture_);
    }
}

CMemoryDC::~CMemoryDC() {
    if (!offscreen_) return;
    painter_->end();
    if (!rect_.isEmpty()) target_.drawImage(rect_.topLeft(), picture_);
}

}  // namespace nw
