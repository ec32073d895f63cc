// The jog wheel and the shuttle knob of the skinned windows. A wheel shows
// four looks cut from the skin and steps through them as it is dragged
// sideways, reporting each step count at once. A knob shows numbered frame
// pictures, turns by whole frames as it is dragged around its centre, reports
// its offset from the rest frame periodically while turned, and springs back
// to the rest frame once released.
#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "skinning/skin_control.h"
#include "skinning/skin_kinds.h"
#include "skinning/skin_knob.h"

namespace nw {

class CWheelScroller : public QWidget, public SkinControl {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Wheel;

    // Receives the steps of a wheel, or a knob's offset from its rest frame.
    using StepCallback = std::function<void(int steps)>;

    // A visible child of parent at rect, taking the pending control shape.
    CWheelScroller(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id);

    QWidget &widget() override { return *this; }

    // A wheel: the four frames and the disabled look cut at the rectangle.
    void SetImages(const QRect &skinRect, const QImage &normal, const QImage &over, const QImage &down,
                   const QImage &secondState, const QImage &disabled);
    // A knob: frames "<stem>1<.ext>" .. "<stem>N<.ext>" and "<stem>_disabled<.ext>"
    // of the picture path; the centre is in the knob's own coordinates.
    void SetRotary(const std::string &picturePath, int frameCount, int restFrameFromOne, int centreX,
                   int centreY, double degreesPerFrame, int periodMs);
    // Loads the frames; false when the file name has no extension.
    bool LoadFrames(const std::string &picturePath, int frameCount);
    void SetCallback(StepCallback callback) { callback_ = std::move(callback); }
    void Enable(bool enable);

    // Ends a drag without a release (another control's release).
    void ReleaseDrag() { dragging_ = false; }
    // One tick of the knob's report timer.
    void TimerTick();

    bool rotary() const { return rotary_; }
    bool dragging() const { return dragging_; }
    bool timerRunning() const { return timer_.isActive(); }
    int currentFrame() const { return rotary_ ? knob_.currentFrame : wheel_.currentFrame; }
    int restFrame() const { return knob_.restFrame; }
    int frameCount() const { return rotary_ ? knob_.frameCount : wheel_.frameCount; }
    float angle() const { return knob_.angle; }
    float degreesPerFrame() const { return knob_.degreesPerFrame; }
    int periodMs() const { return periodMs_; }
    QPoint centre() const { return QPoint(centreX_, centreY_); }
    const std::vector<QImage> &frames() const { return frames_; }
    const QImage &disabledFrame() const { return disabledFrame_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool Refreshing() const;

    CSkinDialog *dialog_;
    bool rotary_ = false;
    int centreX_ = 0, centreY_ = 0;
    int periodMs_ = kMinKnobPeriodMs;
    KnobMotion knob_;
    WheelMotion wheel_;
    std::vector<QImage> frames_;
    QImage disabledFrame_;
    bool dragging_ = false;
    QBasicTimer timer_;
    StepCallback callback_;
};

// Ends the drags of every wheel and knob of the dialog (the main window's,
// when another control is released).
void ReleaseWheelDrags(CSkinDialog &dialog);

}  // namespace nw
