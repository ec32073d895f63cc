/*
 * Draws a caption over a background picture and scrolls it when it is too long. Relayout is the
 * centre: a new text, font or size restarts the scroll from the first character and works out how
 * many characters count as visible. The timer then advances scrollPos_ until the last characters
 * are reached, and paintEvent draws the text from there.
 */
#include "skinning/skin_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStringDecoder>
#include <QTimerEvent>
#include <climits>

#include "skinning/picture.h"
#include "skinning/skin_dialog.h"

namespace nw {

CSkinTextButton::CSkinTextButton(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id)
    : CSkinButton(dialog, parent, rect, id), font_(QApplication::font()) {
    Relayout();
}

QString SkinText(const std::string &bytes) {
    // Skins written on Windows hold texts in an 8-bit code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result becomes a QString, so the type must be spelled out:
    // with auto, hasError would be asked before anything was decoded. A lone byte 0xE9 is not
    // valid UTF-8 and is read as Latin-1 instead.
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError()) text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text;
}

void CSkinTextButton::SetText(const std::string &text) {
    text_ = SkinText(text);
    setWindowTitle(text_);
    Relayout();
}

void CSkinTextButton::SetFont(const QFont &font) {
    font_ = font;
    Relayout();
}

void CSkinTextButton::Relayout() {
    timer_.stop();
    // Measured with the application's font, not the caption's.
    int w = QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('W'));
    // Half the width of a W stands for one character: 60 pixels with a W of 12 give 10. A caption
    // of 15 then takes 5 steps. Without a usable width every caption counts as fitting.
    visibleChars_ = w > 0 ? (2 * width()) / w : INT_MAX;
    if (marquee && visibleChars_ < text_.size()) {
        stepsLeft_ = static_cast<int>(text_.size()) - visibleChars_;
        timer_.start(kMarqueePeriodMs, this);
    }
    scrollPos_ = 0;
    update();
}

void CSkinTextButton::resizeEvent(QResizeEvent *) { Relayout(); }

void CSkinTextButton::MarqueeTick() {
    ++scrollPos_;
    if (--stepsLeft_ <= 0) timer_.stop();
    update();
}

void CSkinTextButton::timerEvent(QTimerEvent *event) {
    if (event->timerId() == timer_.timerId()) MarqueeTick();
}

QString CSkinTextButton::ShownCaption() const {
    QString shown = text_.mid(scrollPos_);
    if (visibleChars_ < text_.size() && !text_.isEmpty()) {
        while (shown.size() < visibleChars_) shown += text_;
    }
    return shown;
}

void CSkinTextButton::paintEvent(QPaintEvent *) {
    if (Refreshing()) return;
    QPainter painter(this);
    if (!background.isNull()) painter.drawImage(QPoint(0, 0), background, rect());
    int align = Qt::AlignTop | Qt::TextSingleLine;
    // A caption that is too long starts at the left even when centred is set, so that scrolling
    // moves its beginning out of view.
    if (visibleChars_ < text_.size()) {
        align |= Qt::AlignLeft;
    } else {
        align |= centred ? Qt::AlignHCenter : Qt::AlignLeft;
    }
    painter.setFont(font_);
    painter.setPen(textColour);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(rect(), align, ShownCaption());
}

void CSkinDialogText::SetImage(const QRect &rect, const QImage &source) {
    skinRect = rect;
    CutBitmap(background, source, rect.left(), rect.top(), rect.left() + rect.width(),
              rect.top() + rect.height());
    update();
}

void CSkinDialogText::mouseMoveEvent(QMouseEvent *event) {
    CSkinDialog::EventScope scope(dialog_);
    QPoint p = event->position().toPoint();
    if (dialog_ != nullptr) dialog_->OnControlMouseMove(name, p.x(), p.y());
}

void CSkinDialogText::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    CSkinDialog::EventScope scope(dialog_);
    ButtonRelease();
    CSkinDialog::ReleaseKnobDrags();
    if (dialog_ != nullptr) dialog_->OnTextClickedByIndex(index);
}

// Qt sends a double click in place of the second press, so it is handled as one.
void CSkinDialogText::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

// The empty override keeps the button's own leave handling from running.
void CSkinDialogText::leaveEvent(QEvent *) {}

}  // namespace nw
