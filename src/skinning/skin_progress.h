// Level bars: a value shown as a filled part of a background picture, set by
// the user by clicking or dragging along the bar.
#pragma once

#include "skinning/skin_button.h"

namespace nw {

class CSkinProgress : public CSkinButton {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxValue = 100;

    using CSkinButton::CSkinButton;

    // Ignored while dragging or when equal; held at maxValue.
    void SetValue(int value);
    // Zero or negative keeps the default.
    void SetMaxValue(int maxValue);
    int maxValue() const { return maxValue_; }
    int value() const { return value_; }
    bool dragging() const { return dragging_; }
    // Fills along its height (from the top down) rather than from the left.
    bool vertical = false;

    int ValueAt(const QPoint &p) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    int maxValue_ = kDefaultMaxValue;
    bool dragging_ = false;
    int value_ = 0;
};

// A PROGRESSINFO level bar of a skinned dialog: reports changes while dragged
// and, on a release over it, the change and the release, by name.
class CSkinDialogProgress : public CSkinProgress {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Progress;

    using CSkinProgress::CSkinProgress;

    void SetImages(const QRect &skinRect, const QImage &backgroundSource, const QImage &fillSource);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

}  // namespace nw
