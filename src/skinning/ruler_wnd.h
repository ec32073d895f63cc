// The time ruler of the main window: a strip of ticks and time labels at one
// of ten zoom levels around its navigator's current time, with the day's
// shading, the navigator's recordings, motion periods and schedule entries
// as bars from the skin's pictures, the server's event markers, the interval
// markers, the time of the frame on screen and a cursor sprite that follows
// the pointer. Dragging moves in time, a click on a recording plays it from
// the clicked moment (through the dialog's OnRulerTimeSelected), a narrow bar
// or a double click zooms in, the right button zooms out.
//
// The ruler draws what RulerSource::RulerSnapshot gives it; while the
// navigator's data lock is held elsewhere it shows its last picture.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "skinning/colour_ref.h"
#include "skinning/masked_bitmap.h"
#include "skinning/ruler_source.h"
#include "skinning/skin_control.h"
#include "skinning/skin_file.h"
#include "skinning/skin_kinds.h"

namespace nw {

class CRulerWnd : public QWidget, public SkinControl {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Ruler;
    static constexpr int kSpriteWidth = 5, kSpriteHeight = 105;

    // Placed at windowRect with the bands and rows of the skin line (in the
    // ruler's own coordinates).
    CRulerWnd(CSkinDialog *dialog, QWidget *parent, const QRect &windowRect, const RulerLine &line);

    QWidget &widget() override { return *this; }

    // The pictures of the folder (missing ones leave their items undrawn)
    // and the enabled and disabled looks cut at the ruler's rectangle.
    void SetImages(const std::string &folder, const QImage &enabledLook, const QImage &disabledLook);
    void SetColors(const std::array<ColourRef, 8> &colours);
    void SetSource(RulerSource *source) { source_ = source; }
    RulerSource *source() const { return source_; }
    // Only a record ruler selects schedule items.
    void SetSelectsSchedules(bool on) { selectsSchedules_ = on; }
    // Called on every press and move by the user (the main window restarts its idle timer).
    std::function<void()> onUserActivity;

    int pixelStep() const { return pixelStep_; }
    const RulerLine &bands() const { return line_; }
    // x in the ruler's window for x on the time axis, and back.
    int AxisToWindow(int axisX) const { return line_.bandLeft + axisX; }
    int WindowToAxis(int windowX) const { return windowX - line_.bandLeft; }

    // The ruler as it would be painted now (the last picture while the
    // navigator is busy).
    QImage Render();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void Draw(QImage &target, const RulerPicture &p);
    void DrawBars(QPainter &painter, const RulerPicture &p, const std::vector<TimeNavEntry> &items,
                  int selected, bool schedules, uint32_t firstToolId);
    void DrawTicks(QPainter &painter, const RulerPicture &p);
    void DrawDayMark(QPainter &painter, const RulerPicture &p, int64_t seconds);
    void DrawBracket(QPainter &painter, int x);
    const QImage *BarPicture(int32_t code) const;
    bool InBand(int y, int top, int height) const { return y >= top && y < top + height; }
    bool InBars(int y) const { return InBand(y, line_.barTop, line_.barHeight); }
    bool InDragBands(int y) const {
        return InBand(y, line_.timeTop, line_.timeHeight) || InBand(y, line_.tickTop, line_.tickHeight);
    }
    int64_t XOf(const RulerPicture &p, const Timeval &t) const;

    CSkinDialog *dialog_;
    RulerSource *source_ = nullptr;
    RulerLine line_;
    int pixelStep_ = 1;
    bool selectsSchedules_ = false;
    std::array<ColourRef, 8> colours_{};
    QFont font_;
    QImage enabledLook_, disabledLook_;
    std::map<int32_t, QImage> bars_;
    QImage markerBack_;
    std::array<QImage, 4> strips_;
    std::map<std::string, CMaskedBitmap> icons_;
    QImage sprite_;
    int spriteX_ = -100;
    QImage last_;  // the last picture drawn

    // Mouse state between a press and its release.
    bool dragging_ = false;
    int anchorX_ = 0;
    Timeval anchorTime_;
    int grabbedMarker_ = -1;  // 0 start, 1 end
    RulerPicture pressed_;    // the state at the press
};

}  // namespace nw
