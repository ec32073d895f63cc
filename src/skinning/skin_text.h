// Skinned texts: a caption drawn over a background cut from the skin, with an
// optional marquee that scrolls a caption too long for the control.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "skinning/skin_button.h"

namespace nw {

// A text of a skin file: UTF-8 when it is valid UTF-8, else Latin-1.
QString SkinText(const std::string &bytes);

class CSkinTextButton : public CSkinButton {
    Q_OBJECT
public:
    static constexpr int kMarqueePeriodMs = 150;

    CSkinTextButton(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id);

    void SetText(const std::string &text);
    void SetFont(const QFont &font);
    const QString &text() const { return text_; }

    // One marquee step (the timer's tick).
    void MarqueeTick();

    int scrollPos() const { return scrollPos_; }
    int visibleChars() const { return visibleChars_; }
    int stepsLeft() const { return stepsLeft_; }
    bool timerRunning() const { return timer_.isActive(); }
    const QFont &captionFont() const { return font_; }
    // The caption as painted: without the scrolled-off characters, repeated to
    // fill the control when it is too long.
    QString ShownCaption() const;

    bool marquee = false;
    bool centred = true;
    QColor textColour;
    QImage background;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void Relayout();

    QString text_;
    int scrollPos_ = 0;
    int visibleChars_ = 0;
    int stepsLeft_ = 0;
    QBasicTimer timer_;
    QFont font_;
};

// A TEXTINFO text of a skinned dialog: reports clicks and mouse moves by name;
// it has no hover look.
class CSkinDialogText : public CSkinTextButton {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Text;

    using CSkinTextButton::CSkinTextButton;

    void SetImage(const QRect &skinRect, const QImage &source);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

}  // namespace nw
