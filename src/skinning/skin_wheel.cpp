/*
 * Runs one control in two modes, a dragged wheel or a turned knob, chosen by whether SetImages or
 * SetRotary was called last. Mouse moves feed the motion state, whose current frame picks the
 * picture to paint. A wheel calls the callback straight from the move, while a knob calls it from
 * a repeating timer that starts when the knob leaves its rest frame. Releasing the mouse only
 * clears the drag flag; the next tick puts the knob back and stops the timer.
 */
#include "skinning/skin_wheel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "skinning/picture.h"
#include "skinning/skin_dialog.h"
#include "skinning/skin_file.h"

namespace nw {

CWheelScroller::CWheelScroller(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id)
    : QWidget(parent), dialog_(dialog) {
    controlId = id;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::SizeHorCursor);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(rect);
    TakePendingShapeFor(*this);
    show();
}

void CWheelScroller::SetImages(const QRect &r, const QImage &normal, const QImage &over, const QImage &down,
                               const QImage &secondState, const QImage &disabled) {
    rotary_ = false;
    wheel_ = WheelMotion{};
    frames_.assign(kWheelFrameCount, QImage());
    // The order here is the frame order: the wheel's current frame indexes this list.
    const QImage *sources[kWheelFrameCount] = {&normal, &over, &down, &secondState};
    int right = r.left() + r.width(), bottom = r.top() + r.height();
    for (int i = 0; i < kWheelFrameCount; ++i)
        CutBitmap(frames_[i], *sources[i], r.left(), r.top(), right, bottom);
    CutBitmap(disabledFrame_, disabled, r.left(), r.top(), right, bottom);
    update();
}

void CWheelScroller::SetRotary(const std::string &picturePath, int frameCount, int restFrameFromOne,
                               int centreX, int centreY, double degreesPerFrame, int periodMs) {
    KnobSettings s = BoundKnobSettings(frameCount, restFrameFromOne, degreesPerFrame, periodMs);
    centreX_ = centreX;
    centreY_ = centreY;
    periodMs_ = s.periodMs;
    knob_ = KnobMotion{};
    knob_.frameCount = s.frameCount;
    knob_.restFrame = s.restFrame;
    // A new knob starts at rest, so its first tick during a drag has nothing to report until it is
    // turned.
    knob_.currentFrame = s.restFrame;
    knob_.degreesPerFrame = s.degreesPerFrame;
    rotary_ = true;
    LoadFrames(picturePath, s.frameCount);
}

bool CWheelScroller::LoadFrames(const std::string &picturePath, int frameCount) {
    frames_.clear();
    disabledFrame_ = QImage();
    // The old pictures are already dropped at this point, so a name without an extension leaves a
    // control that paints nothing.
    if (!KnobPictureHasExtension(picturePath)) return false;
    int count = std::clamp(frameCount, 0, kMaxKnobFrames);
    frames_.resize(static_cast<size_t>(count));
    // File names count from 1 and slots from 0: the picture numbered 1 lands in frames_[0].
    for (int i = 0; i < count; ++i) LoadPictureFile(KnobFrameName(picturePath, i + 1), frames_[i]);
    LoadPictureFile(KnobDisabledName(picturePath), disabledFrame_);
    update();
    return true;
}

void CWheelScroller::Enable(bool enable) {
    if (enable == isEnabled()) return;
    setEnabled(enable);
    update();
}

bool CWheelScroller::Refreshing() const { return dialog_ != nullptr && dialog_->refreshing(); }

void CWheelScroller::paintEvent(QPaintEvent *) {
    if (Refreshing()) return;
    int frame = currentFrame();
    // This check comes before the disabled look is chosen, so a disabled control also needs its
    // current frame to be loaded.
    if (frame < 0 || static_cast<size_t>(frame) >= frames_.size() || frames_[frame].isNull()) return;
    const QImage &image = isEnabled() ? frames_[frame] : disabledFrame_;
    if (image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image);
}

void CWheelScroller::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    QPoint p = event->position().toPoint();
    dragging_ = true;
    if (rotary_) {
        // A press only records where the drag starts; the frame changes on later moves.
        knob_.angle = PointAngle(p.x(), p.y(), centreX_, centreY_);
    } else {
        wheel_.lastX = p.x();
        wheel_.lastY = p.y();
    }
}

void CWheelScroller::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

void CWheelScroller::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    QPoint p = event->position().toPoint();
    CSkinDialog::EventScope scope(dialog_);
    if (rotary_) {
        bool changed = TurnKnob(knob_, PointAngle(p.x(), p.y(), centreX_, centreY_));
        // A running timer is left alone, because restarting it on each move would hold back the
        // reports for as long as the mouse keeps moving.
        if (!timer_.isActive() && knob_.currentFrame != knob_.restFrame) timer_.start(periodMs_, this);
        if (changed) update();
        return;
    }
    int steps = DragWheel(wheel_, p.x(), p.y());
    if (steps == 0) return;
    update();
    if (callback_) callback_(steps);
}

void CWheelScroller::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    dragging_ = false;
    CSkinDialog::ReleaseKnobDrags();
}

// With rest frame 5 and current frame 8, each tick of a drag reports 3. Back at frame 5 the tick
// is silent but the timer runs on, ready for the next turn. The first tick after the drag ends
// stops the timer and shows the rest frame.
void CWheelScroller::TimerTick() {
    if (rotary_ && dragging_) {
        int offset = knob_.currentFrame - knob_.restFrame;
        if (offset != 0 && callback_) {
            CSkinDialog::EventScope scope(dialog_);
            callback_(offset);
        }
        return;
    }
    timer_.stop();
    knob_.currentFrame = knob_.restFrame;
    update();
}

void ReleaseWheelDrags(CSkinDialog &dialog) {
    for (CWheelScroller *wheel : dialog.ControlsOf<CWheelScroller>()) wheel->ReleaseDrag();
}

void CWheelScroller::timerEvent(QTimerEvent *event) {
    if (event->timerId() == timer_.timerId()) TimerTick();
}

}  // namespace nw
