// The steps of a display's set-up that reach its DVR before the session
// does: the dial-up link and the lookup of the DVR's address by name.
#include <chrono>
#include <cstdio>
#include <thread>

#include "connection/display_lifecycle.h"
#include "connection/timed_mutex.h"

namespace nw {
namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool DisplayLifecycle::dialUp(DisplaySetup &s) {
    SessionPane &p = *s.pane;
    p.clearCancel();
    if (!config_.dialUp) {
        p.ShowConnecting(false);
        p.clearConnectionFlags();
        return false;
    }
    {
        TimedLock data(config_.dataMutex);
        // A dial-up entry keeps its ringback time in the port field.
        config_.dialUp->setRingback(s.port > 0, s.port);
    }
    if (!config_.dialUp->dial(s.dialNumber, config_.dialUpSettings, p)) {
        p.ShowConnecting(false);
        p.clearConnectionFlags();
        return false;
    }
    if (p.cancelRequested()) {
        config_.dialUp->hangUp(p);
        return false;
    }
    return true;
}

bool DisplayLifecycle::lookUpName(DisplaySetup &s) {
    NameLookupService *service = config_.lookup;
    if (!service || !service->firstConfigured()) return true;
    std::string firstServer = service->firstServer();
    const std::string secondServer = service->secondServer();
    std::string name = s.lookupName;
    // "a.b.c.d:name" asks that lookup server instead of the first one.
    int a, b, c, e, consumed = 0;
    if (std::sscanf(name.c_str(), "%d.%d.%d.%d:%n", &a, &b, &c, &e, &consumed) == 4 && consumed > 0) {
        firstServer = name.substr(0, static_cast<size_t>(consumed) - 1);
        name = name.substr(static_cast<size_t>(consumed));
    }

    auto first = std::make_shared<LookupSlot>();
    auto second = std::make_shared<LookupSlot>();
    const bool twoLookups = !secondServer.empty() && secondServer != "0.0.0.0";
    service->StartLookupThread(first, firstServer, name);
    if (twoLookups) service->StartLookupThread(second, secondServer, name);

    const auto start = std::chrono::steady_clock::now();
    auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    };
    auto pending = [](const std::shared_ptr<LookupSlot> &slot) {
        return slot->result.load(std::memory_order_acquire) == LookupSlot::kPending;
    };
    // Waits in poll steps while the condition holds, for at most the time
    // given and never beyond the bound of the whole lookup.
    auto waitWhile = [&](auto condition, int64_t maxMs) {
        const int64_t until = elapsedMs() + maxMs;
        while (condition() && elapsedMs() < until && elapsedMs() < config_.lookupLimitMs)
            sleepMs(config_.lookupPollMs);
    };
    waitWhile([&] { return pending(first) && (!twoLookups || pending(second)); }, config_.lookupLimitMs);
    if (twoLookups) {
        if (!pending(first) && first->result.load() <= 0 && pending(second))
            waitWhile([&] { return pending(second); }, config_.lookupSecondGraceMs);
        if (!pending(second) && (pending(first) || first->result.load() <= 0)) {
            if (pending(first)) waitWhile([&] { return pending(first); }, config_.lookupFirstGraceMs);
            if (pending(first) || first->result.load() <= 0) first = second;
        }
    }

    // A lookup still pending at the bound counts as a lookup server not reached.
    const int result = pending(first) ? -1 : first->result.load(std::memory_order_acquire);
    if (result > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", first->address[0], first->address[1],
                      first->address[2], first->address[3]);
        s.address = text;
        s.port = first->firstPort;
        if (s.entry) {
            s.entry->address = s.address;
            s.entry->port = s.port;
        }
        return true;
    }
    std::string message;
    if (result == 0)
        message = "Remote Access Server \"" + name + "\" lookup failed <" + first->errorText + ">";
    else
        message = "Failed to connect to Remote Access Server <" + firstServer + ">";
    config_.context.ui().messageBox(message, kErrorCaption);
    s.pane->ShowConnecting(false);
    s.pane->clearConnectionFlags();
    return false;
}

}  // namespace nw
