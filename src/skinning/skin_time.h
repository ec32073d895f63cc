// The date and time pickers of the skinned windows: the toolkit's own picker
// placed and shaped by the skin, telling its dialog by name when its calendar
// drops down and when the user changes its date or time.
#pragma once

#include <QDateTimeEdit>
#include <QImage>

#include "connection/time_values.h"
#include "skinning/skin_control.h"
#include "skinning/skin_kinds.h"

namespace nw {

class CSkinTimeControl : public QDateTimeEdit, public SkinControl {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Time;

    // A date picker with a drop-down calendar, or a time picker with up-down
    // arrows; a visible child of parent at rect, taking the pending shape.
    CSkinTimeControl(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id, bool datePicker);

    QWidget &widget() override { return *this; }

    // Keeps the four looks (the picker draws itself); its field takes the
    // normal look's colour.
    void SetImages(const QRect &skinRect, const QImage &normal, const QImage &over, const QImage &down,
                   const QImage &disabled);

    // Set by the program: no notification.
    void SetTime(const CalendarTime &time);
    CalendarTime GetTime() const;

    bool datePicker() const { return datePicker_; }
    QImage normalLook, overLook, downLook, disabledLook;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void UserChanged();

    CSkinDialog *dialog_;
    bool datePicker_;
};

}  // namespace nw
