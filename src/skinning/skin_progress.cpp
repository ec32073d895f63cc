/*
 * Shows a value as the filled part of a bar and lets the mouse set it. A press or drag turns the
 * pointer's position into a value through ValueAt, and paintEvent turns the value back into a fill
 * length. The dialog's bar runs the base handler first and reports afterwards, so the dialog reads
 * the new value.
 */
#include "skinning/skin_progress.h"

#include <QMouseEvent>
#include <QPainter>

#include "skinning/picture.h"
#include "skinning/skin_dialog.h"

namespace nw {

void CSkinProgress::SetValue(int v) {
    if (dragging_ || v == value_) return;
    value_ = std::min(v, maxValue_);
    update();
}

void CSkinProgress::SetMaxValue(int v) {
    // The maximum stays above zero because paintEvent divides by it.
    maxValue_ = v > 0 ? v : kDefaultMaxValue;
    update();
}

// Adding 0.5 rounds to the nearest value: on a bar 200 wide with a maximum of 100, x = 51 gives
// 25.5 and so 26.
int CSkinProgress::ValueAt(const QPoint &p) const {
    int extent = vertical ? height() : width();
    if (extent <= 0) return 0;
    double c = vertical ? p.y() : p.x();
    return static_cast<int>(static_cast<double>(maxValue_) * c / extent + 0.5);
}

void CSkinProgress::paintEvent(QPaintEvent *) {
    if (Refreshing()) return;
    QPainter painter(this);
    if (!normal.isNull()) painter.drawImage(QPoint(0, 0), normal, rect());
    if (down.isNull()) return;
    // The product of length and value may exceed int, hence long long. A width of 200 at value 30
    // of 100 fills 60 pixels.
    long long w = width(), h = height();
    if (vertical) {
        h = h * value_ / maxValue_;
    } else {
        w = w * value_ / maxValue_;
    }
    if (w > 0 && h > 0)
        painter.drawImage(QPoint(0, 0), down, QRect(0, 0, static_cast<int>(w), static_cast<int>(h)));
}

void CSkinProgress::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    value_ = ValueAt(event->position().toPoint());
    dragging_ = true;
    update();
}

void CSkinProgress::mouseMoveEvent(QMouseEvent *event) {
    QPoint p = event->position().toPoint();
    TrackHover(p, event->buttons() & Qt::LeftButton);
    if (hover_ && dragging_) {
        value_ = ValueAt(p);
        update();
    }
}

void CSkinProgress::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
}

void CSkinDialogProgress::SetImages(const QRect &rect, const QImage &backgroundSource,
                                    const QImage &fillSource) {
    skinRect = rect;
    // The far edges are left plus width and top plus height, since QRect::right() and bottom()
    // give one less.
    CutBitmap(normal, backgroundSource, rect.left(), rect.top(), rect.left() + rect.width(),
              rect.top() + rect.height());
    CutBitmap(down, fillSource, rect.left(), rect.top(), rect.left() + rect.width(),
              rect.top() + rect.height());
    setFocusPolicy(Qt::ClickFocus);
    update();
}

void CSkinDialogProgress::mouseMoveEvent(QMouseEvent *event) {
    CSkinDialog::EventScope scope(dialog_);
    CSkinProgress::mouseMoveEvent(event);
    if (dialog_ == nullptr) return;
    if (hover_ && dragging_) dialog_->OnProgressChangedByIndex(index);
    QPoint p = event->position().toPoint();
    dialog_->OnControlMouseMove(name, p.x(), p.y());
}

void CSkinDialogProgress::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    // The base handler ends the drag before the reports, so a SetValue call made in answer to them
    // is no longer ignored.
    CSkinProgress::mouseReleaseEvent(event);
    update();
    if (dialog_ != nullptr && rect().contains(event->position().toPoint())) {
        dialog_->OnProgressChangedByIndex(index);
        dialog_->OnProgressReleased(name);
    }
    CSkinDialog::ReleaseKnobDrags();
}

}  // namespace nw
