/*
 * Asks for a user name and PIN on behalf of a LogonQueue, which holds the requests and decides
 * what is prompted. Each request, OK and Cancel changes the queue first and then calls Follow(),
 * which makes the window match it. The resulting connections are handed to the connect_ callback.
 */
#include "app/logon_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace nw {

CLogonDlg::CLogonDlg(QWidget *parent, Connect onConnect) : QDialog(parent), connect_(std::move(onConnect)) {
    setWindowTitle(kLogonTitle);
    setModal(false);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Username:", this), 0, 0);
    grid->addWidget(new QLabel("Pin #:", this), 1, 0);
    user_ = new QLineEdit(this);
    user_->setObjectName("1039");
    user_->setMaxLength(kLogonFieldLimit);
    pin_ = new QLineEdit(this);
    pin_->setObjectName("1040");
    pin_->setMaxLength(kLogonFieldLimit);
    pin_->setEchoMode(QLineEdit::Password);
    grid->addWidget(user_, 0, 1);
    grid->addWidget(pin_, 1, 1);
    auto *buttons = new QHBoxLayout;
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("1014");
    ok_->setDefault(true);
    cancel_ = new QPushButton("CANCEL", this);
    cancel_->setObjectName("1015");
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    // The button row sits in the third column and spans both field rows.
    grid->addLayout(buttons, 0, 2, 2, 1);
    QObject::connect(ok_, &QPushButton::clicked, this, &CLogonDlg::OnOK);
    QObject::connect(cancel_, &QPushButton::clicked, this, &CLogonDlg::OnCancel);
    resize(252, 93);
}

void CLogonDlg::RequestLogon(int pane, float scale, const ServerEntryPtr &entry) {
    const bool wasShowing = queue_.showing();
    queue_.RequestLogon(pane, scale, entry);
    // An open prompt is left alone, because Follow() would overwrite what the user has typed so
    // far.
    if (!wasShowing) Follow();
}

void CLogonDlg::OnOK() {
    const std::string user = user_->text().toStdString();
    const std::string pin = pin_->text().toStdString();
    // The typed PIN is not kept in the field once it has been taken.
    pin_->clear();
    const std::vector<LogonQueue::Connection> connections = queue_.Accept(user, pin);
    // The window moves on to the next prompt or hides before the callbacks run, so a callback that
    // requests another logon finds window and queue in step.
    Follow();
    for (const LogonQueue::Connection &c : connections)
        if (connect_) connect_(c);
}

void CLogonDlg::OnCancel() {
    // Escape also arrives here through reject(), so the queue learns of it instead of the window
    // merely hiding.
    queue_.Cancel();
    pin_->clear();
    Follow();
}

void CLogonDlg::Follow() {
    if (!queue_.showing()) {
        setWindowTitle(kLogonTitle);
        hide();
        return;
    }
    const LogonQueue::Prompt &prompt = queue_.prompt();
    setWindowTitle(QString::fromStdString(prompt.title));
    user_->setText(QString::fromStdString(prompt.userName));
    pin_->setText(QString::fromStdString(prompt.pin));
    show();
    raise();
    activateWindow();
    (prompt.userName.empty() ? user_ : pin_)->setFocus();
}

}  // namespace nw
