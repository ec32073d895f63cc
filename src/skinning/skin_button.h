// Skinned push and toggle buttons: five looks cut from the skin's state
// pictures, a hover look tracked while the pointer is over the button, a
// checked state and an optional shape.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>

#include "skinning/skin_control.h"

namespace nw {

enum class ButtonLook { Normal, Over, Down, Disabled, SecondState };

struct ButtonLookState {
    bool disabled = false;
    bool selected = false;  // pressed with the pointer on the button
    bool secondStateForced = false;
    bool toggle = false;
    bool checked = false;
    bool hover = false;
    bool steady = false;
    bool secondStateFlag = false;
};
ButtonLook ChooseButtonLook(const ButtonLookState &s);

class CSkinButton : public QWidget, public SkinControl {
    Q_OBJECT
public:
    // A visible child of parent at rect (parent coordinates), taking the
    // pending control shape. dialog may be null (no refresh flag, no reports).
    CSkinButton(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id);

    QWidget &widget() override { return *this; }

    void SetChecked(int state);
    bool IsChecked() const { return checked_ != 0; }
    void SetSecondState(bool on);

    ButtonLook CurrentLook() const;
    const QImage &LookImage(ButtonLook look) const;

    bool hover() const { return hover_; }
    bool toggle = false;
    bool steady = false;
    bool clickBlocked = false;
    bool secondStateFlag = false;
    CSkinPanel *linkedPanel = nullptr;
    QRect skinRect;

    QImage normal, over, down, disabled, secondState;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    bool Refreshing() const;
    bool HitTest(const QPoint &p) const;
    // The hover rules: lit when the pointer comes on the button, unlit when it
    // leaves; a button pressed elsewhere and dragged over does not light, and
    // one left while pressed does not light again until released.
    void TrackHover(const QPoint &p, bool leftHeld);
    void ButtonPress();
    void ButtonRelease();
    void ActivateOwner();

    CSkinDialog *dialog_;
    int checked_ = 0;
    bool secondStateForced_ = false;
    bool hover_ = false;
    bool captured_ = false;
    bool pressed_ = false;
    bool pointerInside_ = false;
};

// A BUTTONINFO button of a skinned dialog: reports clicks and double clicks by
// name, toggles, and hides or shows its linked panel.
class CSkinDialogButton : public CSkinButton {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Button;

    using CSkinButton::CSkinButton;

    void SetImages(const QRect &skinRect, const QImage &normalSource, const QImage &overSource,
                   const QImage &downSource, const QImage &disabledSource);
    void SetSecondStateImage(const QRect &skinRect, const QImage &source);
    // Normal, over and down looks side by side in three equal columns.
    bool LoadImageStrip(const std::string &path);
    void SetLinkedPanel(const std::string &panelName);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

}  // namespace nw
