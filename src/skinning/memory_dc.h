// An off-screen drawing surface: drawing goes to a picture of the target's
// area, copied to the target at the same place when the surface ends. A
// printer target is drawn on directly.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <memory>

namespace nw {

class CMemoryDC {
public:
    CMemoryDC(QPainter &target, const QRect &area);
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC &) = delete;
    CMemoryDC &operator=(const CMemoryDC &) = delete;

    // Draws in the target's coordinates.
    QPainter &painter() { return offscreen_ ? *painter_ : target_; }
    const QRect &rect() const { return rect_; }
    bool offscreen() const { return offscreen_; }

private:
    QPainter &target_;
    QRect rect_;
    bool offscreen_ = false;
    QImage picture_;
    std::unique_ptr<QPainter> painter_;
};

}  // namespace nw
