// The logon prompt: a small modeless window that asks for the user name and
// PIN of a server entry that has none stored. Requests that arrive while it
// is open wait in its queue and are asked in turn; each OK connects the
// panes of the entry asked for, each with its own copy of the entry.
#pragma once

#include <QDialog>
#include <functional>

#include "connection/logon_queue.h"

class QLineEdit;
class QPushButton;

namespace nw {

constexpr char kLogonTitle[] = "Username and Password Required";

class CLogonDlg : public QDialog {
    Q_OBJECT
public:
    using Connect = std::function<void(const LogonQueue::Connection &)>;
    CLogonDlg(QWidget *parent, Connect onConnect);

    void RequestLogon(int pane, float scale, const ServerEntryPtr &entry);
    void OnOK();
    void OnCancel();

    const LogonQueue &queue() const { return queue_; }
    QLineEdit *userField() const { return user_; }
    QLineEdit *pinField() const { return pin_; }

protected:
    void reject() override { OnCancel(); }

private:
    // Shows the queue's state: the prompt for its request, or hidden.
    void Follow();

    Connect connect_;
    LogonQueue queue_;
    QLineEdit *user_ = nullptr;
    QLineEdit *pin_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

}  // namespace nw
