// The month calendar of the skinned windows: a 6 x 7 grid of day cells over
// a background cut from the skin, marking today, the selected day and the
// days its owner marks, with the month's name and year in a linked text.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "connection/time_values.h"
#include "skinning/calendar_month.h"
#include "skinning/colour_ref.h"
#include "skinning/skin_control.h"
#include "skinning/skin_kinds.h"

namespace nw {

class CSkinCalendarControl;
class CSkinTextButton;

// The time navigator that owns a calendar: it marks the days after every
// rebuild and follows the selected day.
class CalendarNavigator {
public:
    virtual ~CalendarNavigator() = default;
    virtual void MarkCalendarDays(CSkinCalendarControl &calendar) = 0;
    virtual void JumpToSelectedDay(CSkinCalendarControl &calendar) = 0;
};

// A window that only wants to hear of a picked day (the POS search).
class CalendarDayListener {
public:
    virtual ~CalendarDayListener() = default;
    virtual void OnCalendarDaySelected(CSkinCalendarControl &calendar) = 0;
};

struct CalendarStyle {
    int fontSizeTenths = 70;  // tenths of a point
    std::string fontFace = "Arial";
    ColourRef fullMarkColour = MakeColourRef(255, 0, 0);
    ColourRef innerMarkColour = MakeColourRef(0, 255, 0);
    ColourRef disabledTextColour = MakeColourRef(150, 150, 150);
    ColourRef textColour = MakeColourRef(0, 0, 0);
    ColourRef selectedColour = MakeColourRef(200, 200, 200);
    ColourRef todayColour = MakeColourRef(200, 200, 200);
    int insetLeft = 0, insetTop = 0, rightEdge = 0, bottomEdge = 0;
};

class CSkinCalendarControl : public QWidget, public SkinControl {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Calendar;

    // The grid origin is given in the rectangle's coordinates (skinRect's);
    // the date starts as today. title may be null.
    CSkinCalendarControl(CSkinDialog *dialog, QWidget *parent, const QRect &windowRect, const QRect &skinRect,
                         int id, int gridX, int gridY, int cellWidth, int cellHeight, CSkinTextButton *title,
                         CalendarNavigator *navigator = nullptr);

    QWidget &widget() override { return *this; }

    void SetStyle(const CalendarStyle &style);
    void SetImage(const QRect &skinRect, const QImage &source);

    void SetNavigator(CalendarNavigator *navigator) { navigator_ = navigator; }
    void SetDayListener(CalendarDayListener *listener) { dayListener_ = listener; }
    // Called on every click in the grid and month step by the user (the main
    // window restarts its idle timer).
    std::function<void()> onUserActivity;
    // The local date now; the program's clock by default.
    std::function<CalendarTime()> clock;

    void SetDate(const CalendarTime &date);
    void SetTimeval(int seconds, int microseconds);
    const CalendarTime &GetDate() const { return date_; }
    Timeval GetTimeval() const { return tv_; }

    void NextMonth();
    void PreviousMonth();
    // The user's month buttons: restart the idle timer, then step.
    void OnNextMonth();
    void OnPreviousMonth();

    // Owners set the marks of the cells after every rebuild.
    std::array<CalendarCell, kCalendarCells> &cells() { return month_.cells; }
    const std::array<CalendarCell, kCalendarCells> &cells() const { return month_.cells; }
    int selectedCell() const { return month_.selectedCell; }
    const std::string &title() const { return title_; }
    const CalendarStyle &style() const { return style_; }
    QPoint gridOrigin() const { return QPoint(gridX_, gridY_); }
    // A day cell's rectangle (column c, row r) in the calendar's coordinates.
    QRect CellRect(int cell) const;

    static CalendarTime LocalNow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void BuildMonthPage();
    void StoreDay(int day);
    void UpdateTitle();
    void Step(int delta);

    CSkinDialog *dialog_;
    CalendarNavigator *navigator_;
    CalendarDayListener *dayListener_ = nullptr;
    CSkinTextButton *titleText_;
    CalendarTime date_;
    Timeval tv_;
    CalendarMonth month_;
    std::string title_;
    QImage background_;
    int gridX_, gridY_, cellWidth_, cellHeight_;
    CalendarStyle style_;
};

}  // namespace nw
