/*
 * Draws a month of day cells over a skin background and moves the selected day by clicks and month
 * steps. A new date is bounded, then BuildMonthPage rebuilds month_, writes year, month and day
 * back to date_, has the navigator mark days and renews the title. A click takes a shorter way: it
 * moves the selection inside the existing month_, so the marks stay. StoreDay keeps date_ and tv_
 * on the same moment in both cases. Painting reads month_ and style_ and changes neither.
 */
#include "skinning/skin_calendar.h"

#include <QFont>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "skinning/memory_dc.h"
#include "skinning/picture.h"
#include "skinning/skin_dialog.h"
#include "skinning/skin_text.h"

namespace nw {

namespace {

// Grid numbers from a skin are held to what a screen can show.
constexpr int kLimit = 100000;
// Callers do their sums in 64 bits and narrow here, so a huge skin number is clamped before it can
// wrap an int.
int Bounded(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kLimit, kLimit)); }

QColor ToColor(ColourRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// Within the calendar's years the day passes through unclamped. Callers follow up with
// BuildMonthPage, which replaces it with the day BuildMonth selected.
CalendarTime SaneTime(CalendarTime t) {
    t.hour = std::clamp(t.hour, 0, 23);
    t.minute = std::clamp(t.minute, 0, 59);
    t.second = std::clamp(t.second, 0, 59);
    t.milliseconds = std::clamp(t.milliseconds, 0, 999);
    t.month = std::clamp(t.month, 1, 12);
    // A date outside the calendar's years becomes its first or last day.
    if (t.year < kCalendarFirstYear) {
        t.year = kCalendarFirstYear;
        t.month = 1;
        t.day = 1;
    } else if (t.year > kCalendarLastYear) {
        t.year = kCalendarLastYear;
        t.month = 12;
        t.day = 31;
    }
    return t;
}

}  // namespace

// The grid origin is turned from skin to widget coordinates: gridX 120 with a skinRect starting at
// 100 gives gridX_ 20. The first page is built before the geometry and style are set, so a
// navigator passed in here is asked to mark days on a calendar that has neither yet. clock is
// still empty then, and LocalNow supplies today.
CSkinCalendarControl::CSkinCalendarControl(CSkinDialog *dialog, QWidget *parent, const QRect &windowRect,
                                           const QRect &skinRect, int id, int gridX, int gridY, int cellWidth,
                                           int cellHeight, CSkinTextButton *title,
                                           CalendarNavigator *navigator)
    : QWidget(parent),
      dialog_(dialog),
      navigator_(navigator),
      titleText_(title),
      gridX_(Bounded(int64_t{gridX} - skinRect.left())),
      gridY_(Bounded(int64_t{gridY} - skinRect.top())),
      cellWidth_(std::clamp(cellWidth, 0, kLimit)),
      cellHeight_(std::clamp(cellHeight, 0, kLimit)) {
    controlId = id;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    date_ = SaneTime(LocalNow());
    BuildMonthPage();
    setGeometry(windowRect);
    TakePendingShapeFor(*this);
    show();
}

CalendarTime CSkinCalendarControl::LocalNow() {
    Timeval now;
    getTimeOfDay(now);
    CalendarTime t;
    TimevalToSystemTime(now, t);
    return t;
}

void CSkinCalendarControl::SetStyle(const CalendarStyle &style) {
    style_ = style;
    style_.fontSizeTenths = std::clamp(style.fontSizeTenths, 1, 10000);
    style_.insetLeft = Bounded(style.insetLeft);
    style_.insetTop = Bounded(style.insetTop);
    style_.rightEdge = Bounded(style.rightEdge);
    style_.bottomEdge = Bounded(style.bottomEdge);
    update();
}

// The cut takes exclusive right and lower edges, hence left + width: left 10 and width 50 give 60,
// where QRect::right() would give 59.
void CSkinCalendarControl::SetImage(const QRect &r, const QImage &source) {
    CutBitmap(background_, source, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    update();
}

// The trip through Timeval and back normalises date_ and leaves tv_ matching it. Changing date_
// without coming through here would let GetDate and GetTimeval disagree.
void CSkinCalendarControl::StoreDay(int day) {
    date_.day = day;
    tv_ = SystemTimeToTimeval(date_);
    CalendarTime normal;
    TimevalToSystemTime(tv_, normal);
    date_ = normal;
}

// month_ is replaced whole, which drops the old marks, so the navigator is called again each time.
// It comes after StoreDay because it may read the date through the calendar it is given.
void CSkinCalendarControl::BuildMonthPage() {
    CalendarTime today = clock ? clock() : LocalNow();
    month_ = BuildMonth(date_.year, date_.month, date_.day, today);
    date_.year = month_.year;
    date_.month = month_.month;
    StoreDay(month_.selectedDay);
    if (navigator_ != nullptr) navigator_->MarkCalendarDays(*this);
    UpdateTitle();
}

void CSkinCalendarControl::UpdateTitle() {
    title_ = CalendarTitle(date_.year, date_.month);
    if (titleText_ != nullptr) titleText_->SetText(title_);
}

void CSkinCalendarControl::SetDate(const CalendarTime &date) {
    date_ = SaneTime(date);
    BuildMonthPage();
    update();
}

void CSkinCalendarControl::SetTimeval(int seconds, int microseconds) {
    Timeval tv{seconds, std::clamp(microseconds, 0, 999999)};
    CalendarTime t;
    TimevalToSystemTime(tv, t);
    date_ = SaneTime(t);
    BuildMonthPage();
    update();
}

// The title is set again after the jump because the navigator gets a calendar it can modify and
// may have moved the date.
void CSkinCalendarControl::Step(int delta) {
    StepMonth(date_.year, date_.month, delta);
    BuildMonthPage();
    if (navigator_ != nullptr) navigator_->JumpToSelectedDay(*this);
    UpdateTitle();
    update();
}

void CSkinCalendarControl::NextMonth() { Step(1); }
void CSkinCalendarControl::PreviousMonth() { Step(-1); }

void CSkinCalendarControl::OnNextMonth() {
    if (onUserActivity) onUserActivity();
    NextMonth();
}

void CSkinCalendarControl::OnPreviousMonth() {
    if (onUserActivity) onUserActivity();
    PreviousMonth();
}

// The right and bottom edges are offsets from the cell's own corner, not margins from its far
// side. With gridX_ 10, cells 20 wide and seven columns, cell 9 is column 2, so x is 50; insetLeft
// 2 and rightEdge 18 then give left 52 and width 16. Edges that cross give an empty rectangle, not
// a negative size.
QRect CSkinCalendarControl::CellRect(int cell) const {
    int64_t x = int64_t{gridX_} + int64_t{cell % kCalendarColumns} * cellWidth_;
    int64_t y = int64_t{gridY_} + int64_t{cell / kCalendarColumns} * cellHeight_;
    int left = Bounded(x + style_.insetLeft), right = Bounded(x + style_.rightEdge);
    int top = Bounded(y + style_.insetTop), bottom = Bounded(y + style_.bottomEdge);
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void CSkinCalendarControl::paintEvent(QPaintEvent *event) {
    if (dialog_ != nullptr && dialog_->refreshing()) return;
    QPainter target(this);
    // Only the exposed part is buffered (a skin may make the window huge).
    CMemoryDC memory(target, event->rect());
    QPainter &p = memory.painter();
    if (!background_.isNull()) p.drawImage(QPoint(0, 0), background_, rect());
    if (!isEnabled()) return;
    // The size is in tenths of a point, hence 720 and not 72: 70 * 96 / 720 is 9 pixels after
    // truncation. Qt needs a positive pixel size, so tiny fonts stop at 1.
    QFont font(QString::fromStdString(style_.fontFace));
    // Points at the screen's 96 dots per inch.
    font.setPixelSize(std::max(1, style_.fontSizeTenths * 96 / 720));
    p.setFont(font);
    p.setBackgroundMode(Qt::TransparentMode);
    for (int i = 0; i < kCalendarCells; ++i) {
        const CalendarCell &cell = month_.cells[i];
        if (cell.day == 0) continue;
        QRect r = CellRect(i);
        QRect inner = r.adjusted(1, 1, -1, -1);
        // Selection hides both marks. Otherwise the inner mark is painted second and one pixel
        // smaller at each side, leaving the full mark visible as a rim.
        if (cell.selected) {
            p.fillRect(r, ToColor(style_.selectedColour));
        } else {
            if (cell.fullMark) p.fillRect(r, ToColor(style_.fullMarkColour));
            if (cell.innerMark) p.fillRect(inner, ToColor(style_.innerMarkColour));
        }
        if (cell.today && inner.width() > 0 && inner.height() > 0) {
            p.setPen(ToColor(style_.todayColour));
            p.setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and lower lines one pixel outside the rectangle
            // given, so it is shrunk to keep the outline within inner.
            p.drawRect(inner.adjusted(0, 0, -1, -1));
        }
        p.setPen(ToColor(style_.textColour));
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QString::number(cell.day));
    }
}

void CSkinCalendarControl::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    QPoint p = event->position().toPoint();
    std::optional<int> hit = CalendarCellAt(p.x(), p.y(), gridX_, gridY_, cellWidth_, cellHeight_);
    if (!hit) return;
    CSkinDialog::EventScope scope(dialog_);
    // A click on a blank cell or on the day already selected still counts as activity, so this
    // precedes the early return below.
    if (onUserActivity) onUserActivity();
    CalendarCell &cell = month_.cells[*hit];
    if (cell.day == 0 || *hit == month_.selectedCell) return;
    // The old cell is cleared before the new one is set, so one cell at most is selected.
    // selectedCell is negative when there is none.
    if (month_.selectedCell >= 0) month_.cells[month_.selectedCell].selected = 0;
    month_.selectedCell = *hit;
    cell.selected = 1;
    month_.selectedDay = cell.day;
    StoreDay(cell.day);
    // The navigator takes precedence: with one set, the day listener is not told of the click.
    if (navigator_ != nullptr) {
        navigator_->JumpToSelectedDay(*this);
    } else if (dayListener_ != nullptr) {
        dayListener_->OnCalendarDaySelected(*this);
    }
    UpdateTitle();
    update();
}

// Qt sends a double click in place of the second press, so without this the second of two quick
// clicks would be lost.
void CSkinCalendarControl::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

void CSkinCalendarControl::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    CSkinDialog::ReleaseKnobDrags();
}

}  // namespace nw
