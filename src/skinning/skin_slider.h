// Skinned sliders: a trackbar drawn from a background and a thumb picture;
// the thumb is pressed and dragged with the mouse.
#pragma once

#include <QAbstractSlider>
#include <QImage>
#include <string>
#include <vector>

#include "skinning/skin_control.h"

namespace nw {

class CSkinSlider : public QAbstractSlider {
    Q_OBJECT
public:
    CSkinSlider(CSkinDialog *dialog, QWidget *parent, const QRect &rect);

    // The range with the trackbar's page size: a fifth of it.
    void SetSkinRange(int minimum, int maximum);

    // The trackbar's own thumb: the thumb picture's length along the axis,
    // its centre moving evenly over the client area shrunk by half that length
    // at both ends.
    QRect ReportedThumbRect() const;
    // The thumb picture's rectangle, centred on the reported thumb; a vertical
    // one is never above the client area.
    QRect ThumbRect() const;
    int PositionFromPoint(const QPoint &p) const;

    bool pressed() const { return pressed_; }
    void ClearPress();

    QImage background;
    QImage thumb;
    QImage pressedThumb;
    std::vector<QRect> thumbShape;  // in the thumb picture's coordinates

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

    int ThumbLength() const;

    CSkinDialog *dialog_;
    bool pressed_ = false;
};

// A TRACKBARINFO slider of a skinned dialog: reports thumb moves (code 4)
// while the button is held after a press on it, and the end of tracking
// (code 8) on release, by name; other moves report the mouse position.
class CSkinDialogSlider : public CSkinSlider, public SkinControl {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Slider;

    CSkinDialogSlider(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id);

    QWidget &widget() override { return *this; }

    // Cuts the background, loads both thumb pictures and computes the thumb's
    // shape: its pixels other than the thumb key colour.
    void SetImages(const QRect &skinRect, const QImage &backgroundSource, const std::string &thumbPath,
                   const std::string &pressedThumbPath);

    bool dragging() const { return dragging_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool dragging_ = false;
};

}  // namespace nw
