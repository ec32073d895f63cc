// The logon prompt's requests without its window: one request is being
// asked, up to sixteen more wait while the prompt is open. OK connects the
// request being asked and every waiting request of the same entry with the
// typed user name and PIN; each pane gets its own copy of the entry, so the
// stored entry keeps its own fields and no two logons share one.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "connection/server_list.h"

namespace nw {

constexpr int kLogonWaitingSlots = 16;
constexpr int kLogonFieldLimit = 99;  // characters kept of a typed field

class LogonQueue {
public:
    struct Request {
        int pane = 0;
        float scale = 1.0f;
        ServerEntryPtr entry;
    };
    // What the prompt shows while it asks.
    struct Prompt {
        std::string title;
        std::string userName;
        std::string pin;
    };
    // A connection to make: the pane's own copy of the entry with the typed login.
    struct Connection {
        ServerEntryPtr entry;
        int pane = 0;
        float scale = 1.0f;
    };

    // Nothing without an entry. While the prompt is open the request waits
    // (dropped when all slots are taken); otherwise the prompt opens for it.
    void RequestLogon(int pane, float scale, const ServerEntryPtr &entry);
    // OK with the typed fields: the connections to make, in order. The
    // prompt then either is closed or has opened again for the next entry.
    std::vector<Connection> Accept(const std::string &userName, const std::string &pin);
    // CANCEL: the prompt closes and every waiting request is dropped.
    void Cancel();

    bool showing() const { return showing_; }
    const Prompt &prompt() const { return prompt_; }
    int waitingCount() const;

private:
    struct Slot {
        bool pending = false;
        Request request;
    };

    bool showing_ = false;
    bool hasCurrent_ = false;
    Request current_;
    Prompt prompt_;
    std::array<Slot, kLogonWaitingSlots> waiting_{};
};

}  // namespace nw
