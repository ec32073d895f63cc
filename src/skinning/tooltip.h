// The rich tooltip of a skinned window or a video pane: a list of tools
// (areas of windows with a text in the tooltip markup), the pointer watched
// through the events of the owner's windows, and after a delay a balloon with
// an optional icon and the laid-out text. Tools of windows that are gone are
// never shown.
//
//   CPPTooltip tip;
//   tip.Create(dialog, true);
//   tip.AddTool(button, "<b>Play</b><br>the selected file", nullptr, 200004);
#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "skinning/tooltip_geometry.h"
#include "skinning/tooltip_markup.h"

namespace nw {

struct TooltipTool {
    QPointer<QWidget> window;
    bool hasWindow = false;  // false: the rectangle is in screen coordinates
    uint32_t id = 0;
    QRect rect;  // empty: the whole window
    QImage icon;
    std::string text;
    int ownMask = 0;  // kOwnStyles, kOwnColours, kOwnDirection, kOwnBehaviour
    int styles = 0, direction = 0, behaviour = 0;
    ColourRef beginColour = 0, midColour = 0, endColour = 0;
    bool active = true;
};

class CPPTooltip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOwnStyles = 0x1, kOwnColours = 0x4, kOwnDirection = 0x8, kOwnBehaviour = 0x10;
    static constexpr int kDelayAutoPop = 2, kDelayInitial = 3;
    static constexpr int kNone = -1, kHelpTip = -2;
    // Ids below this are areas (the ruler's); skin controls' tools lie above.
    static constexpr uint32_t kAreaToolLimit = 200000;

    explicit CPPTooltip(QWidget *parent = nullptr);
    ~CPPTooltip() override;

    // Watches the owner's windows; balloon or plain sizes.
    virtual bool Create(QWidget *owner, bool balloon);
    QWidget *owner() const { return owner_; }

    void AddTool(QWidget *window, const std::string &text, const QRect *rect, uint32_t id);
    void UpdateTool(QWidget *window, uint32_t id, const std::string &text, const QRect &rect,
                    const QImage &icon);
    void DeactivateAreaTools();
    // Only the area tools of one window (a ruler redrawing its own).
    void DeactivateAreaTools(const QWidget *window);
    // Every relayed event of the owner's windows comes here.
    void RelayEvent(QEvent *event);
    void ShowHelpTooltip(QPoint clientPoint, const std::string &text, const QImage &icon = QImage());
    void Hide();

    // Settings of one tool (by index) or, with -1, the defaults.
    void SetStyles(int add, int remove, int tool = -1);
    void SetDirection(int direction, int tool = -1);
    void SetBehaviour(int behaviour, int tool = -1);
    void SetGradientColors(ColourRef begin, ColourRef middle, ColourRef end, int tool = -1);
    void SetDelayTime(int kind, int milliseconds);
    void SetColor(int index, ColourRef colour);
    void SetSize(int index, int value);

    // What the state machine holds (for its users' checks).
    const std::vector<TooltipTool> &tools() const { return tools_; }
    int pendingTool() const { return pendingTool_; }
    int shownTool() const { return shownTool_; }
    int defaultStyles() const { return defaultStyles_; }
    int defaultBehaviour() const { return defaultBehaviour_; }
    int defaultDirection() const { return defaultDirection_; }
    int initialDelay() const { return initialDelay_; }
    int autoPopTime() const { return autoPopTime_; }
    const TooltipPalette &palette() const { return palette_; }
    const TooltipSizes &sizes() const { return sizes_; }
    bool showTimerActive() const { return showTimer_.isActive(); }
    bool autoPopTimerActive() const { return autoPopTimer_.isActive(); }
    // The balloon on screen: its direction and the text it shows.
    int currentDirection() const { return currentDirection_; }
    const std::string &currentText() const { return current_.text; }

    // The tool under a screen point, newest first, or -1.
    int FindTool(QPoint screenPoint) const;
    // The two timers' work, run by the timers (and by checks).
    void OnShowTimer();
    void OnAutoPopTimer();

    // Where the pointer is (the platform's cursor unless replaced).
    void SetCursorSource(std::function<QPoint()> source) { cursor_ = std::move(source); }
    // The pictures of icon= and bmp= tags (none unless given).
    void SetPictureSource(std::function<QImage(const MarkupPicture &)> source) {
        pictures_ = std::move(source);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void HideWindow();
    void Pend(int index);
    void ShowAt(QPoint point);
    bool PointerOverTip() const;
    bool Belongs(QObject *object) const;
    void DropDeadTools();
    TooltipTool Effective(const TooltipTool &tool) const;

    std::vector<TooltipTool> tools_;
    QPointer<QWidget> owner_;
    QPoint lastPoint_{-1, -1};
    int pendingTool_ = kNone;
    int shownTool_ = kNone;
    size_t lastFound_ = 0;
    QFont font_;
    TooltipPalette palette_{};
    TooltipSizes sizes_ = kBalloonSizes;
    int defaultStyles_ = 0x27;
    int defaultDirection_ = kBelowRight;
    int defaultBehaviour_ = 0;
    int autoPopTime_ = 5000;
    int initialDelay_ = 500;
    QBasicTimer showTimer_, autoPopTimer_;
    TooltipTool current_;  // the tip being shown, with its effective settings
    int currentDirection_ = kBelowRight;
    QSize textSize_;
    QPoint tipPoint_;  // the point in the window's coordinates
    TooltipShape shape_;
    std::function<QPoint()> cursor_;
    std::function<QImage(const MarkupPicture &)> pictures_;
};

}  // namespace nw
