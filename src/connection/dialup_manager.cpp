/*
 * Dials the shared line through the Dialer and counts the panes that use it. Connect decides under
 * the data lock whether to refuse, wait, share or dial, then drops the lock while DialAndWait
 * polls for a final state, an error, the time limit or a cancel. The flags are atomics so that
 * these polls and Cancel need no lock, while textLock_ guards the strings and the view. Each
 * successful Connect needs one Disconnect.
 */
#include "connection/dialup_manager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace nw {
namespace {

constexpr int kMaxRingbackSeconds = 3600;

// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values.
bool SameWord(const std::string &a, const char *b) {
    const std::string other(b);
    if (a.size() != other.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

// Overwrites the characters first, since clear() alone only sets the length to zero.
void Wipe(std::string &s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace

CDialupManager::CDialupManager(Dialer &dialer, CTimedMutex *dataMutex, DialupMessages &messages,
                               DialupTiming timing, std::function<void(int)> sleep)
    : dialer_(dialer), dataMutex_(dataMutex), messages_(messages), timing_(timing), sleep_(std::move(sleep)) {
    if (!sleep_) sleep_ = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // A step of 0 would keep the wait loops from ever advancing.
    timing_.pollMs = std::max(1, timing_.pollMs);
    DetectModem();
    // Left open, the old connection would be found by the next Connect and taken for a finished
    // dial.
    if (dialer_.FindConnection(kDialEntryName)) dialer_.HangUp(kDialEntryName);
}

void CDialupManager::SetStatus(const std::string &text) {
    std::lock_guard<std::mutex> g(textLock_);
    statusText_ = text;
}

std::string CDialupManager::modemName() const {
    std::lock_guard<std::mutex> g(textLock_);
    return modemName_;
}

std::string CDialupManager::statusText() const {
    std::lock_guard<std::mutex> g(textLock_);
    return statusText_;
}

std::string CDialupManager::phoneNumber() const {
    std::lock_guard<std::mutex> g(textLock_);
    return phone_;
}

// A delay of 5000 is stored as 3600; a delay of 0 or less is stored as 0 and turns ring-back off
// even when enabled is true.
void CDialupManager::SetRingback(bool enabled, int delaySeconds) {
    ringbackSeconds_.store(std::clamp(delaySeconds, 0, kMaxRingbackSeconds));
    ringbackEnabled_.store(enabled && delaySeconds > 0);
    ringbackPending_.store(false);
}

// Takes the first device of type modem. On failure modemName_ is left as it was, and while it is
// empty Connect refuses to dial. SetStatus locks textLock_ itself, so it must not be called with
// that lock held.
void CDialupManager::DetectModem() {
    const std::optional<std::vector<DialDevice>> devices = dialer_.Devices();
    if (!devices) {
        SetStatus(kModemCountFailedText);
        return;
    }
    const auto modem = std::find_if(devices->begin(), devices->end(),
                                    [](const DialDevice &d) { return SameWord(d.type, "modem"); });
    if (modem == devices->end()) {
        SetStatus(kNoModemText);
        return;
    }
    if (modem->name.empty()) {
        SetStatus(kModemNameFailedText);
        return;
    }
    std::lock_guard<std::mutex> g(textLock_);
    modemName_ = modem->name;
}

bool CDialupManager::CreatePhonebookEntry(const std::string &phone) {
    // An existing entry is used as it stands; the number and account reach the dialer through
    // DialParams on each dial.
    if (dialer_.EntryExists(kDialEntryName)) return true;
    DialEntry entry;
    entry.phoneNumber = phone;
    entry.deviceName = modemName();
    if (!dialer_.WriteEntry(entry) || !dialer_.SetEntryOptions(kDialEntryName, kDialEntryOptions)) {
        SetStatus(kEntryFailedText);
        return false;
    }
    return true;
}

// With 100 ms steps a wait of 250 sleeps 100, 100 and 50, so a cancel is noticed at most one step
// late.
bool CDialupManager::SleepUnlessCancelled(int ms) {
    for (int slept = 0; slept < ms; slept += timing_.pollMs) {
        if (cancel_.load()) return false;
        Sleep(std::min(timing_.pollMs, ms - slept));
    }
    return !cancel_.load();
}

std::string CDialupManager::GetErrorText(int code, int extended) {
    if (code == 0) return kUnknownDialError;
    // The cut to 256 characters comes before the extended code is added, so the code is not lost
    // behind a long text.
    std::string text = dialer_.ErrorText(code).substr(0, 256);
    if (extended != 0) text += " Extended Error Code: " + std::to_string(extended);
    return text;
}

int CDialupManager::Connect(const std::string &phone, const std::string &user, const std::string &password,
                            DialStatusView *view) {
    std::optional<TimedLock> lock;
    lock.emplace(dataMutex_, kDialLockTag);
    if (modemName().empty()) {
        lock.reset();
        messages_.message(kNoModemMessage);
        return 0;
    }
    if (dialling_.load()) {
        const bool same = phone == phoneNumber();
        lock.reset();
        if (!same) {
            messages_.message(kOtherDialMessage);
            return 0;
        }
        // Waits for the other pane's dial (and at most as long as a dial may take).
        for (int waited = 0; dialling_.load() && waited <= timing_.dialLimitMs; waited += timing_.pollMs)
            Sleep(timing_.pollMs);
        // Here the other dial outlasted the wait. Below, connected_ is read again under the lock,
        // because that dial may have failed meanwhile.
        if (dialling_.load()) return 0;
        lock.emplace(dataMutex_, kDialLockTag);
        if (!connected_.load()) return 0;
    }
    if (connected_.load()) {
        const bool same = phone == phoneNumber();
        // The count is raised under the data lock, so the last holder's Disconnect cannot hang up
        // between the check and the increment.
        if (same) ++references_;
        lock.reset();
        if (same) return 1;
        messages_.message(kOtherLineMessage);
        return 0;
    }

    {
        std::lock_guard<std::mutex> g(textLock_);
        phone_ = phone;
        user_ = user;
        password_ = password;
        view_ = view;
    }
    references_.store(1);
    dialling_.store(true);
    // Marked connected at once, so that further panes wait for this dial or share it.
    connected_.store(true);
    lock.reset();

    bool ok = false;
    if (!CreatePhonebookEntry(phone))
        ok = false;  // the entry could not be made: nothing was dialled
    else if (dialer_.FindConnection(kDialEntryName))
        ok = true;
    else
        ok = DialAndWait() == 1;
    if (ok) {
        dialling_.store(false);
        return 1;
    }

    references_.store(0);
    // connected_ falls before dialling_, so a waiter that sees the dial ended does not take a
    // failed one for an open line.
    connected_.store(false);
    dialling_.store(false);
    // The ring-back hang-up goes through Disconnect, which sets cancel_; left set, it would end
    // the countdown at its first step.
    cancel_.store(false);
    {
        std::lock_guard<std::mutex> g(textLock_);
        Wipe(password_);
        view_ = nullptr;
    }
    if (ringbackPending_.load()) {
        // Both flags are cleared before the second dial, so that one runs as a normal dial and
        // cannot start another ring-back.
        ringbackPending_.store(false);
        ringbackEnabled_.store(false);
        for (int left = ringbackSeconds_.load(); left > 0; --left) {
            if (view != nullptr) view->showStatusText("Ringback in " + std::to_string(left) + " seconds...");
            if (!SleepUnlessCancelled(timing_.secondMs)) return 0;
        }
        if (cancel_.load()) return 0;
        // Disconnect wiped the stored account, so the arguments are used again. The full Connect
        // also copes with a pane that dialled during the countdown.
        return Connect(phone, user, password, view);
    }
    messages_.message(kDialFailedMessage);
    return 0;
}

int CDialupManager::DialAndWait() {
    DialParams params;
    DialStatusView *view = nullptr;
    {
        std::lock_guard<std::mutex> g(textLock_);
        params.phoneNumber = phone_;
        params.userName = user_;
        params.password = password_;
        view = view_;
    }
    dialer_.ClearError();
    // Disconnect leaves cancel_ set after it hangs up; without this reset the new dial would stop
    // at once.
    cancel_.store(false);
    dialer_.Dial(params);
    Wipe(params.password);

    const std::string connectingText = DialStateText(kDialStateConnectingDevice);
    bool final = false, connected = false;
    int elapsed = 0;
    do {
        if (cancel_.load()) {
            // A dial given up is not left running.
            if (!ringbackPending_.load()) dialer_.HangUp(kDialEntryName);
            return 0;
        }
        const int state = dialer_.PollStatus();
        final = state == kDialStateConnected || state == kDialStateDisconnected;
        connected = state == kDialStateConnected;
        if (const char *text = DialStateText(state)) {
            SetStatus(text);
            // Only a changed text is shown, so the pane is not repainted on every poll.
            if (view != nullptr && view->statusText() != text) view->showStatusText(text);
            if (ringbackEnabled_.load() && !ringbackPending_.load() && connectingText == text) {
                // Let the remote line ring, then hang up so that it calls back.
                const bool waited = SleepUnlessCancelled(timing_.ringMs);
                elapsed += timing_.ringMs;
                const int now = dialer_.PollStatus();
                // If the line connected or dropped during the ring, or the wait was cancelled,
                // there is no ring-back and the loop handles the outcome.
                if (waited && now != kDialStateConnected && now != kDialStateDisconnected) {
                    // Other panes are still waiting and not counted, so this drops the count from
                    // 1 to 0 and hangs up. It also sets cancel_, which ends the loop at its next
                    // pass.
                    Disconnect();
                    ringbackPending_.store(true);
                }
            }
        }
        Sleep(timing_.pollMs);
        // Elapsed time is the sum of the sleeps, not a clock reading. At the defaults, without a
        // ring wait, 1800 polls give 180000, which is still allowed; the next gives 180100 and
        // ends the dial.
        elapsed += timing_.pollMs;
        const DialError error = dialer_.FirstError();
        // This runs before the loop tests final, so a dial that ended disconnected still reports
        // its cause. Errors are passed over once the ring-back has hung up.
        if (error.code != 0 && !ringbackPending_.load()) {
            const std::string text = GetErrorText(error.code, error.extended);
            SetStatus(text);
            if (view != nullptr) view->showStatusText(text);
            messages_.message("Error: " + text);
            dialer_.HangUp(kDialEntryName);
            return 0;
        }
        if (!final && elapsed > timing_.dialLimitMs) {
            SetStatus("The dial did not end within " + std::to_string(timing_.dialLimitMs / 1000) +
                      " seconds");
            dialer_.HangUp(kDialEntryName);
            return 0;
        }
    } while (!final);
    return connected ? 1 : 0;
}

// With two panes the first call only lowers the count from 2 to 1; the second hangs up. A call
// when the line is not marked connected does nothing.
void CDialupManager::Disconnect() {
    TimedLock lock(dataMutex_, kDialLockTag);
    if (!connected_.load()) return;
    const int left = std::max(0, references_.load() - 1);
    references_.store(left);
    if (left > 0) return;
    // connected_ is already true during a dial, so this may be ending one that still polls; the
    // flag makes DialAndWait return.
    cancel_.store(true);
    dialer_.HangUp(kDialEntryName);
    connected_.store(false);
    dialling_.store(false);
    std::lock_guard<std::mutex> g(textLock_);
    Wipe(phone_);
    Wipe(user_);
    Wipe(password_);
}

}  // namespace nw
