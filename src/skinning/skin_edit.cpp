/*
 * Runs one skinned text field by passing input to an EditModel and painting from what the model
 * holds. Editing and caret keys yield an EditOutcome that Report turns into a repaint and calls to
 * the dialog; mouse actions change the model directly and report no text change. Setters that
 * affect segment geometry go through Relayout, since painting uses the pixel positions stored in
 * the segments. The blink timer is started on focus and stopped when focus leaves.
 */
#include "skinning/skin_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

#include "skinning/picture.h"
#include "skinning/skin_dialog.h"

namespace nw {

CSkinEdit::CSkinEdit(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id)
    : QWidget(parent), dialog_(dialog), enabledFont_(QApplication::font()) {
    controlId = id;
    // Qt no longer clears the widget before painting, so paintEvent has to lay down a background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(rect);
    // The caret is as tall as the window's own font.
    caretHeight_ = QFontMetrics(font()).height();
    // Worked out once, from the size and font at construction; SetFont leaves it alone. Height 24
    // and caret height 16 give 4.
    caretTop_ = (height() - caretHeight_) / 2;
    // The function reads enabledFont_ at each call, so after SetFont the next layout measures with
    // the new font.
    model_.SetMeasure([this](const QString &s) { return QFontMetrics(enabledFont_).horizontalAdvance(s); });
    Relayout();
    TakePendingShapeFor(*this);
    show();
}

// The mean of the channels is moved halfway to white, so the result is never below 127: pure red
// has mean 85 and becomes (85 + 255) / 2 = 170.
QColor CSkinEdit::DisabledGrey(ColourRef c) {
    int g = ((RedOf(c) + GreenOf(c) + BlueOf(c)) / 3 + 255) / 2;
    return QColor(g, g, g);
}

// Each channel goes to the extreme farther from it, so it differs from the text by at least 128:
// (200, 100, 0) gives (0, 255, 255).
QColor CSkinEdit::SelectionColourFor(const QColor &t) {
    auto channel = [](int v) { return v < 128 ? 255 : 0; };
    return QColor(channel(t.red()), channel(t.green()), channel(t.blue()));
}

QColor CSkinEdit::SelectionColour() const { return SelectionColourFor(enabledColour_); }

void CSkinEdit::Relayout() {
    model_.Layout(width(), height(), leftMargin_);
    update();
}

void CSkinEdit::SetIPMode() {
    model_.SetIPMode();
    Relayout();
}

void CSkinEdit::SetLeftMargin(int leftMargin) {
    leftMargin_ = leftMargin;
    Relayout();
}

void CSkinEdit::SetPassword(bool password) {
    model_.password = password;
    // A password may hold any character.
    if (password) model_.restrictedChars = false;
    Relayout();
}

void CSkinEdit::SetFilter(bool digitsOnly, bool phoneChars) {
    // An IP field keeps to digits even if the caller passes false. The mode is read at this
    // moment, so SetIPMode has to come first.
    model_.digitsOnly = digitsOnly || model_.ipMode;
    model_.phoneChars = phoneChars;
}

void CSkinEdit::SetFont(const QFont &font, ColourRef colour) {
    enabledFont_ = font;
    enabledColour_ = QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
    disabledColour_ = DisabledGrey(colour);
    Relayout();
}

void CSkinEdit::SetImages(const QRect &r, const QImage &enabledSource, const QImage &disabledSource) {
    // QRect::right() is left + width - 1, so the edges are summed by hand: left 10 and width 5
    // give 15, not 14.
    int right = r.left() + r.width(), bottom = r.top() + r.height();
    CutBitmap(enabledImage_, enabledSource, r.left(), r.top(), right, bottom);
    CutBitmap(disabledImage_, disabledSource, r.left(), r.top(), right, bottom);
    update();
}

// The string is taken as UTF-8. Report is not called, so text set from code raises no
// OnEditChanged here.
void CSkinEdit::SetText(const std::string &text) {
    model_.SetText(QString::fromStdString(text));
    update();
}

std::string CSkinEdit::GetText() const { return model_.GetText().toStdString(); }

void CSkinEdit::SetIPAddress(int a, int b, int c, int d) {
    model_.SetIPAddress(a, b, c, d);
    update();
}

std::string CSkinEdit::GetIPAddress() const { return model_.GetIPAddress().toStdString(); }

void CSkinEdit::Enable(bool enable) {
    if (enable == isEnabled()) return;
    setEnabled(enable);
    update();
}

void CSkinEdit::SetTextHidden(bool hidden) {
    textHidden_ = hidden;
    update();
}

void CSkinEdit::ShowCaretNow() {
    caretOn_ = true;
    // Restarting keeps the caret visible for a full half cycle after a key or click. A stopped
    // timer stays stopped, as without focus or with blinking off.
    if (blink_.isActive()) {
        int flash = QApplication::cursorFlashTime();
        blink_.start(std::max(1, flash / 2), this);
    }
}

void CSkinEdit::Report(const EditOutcome &outcome) {
    if (outcome.repaint) {
        ShowCaretNow();
        update();
    }
    if (dialog_ == nullptr) return;
    CSkinDialog::EventScope scope(dialog_);
    for (int i = 0; i < outcome.changedCount; ++i) dialog_->OnEditChanged(name);
    if (outcome.notifyKey != 0) dialog_->OnEditNotifyByIndex(index, outcome.notifyKey);
}

bool CSkinEdit::event(QEvent *event) {
    // Tab belongs to the field, not to focus navigation.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // QWidget::event would use these to move focus before keyPressEvent saw them. Shift+Tab
        // arrives as Key_Backtab, hence both.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void CSkinEdit::keyPressEvent(QKeyEvent *event) {
    bool shift = event->modifiers() & Qt::ShiftModifier;
    // Every path in this block returns, so a Ctrl combination never reaches InsertChar as a
    // control character.
    if (event->modifiers() & Qt::ControlModifier) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        switch (event->key()) {
        case Qt::Key_C:
            // A password never leaves the field.
            if (!model_.password && model_.HasSelection()) clipboard->setText(model_.SelectedText());
            return;
        case Qt::Key_X:
            if (model_.password || !model_.HasSelection()) return;
            clipboard->setText(model_.SelectedText());
            {
                EditOutcome out = model_.DeleteSelection();
                // A cut counts as one change however many characters went.
                out.changedCount = 1;
                Report(out);
            }
            return;
        case Qt::Key_V: Report(model_.Paste(clipboard->text())); return;
        default: event->ignore(); return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Backspace: Report(model_.Backspace()); return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: Report(model_.Tab()); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: Report(model_.Enter()); return;
    case Qt::Key_Left: Report(model_.Left(shift)); return;
    case Qt::Key_Right: Report(model_.Right(shift)); return;
    case Qt::Key_Up: Report(model_.ToStart(shift)); return;
    case Qt::Key_Down: Report(model_.ToEnd(shift)); return;
    default: break;
    }
    QString text = event->text();
    // Keys such as F1 carry no text; ignoring them lets the parent widget handle them.
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    // Typed text is always taken by the field, accepted or not.
    for (QChar c : text) Report(model_.InsertChar(c));
}

void CSkinEdit::paintEvent(QPaintEvent *) {
    if (dialog_ != nullptr && dialog_->refreshing()) return;
    QPainter p(this);
    const QImage &image = isEnabled() ? enabledImage_ : disabledImage_;
    if (image.isNull()) {
        p.fillRect(rect(), palette().base());
    } else {
        p.drawImage(QPoint(0, 0), image, rect());
    }
    if (textHidden_) return;
    p.setFont(enabledFont_);
    p.setBackgroundMode(Qt::TransparentMode);
    const QColor &colour = isEnabled() ? enabledColour_ : disabledColour_;
    for (int i = 0; i < model_.segmentCount(); ++i) {
        const EditSegment &s = model_.segment(i);
        if (i == model_.currentSegment() && model_.HasSelection()) {
            int len = static_cast<int>(s.text.size());
            // Caret and anchor may stand in either order: 5 and 2 give lo 2 and hi 5. Clamping
            // keeps both within the text, whose positions need one more entry than it has
            // characters.
            int lo = std::clamp(std::min(model_.caretIndex(), model_.anchor()), 0, len);
            int hi = std::clamp(std::max(model_.caretIndex(), model_.anchor()), 0, len);
            p.fillRect(QRect(s.positions[lo], caretTop_, s.positions[hi] - s.positions[lo], caretHeight_),
                       SelectionColour());
        }
        p.setPen(colour);
        // The text starts at the first boundary, where the caret stands before it.
        QRect textRect(s.positions.front(), s.top,
                       std::max(1, s.positions.back() + EditModel::kGap / 2 - s.positions.front()),
                       s.bottom - s.top);
        // TextDontClip makes the rectangle an anchor only: text wider than it is still drawn
        // whole.
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                   model_.Shown(s.text));
        if (model_.ipMode && i > 0) {
            p.drawText(QRect(s.left, s.top, EditModel::kGap / 2, s.bottom - s.top),
                       Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("."));
        }
    }
    if (caretShown()) p.fillRect(QRect(model_.CaretX(), caretTop_, 1, caretHeight_), Qt::black);
}

void CSkinEdit::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    model_.PressAt(event->position().toPoint().x());
    ShowCaretNow();
    update();
}

void CSkinEdit::mouseMoveEvent(QMouseEvent *event) {
    // In a move event button() is always NoButton, so the held buttons are tested.
    if (!(event->buttons() & Qt::LeftButton)) return;
    model_.DragTo(event->position().toPoint().x());
    update();
}

void CSkinEdit::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    // Qt sends the second click here instead of to mousePressEvent, so the caret is placed again
    // before the segment is selected.
    model_.PressAt(event->position().toPoint().x());
    model_.SelectSegment();
    ShowCaretNow();
    update();
}

void CSkinEdit::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    // Nothing is done for the selection: a drag ends by itself once mouseMoveEvent sees no left
    // button.
    CSkinDialog::ReleaseKnobDrags();
}

void CSkinEdit::focusInEvent(QFocusEvent *) {
    // With a flash time of 0 no timer starts and the caret stays on; with 1000 it toggles every
    // 500 ms.
    caretOn_ = true;
    int flash = QApplication::cursorFlashTime();
    // The flash time is a whole on-and-off cycle.
    if (flash > 0) blink_.start(std::max(1, flash / 2), this);
    update();
}

void CSkinEdit::focusOutEvent(QFocusEvent *) {
    blink_.stop();
    model_.ClearSelection();
    update();
}

void CSkinEdit::timerEvent(QTimerEvent *event) {
    if (event->timerId() != blink_.timerId()) return;
    caretOn_ = !caretOn_;
    update();
}

}  // namespace nw
