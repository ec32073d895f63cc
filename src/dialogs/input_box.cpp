/*
 * Builds the prompt's widgets once and then runs them as a modal box each time Run is called. Run
 * refits the box to its owner, texts, echo mode and length limit, then blocks in exec until the
 * user closes it. Both buttons, Escape and the close box end in done, which keeps the field's text
 * before the dialog finishes, so GetText is meant to be read after Run returns.
 */
#include "dialogs/input_box.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace nw {

CInputBox::CInputBox(QWidget *owner) : QDialog(owner) {
    setModal(true);
    setFixedSize(348, 100);
    prompt_ = new QLabel(this);
    prompt_->setTextFormat(Qt::PlainText);
    // A QRect made of two points includes the second one, hence the - 1: OK runs from 188 to 257,
    // 70 pixels wide.
    prompt_->setGeometry(QRect(QPoint(6, 6), QPoint(340 - 1, 35 - 1)));
    prompt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("1");
    ok_->setGeometry(QRect(QPoint(188, 62), QPoint(258 - 1, 85 - 1)));
    ok_->setDefault(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("2");
    cancel_->setGeometry(QRect(QPoint(265, 62), QPoint(335 - 1, 85 - 1)));
    edit_ = new QLineEdit(this);
    edit_->setObjectName("11");
    edit_->setGeometry(QRect(QPoint(6, 36), QPoint(335 - 1, 57 - 1)));
    connect(ok_, &QPushButton::clicked, this, [this] { done(kInputBoxOk); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(kInputBoxCancel); });
    connect(edit_, &QLineEdit::textChanged, this,
            [this](const QString &text) { ok_->setEnabled(InputBoxOkEnabled(text.toStdString())); });
    // Enter presses the default button, OK, which does nothing while disabled.
}

void CInputBox::done(int result) {
    result_ = edit_->text().toStdString();
    // Escape and the close box come here as a rejection.
    QDialog::done(result == QDialog::Rejected ? kInputBoxCancel : result);
}

int CInputBox::Run(QWidget *owner, const std::string &caption, const std::string &prompt,
                   const std::string &initial, bool password, int maxLength) {
    if (owner == nullptr) owner = QApplication::activeWindow();
    if (owner != nullptr && owner->window() == this) owner = parentWidget();
    // Passing the flags again keeps the box a window; setParent with the parent alone would reset
    // them.
    if (owner != nullptr && owner != parentWidget()) setParent(owner, windowFlags());
    setWindowTitle(QString::fromStdString(caption));
    prompt_->setText(QString::fromStdString(prompt));
    edit_->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    edit_->setMaxLength(maxLength);
    edit_->setText(QString::fromStdString(initial));
    // setText emits textChanged only on a real change, so an empty initial text in a new box would
    // leave OK enabled.
    ok_->setEnabled(InputBoxOkEnabled(initial));
    if (owner != nullptr) {
        move(owner->geometry().center() - rect().center());
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    edit_->setFocus();
    const int result = exec();
    if (owner != nullptr) owner->activateWindow();
    return result == kInputBoxOk ? kInputBoxOk : kInputBoxCancel;
}

}  // namespace nw
