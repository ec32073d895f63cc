/*
 * Paints skin buttons from five pictures and turns mouse events into clicks for the dialog. Mouse
 * handlers change the hover, press and checked state and call update; the next paint gathers that
 * state in CurrentLook, lets ChooseButtonLook pick a look and copies its picture. CSkinButton
 * keeps the state and the painting, while CSkinDialogButton fills the pictures, flips toggles and
 * reports clicks and double clicks. A click depends on hover_, so move events must have lit the
 * button before the release.
 */
#include "skinning/skin_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "skinning/picture.h"
#include "skinning/skin_dialog.h"
#include "skinning/skin_panel.h"

namespace nw {

// The tests run in order of priority: disabled beats a forced second state, which beats the rest.
// A plain button that is checked shows Down, but Over while hovered unless it is also pressed. A
// checked toggle under the pointer shows SecondState, or Down if steady or secondStateFlag is set;
// selected has no effect on toggles.
ButtonLook ChooseButtonLook(const ButtonLookState &s) {
    if (s.disabled) return ButtonLook::Disabled;
    if (s.secondStateForced) return ButtonLook::SecondState;
    if (!s.toggle) {
        if ((s.checked && !s.hover) || s.selected) return ButtonLook::Down;
        return s.hover ? ButtonLook::Over : ButtonLook::Normal;
    }
    if (s.checked) {
        return (!s.hover || s.steady || s.secondStateFlag) ? ButtonLook::Down : ButtonLook::SecondState;
    }
    return (s.hover && !s.steady) ? ButtonLook::Over : ButtonLook::Normal;
}

CSkinButton::CSkinButton(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id)
    : QWidget(parent), dialog_(dialog) {
    controlId = id;
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and hovering would never light
    // the picture.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(rect);
    // The shape is applied after the geometry and before show, so the button never appears
    // unshaped.
    TakePendingShapeFor(*this);
    show();
}

void CSkinButton::SetChecked(int state) {
    if (state == checked_) return;
    checked_ = state;
    update();
}

void CSkinButton::SetSecondState(bool on) {
    secondStateForced_ = on;
    update();
}

ButtonLook CSkinButton::CurrentLook() const {
    ButtonLookState s;
    s.disabled = !isEnabled();
    // Dragging off a held button lifts the pressed look, and dragging back restores it, without
    // ending the press.
    s.selected = pressed_ && pointerInside_;
    s.secondStateForced = secondStateForced_;
    s.toggle = toggle;
    s.checked = checked_ != 0;
    s.hover = hover_;
    s.steady = steady;
    s.secondStateFlag = secondStateFlag;
    return ChooseButtonLook(s);
}

const QImage &CSkinButton::LookImage(ButtonLook look) const {
    switch (look) {
    case ButtonLook::Normal: return normal;
    case ButtonLook::Over: return over;
    case ButtonLook::Down: return down;
    case ButtonLook::Disabled: return disabled;
    case ButtonLook::SecondState: return secondState;
    }
    return normal;
}

bool CSkinButton::Refreshing() const { return dialog_ != nullptr && dialog_->refreshing(); }

void CSkinButton::paintEvent(QPaintEvent *) {
    if (Refreshing()) return;
    const QImage &image = LookImage(CurrentLook());
    // The widget is marked opaque, so Qt does not clear it first; returning here leaves the
    // earlier pixels in place.
    if (image.isNull()) return;
    // The window's shape clips the copy to the button's own pixels.
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image, rect());
}

bool CSkinButton::HitTest(const QPoint &p) const {
    // An empty mask means no shape was set and the whole rectangle counts; an empty region
    // contains no point, so testing it alone would miss every time.
    return rect().contains(p) && (mask().isEmpty() || mask().contains(p));
}

// captured_ marks that the pointer is being followed: it is set on entry and dropped once the
// pointer is outside with the left button up.
void CSkinButton::TrackHover(const QPoint &p, bool leftHeld) {
    bool inside = HitTest(p);
    if (pressed_ && inside != pointerInside_) {
        pointerInside_ = inside;
        update();
    }
    // A drag that began elsewhere does not light the button. The same test keeps hover_ off after
    // a held pointer leaves and returns, so such a release is no click for CSkinDialogButton.
    if (leftHeld && !hover_) return;
    if (!captured_) {
        if (!inside) return;
        hover_ = true;
        captured_ = true;
        update();
        return;
    }
    if (inside) return;
    if (hover_) {
        hover_ = false;
        update();
    }
    if (!leftHeld) captured_ = false;
}

void CSkinButton::ActivateOwner() {
    QWidget *top = window();
    top->raise();
    top->activateWindow();
}

void CSkinButton::ButtonPress() {
    pressed_ = true;
    pointerInside_ = true;
    captured_ = true;
    update();
}

// Ends the press whether or not it became a click; hover_ is left alone.
void CSkinButton::ButtonRelease() {
    bool wasPressed = pressed_;
    pressed_ = false;
    pointerInside_ = false;
    captured_ = false;
    // Losing the capture keeps the over look while the pointer stays on.
    if (wasPressed || hover_) update();
}

void CSkinButton::mouseMoveEvent(QMouseEvent *event) {
    CSkinDialog::EventScope scope(dialog_);
    TrackHover(event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

void CSkinButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    ActivateOwner();
    ButtonPress();
}

void CSkinButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    ButtonRelease();
    CSkinDialog::ReleaseKnobDrags();
}

// Qt delivers the second press of a quick pair as a double click, so it is passed on as an
// ordinary press.
void CSkinButton::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

void CSkinButton::leaveEvent(QEvent *) {
    // During a press Qt keeps sending moves to this widget, and TrackHover handles leaving.
    if (pressed_) return;
    if (hover_) {
        hover_ = false;
        update();
    }
    captured_ = false;
}

// Clearing hover_ here also cancels a click in progress, since the release requires it.
void CSkinButton::focusOutEvent(QFocusEvent *) {
    hover_ = false;
    update();
}

void CSkinDialogButton::SetImages(const QRect &rect, const QImage &normalSource, const QImage &overSource,
                                  const QImage &downSource, const QImage &disabledSource) {
    skinRect = rect;
    // CutBitmap takes the right and bottom edges as exclusive. QRect::right() is one less: for
    // left 10 and width 30 the edge is 40, but right() gives 39.
    CutBitmap(normal, normalSource, rect.left(), rect.top(), rect.left() + rect.width(),
              rect.top() + rect.height());
    CutBitmap(over, overSource, rect.left(), rect.top(), rect.left() + rect.width(),
              rect.top() + rect.height());
    CutBitmap(down, downSource, rect.left(), rect.top(), rect.left() + rect.width(),
              rect.top() + rect.height());
    CutBitmap(disabled, disabledSource, rect.left(), rect.top(), rect.left() + rect.width(),
              rect.top() + rect.height());
    setFocusPolicy(Qt::ClickFocus);
}

// Also sets secondStateFlag, which makes a checked toggle stay Down under the pointer; a caller
// wanting otherwise resets it afterwards.
void CSkinDialogButton::SetSecondStateImage(const QRect &rect, const QImage &source) {
    CutBitmap(secondState, source, rect.left(), rect.top(), rect.left() + rect.width(),
              rect.top() + rect.height());
    secondStateFlag = true;
}

bool CSkinDialogButton::LoadImageStrip(const std::string &path) {
    QImage strip;
    QSize size;
    if (!LoadPictureFile(path, strip, &size)) return false;
    int w = size.width(), h = size.height();
    // Integer thirds leave the remainder to the last picture: a strip 100 wide is cut at 33 and
    // 66, giving widths 33, 33 and 34. Disabled and second-state pictures stay as they were.
    CutBitmap(normal, strip, 0, 0, w / 3, h);
    CutBitmap(over, strip, w / 3, 0, 2 * w / 3, h);
    CutBitmap(down, strip, 2 * w / 3, 0, w, h);
    update();
    return true;
}

void CSkinDialogButton::SetLinkedPanel(const std::string &panelName) {
    linkedPanel = nullptr;
    if (panelName == "false" || panelName == "FALSE" || dialog_ == nullptr) return;
    linkedPanel = dialog_->FindPanel(panelName, false);
}

void CSkinDialogButton::mouseMoveEvent(QMouseEvent *event) {
    CSkinDialog::EventScope scope(dialog_);
    QPoint p = event->position().toPoint();
    if (dialog_ != nullptr) dialog_->OnControlMouseMove(name, p.x(), p.y());
    TrackHover(p, event->buttons() & Qt::LeftButton);
}

void CSkinDialogButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    if (!clickBlocked) {
        if (toggle) {
            if (hover_) {
                // The state flips before the panel and the dialog are told, so the click handler
                // already sees the new value.
                checked_ = checked_ ? 0 : 1;
                if (linkedPanel != nullptr) linkedPanel->Hide(checked_ != 0);
                if (dialog_ != nullptr) dialog_->OnButtonClickedByIndex(index);
                update();
            }
        } else if (rect().contains(event->position().toPoint()) && hover_) {
            // The over look is dropped before the handler runs and comes back with the next move
            // over the button.
            hover_ = false;
            update();
            if (dialog_ != nullptr) dialog_->OnButtonClickedByIndex(index);
        }
    }
    // Runs for blocked and cancelled clicks too, so the press never outlives the release.
    ButtonRelease();
    CSkinDialog::ReleaseKnobDrags();
}

// Reports the double click without starting a press; the release that follows still goes through
// mouseReleaseEvent, where a hovered toggle flips again.
void CSkinDialogButton::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    if (dialog_ != nullptr) dialog_->OnButtonDoubleClicked(name);
}

}  // namespace nw
