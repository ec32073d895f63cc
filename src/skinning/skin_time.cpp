/*
 * Puts Qt's own date and time editor into a skinned dialog and turns its signals and events into
 * dialog notifications carrying the control's name. A value set through SetTime is clamped into
 * range and written with signals blocked, so dateTimeChanged reaches UserChanged for changes made
 * in the editor itself. The calendar's opening is noticed by an event filter installed on the
 * calendar widget. The cut skin pictures are stored, and the normal one also supplies the field's
 * palette.
 */
#include "skinning/skin_time.h"

#include <QCalendarWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "skinning/picture.h"
#include "skinning/skin_dialog.h"

namespace nw {

CSkinTimeControl::CSkinTimeControl(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id,
                                   bool datePicker)
    : QDateTimeEdit(parent), dialog_(dialog), datePicker_(datePicker) {
    controlId = id;
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    if (datePicker) {
        setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        setCalendarPopup(true);
        calendarWidget()->installEventFilter(this);
    } else {
        setDisplayFormat(QStringLiteral("HH:mm:ss"));
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    }
    // The starting value goes in before the connection below is made, so building the control
    // notifies nobody.
    SetTime(CalendarTime{});
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { UserChanged(); });
    setGeometry(rect);
    TakePendingShapeFor(*this);
    show();
}

void CSkinTimeControl::SetImages(const QRect &r, const QImage &normal, const QImage &over, const QImage &down,
                                 const QImage &disabled) {
    // CutBitmap gets edges one past the last pixel: left 10 and width 20 give 30, while
    // QRect::right() would give 29.
    int right = r.left() + r.width(), bottom = r.top() + r.height();
    CutBitmap(normalLook, normal, r.left(), r.top(), right, bottom);
    CutBitmap(overLook, over, r.left(), r.top(), right, bottom);
    CutBitmap(downLook, down, r.left(), r.top(), right, bottom);
    CutBitmap(disabledLook, disabled, r.left(), r.top(), right, bottom);
    if (!normalLook.isNull()) {
        // The field blends with the skin: its look's colour, a text that reads on it.
        QColor field = normalLook.pixelColor(normalLook.width() / 2, normalLook.height() / 2);
        QPalette pal = palette();
        pal.setColor(QPalette::Base, field);
        pal.setColor(QPalette::Text, field.lightness() < 128 ? QColor(235, 238, 242) : QColor(16, 18, 22));
        setPalette(pal);
    }
}

void CSkinTimeControl::SetTime(const CalendarTime &t) {
    // The date starts at day 1 so that daysInMonth() is known before the day is clamped: 31
    // February 2023 becomes the 28th.
    QDate date(std::clamp(t.year, 1601, 9999), std::clamp(t.month, 1, 12), 1);
    date = date.addDays(std::clamp(t.day, 1, date.daysInMonth()) - 1);
    QTime time(std::clamp(t.hour, 0, 23), std::clamp(t.minute, 0, 59), std::clamp(t.second, 0, 59),
               std::clamp(t.milliseconds, 0, 999));
    QSignalBlocker block(this);
    setDateTime(QDateTime(date, time));
}

CalendarTime CSkinTimeControl::GetTime() const {
    QDateTime dt = dateTime();
    CalendarTime t;
    t.year = dt.date().year();
    t.month = dt.date().month();
    t.day = dt.date().day();
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves the
    // others.
    t.dayOfWeek = dt.date().dayOfWeek() % 7;
    t.hour = dt.time().hour();
    t.minute = dt.time().minute();
    t.second = dt.time().second();
    t.milliseconds = dt.time().msec();
    return t;
}

void CSkinTimeControl::UserChanged() {
    if (dialog_ == nullptr) return;
    CSkinDialog::EventScope scope(dialog_);
    dialog_->OnDateTimeChanged(name);
}

bool CSkinTimeControl::eventFilter(QObject *watched, QEvent *event) {
    // The calendar becoming visible is the drop-down; the event still goes on to the base class.
    if (datePicker_ && watched == calendarWidget() && event->type() == QEvent::Show && dialog_ != nullptr) {
        CSkinDialog::EventScope scope(dialog_);
        dialog_->OnDropDown(name);
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void CSkinTimeControl::mouseReleaseEvent(QMouseEvent *event) {
    QDateTimeEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    CSkinDialog::ReleaseKnobDrags();
}

}  // namespace nw
