// A dial-up layer without a modem: each dial walks through the states the
// test gives it, one state per poll, and stays at the last one.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "connection/dialer.h"

namespace nwtest {

// Plays back scripted dial attempts: Dial picks a Script and rewinds to its first state, and
// PollStatus returns the current state and moves on by one. Reaching the connected state sets
// open, which FindConnection reports and HangUp clears. Tests fill the public fields before the
// code under test runs and read the counters and recorded arguments afterwards. The lock lets
// dialling and the counter methods run on different threads.
class FakeDialer : public nw::Dialer {
public:
    struct Script {
        Script(std::vector<int> s = {}, nw::DialError e = {}, int at = -1)
            : states(std::move(s)), error(e), errorAtPoll(at) {}
        std::vector<int> states;
        nw::DialError error;  // recorded at the poll given (-1: never)
        int errorAtPoll = -1;
    };

    std::optional<std::vector<nw::DialDevice>> Devices() override { return devices; }
    bool EntryExists(const std::string &) override { return entryExists; }
    bool WriteEntry(const nw::DialEntry &entry) override {
        std::lock_guard<std::mutex> g(lock);
        ++entriesWritten;
        written = entry;
        return writeSucceeds;
    }
    // Success here, not in WriteEntry, is what makes EntryExists true. The options are recorded
    // even when the call is set to fail.
    bool SetEntryOptions(const std::string &, uint32_t options) override {
        std::lock_guard<std::mutex> g(lock);
        optionsSet = options;
        if (!optionsSucceed) return false;
        entryExists = true;
        return true;
    }
    bool FindConnection(const std::string &) override { return open.load(); }
    bool Dial(const nw::DialParams &params) override {
        std::lock_guard<std::mutex> g(lock);
        dialled.push_back(params);
        // Attempts past the last script repeat it: with two scripts, three dials use scripts 0, 1
        // and 1. The empty check also keeps size() - 1 from wrapping around.
        current = scripts.empty() ? Script({nw::kDialStateDisconnected})
                                  : scripts[std::min(dials, scripts.size() - 1)];
        ++dials;
        poll = 0;
        hungUp = false;
        return true;
    }
    int PollStatus() override {
        std::lock_guard<std::mutex> g(lock);
        // Before the first dial the state list is empty, so this check must come before the size()
        // - 1 below.
        if (hungUp || current.states.empty()) return nw::kDialStateDisconnected;
        // Polls count from 0. With states {a, b} and errorAtPoll 1, the first poll returns a, the
        // second records the error and returns b, and later polls return b and record the error
        // again, even after ClearError.
        if (current.errorAtPoll >= 0 && poll >= static_cast<size_t>(current.errorAtPoll))
            error = current.error;
        const int state = current.states[std::min(poll, current.states.size() - 1)];
        ++poll;
        if (state == nw::kDialStateConnected) open.store(true);
        return state;
    }
    nw::DialError FirstError() override {
        std::lock_guard<std::mutex> g(lock);
        return error;
    }
    void ClearError() override {
        std::lock_guard<std::mutex> g(lock);
        error = {};
    }
    std::string ErrorText(int code) override { return "fake error " + std::to_string(code); }
    bool HangUp(const std::string &) override {
        std::lock_guard<std::mutex> g(lock);
        ++hangUps;
        hungUp = true;
        open.store(false);
        return true;
    }

    size_t dialCount() {
        std::lock_guard<std::mutex> g(lock);
        return dials;
    }
    int hangUpCount() {
        std::lock_guard<std::mutex> g(lock);
        return hangUps;
    }

    std::optional<std::vector<nw::DialDevice>> devices = std::vector<nw::DialDevice>{{"MODEM", "Fake Modem"}};
    bool entryExists = false, writeSucceeds = true, optionsSucceed = true;
    std::vector<Script> scripts;
    std::atomic<bool> open{false};

    std::mutex lock;
    size_t dials = 0;
    int hangUps = 0, entriesWritten = 0;
    uint32_t optionsSet = 0;
    nw::DialEntry written;
    std::vector<nw::DialParams> dialled;
    Script current;
    size_t poll = 0;
    bool hungUp = false;
    nw::DialError error;
};

}  // namespace nwtest
