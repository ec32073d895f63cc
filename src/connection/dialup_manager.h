// The program's one dial-up line. Every pane whose server is reached by
// telephone shares it: the first pane dials, later panes for the same number
// wait for that dial or share the open line, a pane for another number is
// refused, and the line is hung up when the last pane lets go. With a
// ring-back delay the remote line is let ring for 7 seconds, hung up, and
// dialled once more after the delay. The flags and the account are decided
// on under the program's data lock; the waits poll them in short sleeps.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "connection/dialer.h"
#include "connection/timed_mutex.h"

namespace nw {

constexpr int kDialLockTag = 555;
constexpr char kNoModemText[] = "There is no modem installed in your computer!";
constexpr char kModemCountFailedText[] = "Fail to get modem count!";
constexpr char kModemNameFailedText[] = "Fail to get Modem name!";
constexpr char kEntryFailedText[] = "Fail to Set My Network Entry!";
constexpr char kNoModemMessage[] = "Cannot dialup server. No modem detected.";
constexpr char kOtherDialMessage[] = "A dialup into a different phone number is already in progress.";
constexpr char kOtherLineMessage[] =
    "You are already dialed into a different phone number.\nYou must disconnect from that phone line in "
    "order to "
    "connect to this server";
constexpr char kDialFailedMessage[] = "Failed to dialup server\n";
constexpr char kUnknownDialError[] = "Unknown Dialup Error";

// The pane that shows a dial's progress.
class DialStatusView {
public:
    virtual ~DialStatusView() = default;
    virtual std::string statusText() = 0;
    // Sets the pane's status text and repaints the pane.
    virtual void showStatusText(const std::string &text) = 0;
};

// The message boxes of the dial-up line; the window side shows them on the
// GUI thread (they are never raised with the data lock held).
class DialupMessages {
public:
    virtual ~DialupMessages() = default;
    virtual void message(const std::string &text) = 0;
};

struct DialupTiming {
    int pollMs = 100;          // the step of every wait
    int ringMs = 7000;         // how long the remote line rings before a ring-back hang-up
    int secondMs = 1000;       // one second of the ring-back countdown
    int dialLimitMs = 180000;  // a dial that has not ended by then is hung up
};

class CDialupManager {
public:
    // Looks for a modem and hangs up a connection of the entry left open by
    // an earlier run. sleep waits the given milliseconds (a test's own clock).
    CDialupManager(Dialer &dialer, CTimedMutex *dataMutex, DialupMessages &messages, DialupTiming timing = {},
                   std::function<void(int)> sleep = {});

    // The ring-back of the next Connect: enabled when the delay is above 0; not pending.
    void SetRingback(bool enabled, int delaySeconds);
    // 1 connected (or sharing the open line), 0 failed.
    int Connect(const std::string &phone, const std::string &user, const std::string &password,
                DialStatusView *view);
    // One user fewer; the last one hangs the line up.
    void Disconnect();
    // A waiting or dialling Connect gives up.
    void Cancel() { cancel_.store(true); }
    // Hangs up the entry's connection whatever holds it (the program closes).
    bool HangUp() { return dialer_.HangUp(kDialEntryName); }

    void DetectModem();
    bool CreatePhonebookEntry(const std::string &phone);
    int DialAndWait();
    // "Unknown Dialup Error", or the layer's text for the code and the
    // extended code when there is one.
    std::string GetErrorText(int code, int extended);

    std::string modemName() const;
    std::string statusText() const;
    std::string phoneNumber() const;
    int referenceCount() const { return references_.load(); }
    bool connected() const { return connected_.load(); }
    bool dialling() const { return dialling_.load(); }

private:
    void SetStatus(const std::string &text);
    // Sleeps in poll steps; false when cancelled meanwhile.
    bool SleepUnlessCancelled(int ms);
    void Sleep(int ms) { sleep_(ms); }

    Dialer &dialer_;
    CTimedMutex *dataMutex_;
    DialupMessages &messages_;
    DialupTiming timing_;
    std::function<void(int)> sleep_;

    mutable std::mutex textLock_;  // guards the strings below
    std::string password_, modemName_, statusText_, phone_, user_;
    DialStatusView *view_ = nullptr;  // the pane of the running dial

    std::atomic<bool> cancel_{false}, connected_{false}, dialling_{false};
    std::atomic<int> references_{0};
    std::atomic<bool> ringbackEnabled_{false}, ringbackPending_{false};
    std::atomic<int> ringbackSeconds_{0};
};

}  // namespace nw
