// The text entry of the skinned windows: drawn over a background cut from the
// skin, with its own caret, selection, clipboard keys and character filters,
// in one segment (text, passwords) or four (IP addresses, dots between).
// Every typed character and backspace is reported to the dialog as a change;
// Enter and Tab are reported with their key.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>
#include <string>

#include "skinning/colour_ref.h"
#include "skinning/edit_model.h"
#include "skinning/skin_control.h"
#include "skinning/skin_kinds.h"

namespace nw {

class CSkinEdit : public QWidget, public SkinControl {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Edit;

    static constexpr int kEnterKey = 13;
    static constexpr int kTabKey = 9;

    // A visible child of parent at rect, taking the pending control shape.
    CSkinEdit(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id);

    QWidget &widget() override { return *this; }

    // Four segments of three digits. Before SetLeftMargin.
    void SetIPMode();
    // Lays the segments out from the left margin and puts the caret at 0.
    void SetLeftMargin(int leftMargin);
    // Shown as "*"; takes any character.
    void SetPassword(bool password);
    void SetFilter(bool digitsOnly, bool phoneChars);
    // The enabled font and colour; the disabled look is the same font in grey.
    void SetFont(const QFont &font, ColourRef colour);
    void SetImages(const QRect &skinRect, const QImage &enabledSource, const QImage &disabledSource);

    void SetText(const std::string &text);
    std::string GetText() const;
    void SetIPAddress(int a, int b, int c, int d);
    std::string GetIPAddress() const;
    void Enable(bool enable);

    // When set, neither text nor caret is drawn.
    void SetTextHidden(bool hidden);

    const EditModel &model() const { return model_; }
    QColor enabledColour() const { return enabledColour_; }
    QColor disabledColour() const { return disabledColour_; }
    QColor SelectionColour() const;
    int caretTop() const { return caretTop_; }
    int caretHeight() const { return caretHeight_; }
    bool caretShown() const { return caretOn_ && hasFocus(); }

    static QColor DisabledGrey(ColourRef colour);
    static QColor SelectionColourFor(const QColor &text);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void Relayout();
    void Report(const EditOutcome &outcome);
    void ShowCaretNow();

    CSkinDialog *dialog_;
    EditModel model_;
    int leftMargin_ = 0;
    QFont enabledFont_;
    QColor enabledColour_ = Qt::black;
    QColor disabledColour_ = QColor(191, 191, 191);
    QImage enabledImage_, disabledImage_;
    int caretTop_ = 0;
    int caretHeight_ = 0;
    bool textHidden_ = false;
    bool caretOn_ = true;
    QBasicTimer blink_;
};

}  // namespace nw
