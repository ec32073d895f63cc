/*
 * Shares one logon prompt among the panes that ask for a login. A request either opens the prompt
 * or takes a waiting slot; accepting turns the current request and the waiting ones for the same
 * entry into connections, then feeds the rest back through RequestLogon. The stored entries are
 * not changed, because the typed login goes into copies.
 */
#include "connection/logon_queue.h"

namespace nw {
namespace {

ServerEntryPtr LoggedOnCopy(const CServerEntry &entry, const std::string &userName, const std::string &pin) {
    auto copy = std::make_shared<CServerEntry>(entry);
    copy->userName = userName;
    copy->pin = pin;
    return copy;
}

}  // namespace

void LogonQueue::RequestLogon(int pane, float scale, const ServerEntryPtr &entry) {
    if (!entry) return;
    if (showing_) {
        // Slots are freed by Accept and Cancel, which leave them all empty, so the first free slot
        // is the end of the queue and slot order is arrival order.
        for (Slot &slot : waiting_) {
            if (!slot.pending) {
                slot.pending = true;
                slot.request = {pane, scale, entry};
                return;
            }
        }
        return;  // every slot taken: the request is dropped
    }
    current_ = {pane, scale, entry};
    hasCurrent_ = true;
    prompt_.title = "Logon to " + entry->name;
    prompt_.userName = entry->userName;
    // An entry holding kEmptyPin shows a blank field instead of that marker.
    prompt_.pin = entry->pin == kEmptyPin ? std::string() : entry->pin;
    showing_ = true;
}

std::vector<LogonQueue::Connection> LogonQueue::Accept(const std::string &userName, const std::string &pin) {
    const std::string user = userName.substr(0, kLogonFieldLimit);
    const std::string typedPin = pin.substr(0, kLogonFieldLimit);
    std::vector<Connection> connections;
    if (hasCurrent_) {
        connections.push_back({LoggedOnCopy(*current_.entry, user, typedPin), current_.pane, current_.scale});
        for (Slot &slot : waiting_) {
            // Compares pointers, not contents: two separate entry objects with equal fields are
            // asked one after the other.
            if (slot.pending && slot.request.entry == current_.entry) {
                slot.pending = false;
                connections.push_back({LoggedOnCopy(*slot.request.entry, user, typedPin), slot.request.pane,
                                       slot.request.scale});
            }
        }
    }
    // The prompt closes before the other entries are asked again, so the
    // first of them opens it anew and the rest wait behind it.
    showing_ = false;
    hasCurrent_ = false;
    current_ = {};
    // Collected before any is asked again, because RequestLogon writes into waiting_ and would
    // disturb the loop over it.
    std::vector<Request> again;
    for (Slot &slot : waiting_) {
        if (slot.pending) {
            again.push_back(slot.request);
            slot = {};
        }
    }
    for (const Request &r : again) RequestLogon(r.pane, r.scale, r.entry);
    return connections;
}

void LogonQueue::Cancel() {
    showing_ = false;
    hasCurrent_ = false;
    current_ = {};
    waiting_.fill({});
}

int LogonQueue::waitingCount() const {
    int n = 0;
    for (const Slot &slot : waiting_) n += slot.pending ? 1 : 0;
    return n;
}

}  // namespace nw
