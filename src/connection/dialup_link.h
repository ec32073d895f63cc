// The dial-up line as the display set-up uses it: the program's one
// CDialupManager, made by the first set-up that dials (under the data lock),
// and which panes hold the line, so that each pane lets go of it once when
// its session ends or its dial is given up.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "connection/dialup_manager.h"
#include "connection/display_lifecycle.h"

namespace nw {

class DialupLink : public DialUpService {
public:
    using MakeManager = std::function<std::unique_ptr<CDialupManager>()>;
    explicit DialupLink(MakeManager make);

    void setRingback(bool on, int seconds) override;
    bool dial(const std::string &number, const DialUpSettings &account, SessionPane &pane) override;
    void hangUp(SessionPane &pane) override { release(pane); }
    // The pane's session ended: it lets go of the line when it held it.
    void release(SessionPane &pane);
    // The pane is closed while it dials or waits for the line.
    void cancel(SessionPane &pane);
    // The program closes: the line is hung up whatever holds it.
    void HangUpAtClose();

    // The manager (null until a pane dialled).
    CDialupManager *manager();

private:
    CDialupManager &managerLocked();

    MakeManager make_;
    std::mutex lock_;
    std::unique_ptr<CDialupManager> manager_;
    std::set<SessionPane *> holders_;
    std::set<SessionPane *> dialling_;
};

}  // namespace nw
