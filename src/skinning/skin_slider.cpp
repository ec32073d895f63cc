/*
 * Draws a trackbar from pictures and converts between its value and the thumb's place.
 * ReportedThumbRect goes from value to pixels and PositionFromPoint goes back, both letting the
 * thumb's centre travel between half a thumb from either end. CSkinSlider handles the press, the
 * drag and paging; CSkinDialogSlider wraps those handlers and reports to the dialog. The two keep
 * separate flags: pressed_ means the thumb is held, dragging_ that the button went down anywhere
 * on the slider.
 */
#include "skinning/skin_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <climits>
#include <cmath>

#include "skinning/memory_dc.h"
#include "skinning/picture.h"
#include "skinning/region.h"
#include "skinning/skin_dialog.h"

namespace nw {

namespace {
// The thumb key colour and its tolerance in each component.
constexpr ColourRef kThumbKey = MakeColourRef(0, 0, 245);
constexpr ColourRef kThumbTolerance = MakeColourRef(10, 10, 10);
}  // namespace

CSkinSlider::CSkinSlider(CSkinDialog *dialog, QWidget *parent, const QRect &rect)
    : QAbstractSlider(parent), dialog_(dialog) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button are needed too: the dialog's slider reports them as mouse positions,
    // and mouseMoveEvent uses them to end a press whose release never arrived.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(rect);
}

void CSkinSlider::SetSkinRange(int minimum, int maximum) {
    setRange(minimum, maximum);
    setSingleStep(1);
    // The span of a skin's range may exceed int (INT_MIN to INT_MAX).
    long long fifth = (static_cast<long long>(this->maximum()) - this->minimum()) / 5;
    setPageStep(static_cast<int>(std::clamp<long long>(fifth, 1, INT_MAX)));
}

int CSkinSlider::ThumbLength() const {
    return orientation() == Qt::Horizontal ? thumb.width() : thumb.height();
}

// For a width of 200, a thumb of 20 and a range of 0 to 100, value 50 gives half 10, span 180 and
// centre 100, so the thumb starts at 90. An empty range leaves the thumb at the start instead of
// dividing by zero.
QRect CSkinSlider::ReportedThumbRect() const {
    int length = ThumbLength();
    int half = length / 2;
    int extent = orientation() == Qt::Horizontal ? width() : height();
    int span = std::max(0, extent - 2 * half);
    long long range = static_cast<long long>(maximum()) - minimum();
    int centre =
        half +
        (range > 0 ? static_cast<int>(span * (static_cast<long long>(value()) - minimum()) / range) : 0);
    if (orientation() == Qt::Horizontal) return QRect(centre - half, 0, length, height());
    return QRect(0, centre - half, width(), length);
}

QRect CSkinSlider::ThumbRect() const {
    QRect r = ReportedThumbRect();
    if (orientation() == Qt::Horizontal) {
        int left = r.left() + r.width() / 2 - thumb.width() / 2;
        return QRect(left, 0, thumb.width(), thumb.height());
    }
    int top = std::max(0, r.top() + r.height() / 2 - thumb.height() / 2);
    return QRect(0, top, thumb.width(), thumb.height());
}

int CSkinSlider::PositionFromPoint(const QPoint &p) const {
    QRect t = ThumbRect();
    bool horizontal = orientation() == Qt::Horizontal;
    int half = (horizontal ? t.width() : t.height()) / 2;
    int start = half;
    int end = (horizontal ? width() : height()) - half;
    // Without room for the thumb to travel, the minimum is given and the division below is
    // avoided.
    if (end <= start) return minimum();
    int c = horizontal ? p.x() : p.y();
    double range = static_cast<double>(maximum()) - minimum();
    // Doubles hold the product where int would overflow. With the numbers of ReportedThumbRect, a
    // point at 100 gives 100 * 90 / 180 = 50. Points beyond the ends are clamped next.
    double pos = minimum() + std::trunc(range * (c - start) / (end - start));
    pos = std::clamp(pos, static_cast<double>(minimum()), static_cast<double>(maximum()));
    return static_cast<int>(pos);
}

void CSkinSlider::ClearPress() {
    if (!pressed_) return;
    pressed_ = false;
    update();
}

void CSkinSlider::paintEvent(QPaintEvent *) {
    if (dialog_ != nullptr && dialog_->refreshing()) return;
    QPainter target(this);
    CMemoryDC memory(target, rect());
    QPainter &p = memory.painter();
    if (!background.isNull()) p.drawImage(QPoint(0, 0), background, rect());
    QRect t = ThumbRect();
    const QImage &image = pressed_ ? pressedThumb : thumb;
    if (image.isNull()) return;
    if (thumbShape.empty()) {
        p.drawImage(t.topLeft(), image, QRect(0, 0, t.width(), t.height()));
        return;
    }
    // The shape comes from the normal thumb picture but is applied to the pressed one as well, so
    // both are drawn with the same outline.
    for (const QRect &r : thumbShape) p.drawImage(t.topLeft() + r.topLeft(), image, r);
}

void CSkinSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    QPoint p = event->position().toPoint();
    pressed_ = false;
    if (ThumbRect().contains(p)) {
        pressed_ = true;
    } else {
        // A click on the channel pages toward the click.
        QRect t = ThumbRect();
        bool after = orientation() == Qt::Horizontal ? p.x() >= t.left() + t.width() / 2
                                                     : p.y() >= t.top() + t.height() / 2;
        // The value moves one page and pressed_ stays false, so moving the mouse afterwards does
        // not drag the thumb.
        triggerAction(after ? SliderPageStepAdd : SliderPageStepSub);
    }
    update();
}

void CSkinSlider::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton)) pressed_ = false;
    // The pointer's place is taken as the thumb's centre, so a thumb grabbed at its edge jumps to
    // centre on the pointer at the first move.
    if (pressed_) setValue(PositionFromPoint(event->position().toPoint()));
    update();
}

void CSkinSlider::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = false;
    update();
}

void CSkinSlider::wheelEvent(QWheelEvent *event) {
    QAbstractSlider::wheelEvent(event);
    update();
}

CSkinDialogSlider::CSkinDialogSlider(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id)
    : CSkinSlider(dialog, parent, rect) {
    controlId = id;
    TakePendingShapeFor(*this);
    // Qt does not show a child by itself when it is created after its parent became visible.
    show();
}

void CSkinDialogSlider::SetImages(const QRect &skinRect, const QImage &backgroundSource,
                                  const std::string &thumbPath, const std::string &pressedThumbPath) {
    CutBitmap(background, backgroundSource, skinRect.left(), skinRect.top(),
              skinRect.left() + skinRect.width(), skinRect.top() + skinRect.height());
    LoadPictureFile(thumbPath, thumb);
    LoadPictureFile(pressedThumbPath, pressedThumb);
    // Cleared first so that the shape of an earlier picture does not remain when no region
    // results; paintEvent then draws the whole thumb rectangle.
    thumbShape.clear();
    if (std::optional<QRegion> shape =
            BitmapToRegion(thumb, kThumbKey, kThumbTolerance, nullptr, 0, 0, false)) {
        thumbShape = RegionRects(*shape);
    }
    update();
}

void CSkinDialogSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    CSkinSlider::mousePressEvent(event);
    // Set for a press on the channel as well, so later moves are reported as thumb positions even
    // though the value stays put.
    dragging_ = true;
}

void CSkinDialogSlider::mouseMoveEvent(QMouseEvent *event) {
    CSkinDialog::EventScope scope(dialog_);
    CSkinSlider::mouseMoveEvent(event);
    if (dialog_ == nullptr) return;
    if (dragging_) {
        dialog_->OnTrackbarChangedByIndex(index, CSkinDialog::kThumbPosition, value());
        return;
    }
    QPoint p = event->position().toPoint();
    dialog_->OnControlMouseMove(name, p.x(), p.y());
}

void CSkinDialogSlider::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    // dragging_ is cleared before the report and pressed_ after it, so the dialog's handler sees
    // dragging() false but may still see pressed() true.
    dragging_ = false;
    if (dialog_ != nullptr) dialog_->OnTrackbarChangedByIndex(index, CSkinDialog::kEndTrack, value());
    CSkinSlider::mouseReleaseEvent(event);
    CSkinDialog::ReleaseKnobDrags();
}

}  // namespace nw
