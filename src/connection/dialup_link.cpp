/*
 * Lets several panes share one CDialupManager and records which of them are dialling and which
 * hold the line. A pane moves from dialling_ to holders_ when its Connect succeeds, and release()
 * gives back only what holders_ records. lock_ guards the manager pointer and both sets.
 */
#include "connection/dialup_link.h"

namespace nw {
namespace {

// The pane's status text, as the manager shows a dial's progress in it.
class PaneStatus : public DialStatusView {
public:
    explicit PaneStatus(SessionPane &pane) : pane_(pane) {}
    std::string statusText() override {
        std::lock_guard<std::mutex> g(lock_);
        return text_;
    }
    void showStatusText(const std::string &text) override {
        {
            std::lock_guard<std::mutex> g(lock_);
            text_ = text;
        }
        pane_.showStatusText(text);
    }

private:
    SessionPane &pane_;
    std::mutex lock_;
    std::string text_;
};

}  // namespace

DialupLink::DialupLink(MakeManager make) : make_(std::move(make)) {}

// The caller must hold lock_; without it two panes could each make a manager.
CDialupManager &DialupLink::managerLocked() {
    if (!manager_) manager_ = make_();
    return *manager_;
}

CDialupManager *DialupLink::manager() {
    std::lock_guard<std::mutex> g(lock_);
    return manager_.get();
}

void DialupLink::setRingback(bool on, int seconds) {
    std::lock_guard<std::mutex> g(lock_);
    managerLocked().SetRingback(on, seconds);
}

bool DialupLink::dial(const std::string &number, const DialUpSettings &account, SessionPane &pane) {
    CDialupManager *m = nullptr;
    {
        std::lock_guard<std::mutex> g(lock_);
        m = &managerLocked();
        dialling_.insert(&pane);
    }
    // Connect can block for minutes, so it runs without lock_; otherwise cancel() could not get in
    // to end the dial.
    PaneStatus status(pane);
    const bool up = m->Connect(number, account.user, account.password, &status) == 1;
    std::lock_guard<std::mutex> g(lock_);
    dialling_.erase(&pane);
    if (up) holders_.insert(&pane);
    return up;
}

void DialupLink::release(SessionPane &pane) {
    CDialupManager *m = nullptr;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Erasing the pane first makes a second release of it do nothing, so one dial gives up one
        // reference.
        if (holders_.erase(&pane) == 0 || !manager_) return;
        m = manager_.get();
    }
    m->Disconnect();
}

void DialupLink::cancel(SessionPane &pane) {
    std::lock_guard<std::mutex> g(lock_);
    if (manager_ && dialling_.count(&pane) != 0) manager_->Cancel();
}

void DialupLink::HangUpAtClose() {
    std::lock_guard<std::mutex> g(lock_);
    holders_.clear();
    if (manager_) manager_->HangUp();
}

}  // namespace nw
