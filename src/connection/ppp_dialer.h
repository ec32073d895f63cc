// The dial-up layer over the PPP daemon (pppd, with chat for the modem):
// the dial-up entry is a pppd options file made from the entry, the dial
// writes the chat script that dials the number and a file with the account
// (readable by its owner alone), and runs pppd on them without a shell. The
// dial's state is read from pppd's log lines; pppd's exit status is the
// dial's error. The modems are the serial modem devices of /dev (or the one
// the settings name).
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>

#include "connection/dialer.h"

namespace nw {

struct PppPaths {
    std::string folder = "dialup";  // where the entry's files are kept
    std::string pppd = "/usr/sbin/pppd";
    std::string chat = "/usr/sbin/chat";
    std::string runFolder = "/var/run";  // where pppd keeps the pid file of a link
    std::string devFolder = "/dev";
    std::string modem;  // a device given by the settings ("" look for one)
    int baud = 115200;
};

// The entry's file base name and pppd link name.
constexpr char kPppLinkName[] = "Morvane_Network";
// Errors of our own besides pppd's exit statuses.
constexpr int kPppErrorBadNumber = 100;
constexpr int kPppErrorNotStarted = 101;

// Whether a modem can dial the number: digits, blanks and + - ( ) . , * # and
// the dial modifiers P T W; nothing that could end a line of the chat script.
bool IsDialableNumber(const std::string &phone);
// The text of the pppd options file of the entry.
std::string PppOptionsText(const DialEntry &entry, const std::string &chatScriptPath, const PppPaths &paths);
// The chat script that dials the number (blanks removed).
std::string ChatScriptText(const std::string &phone);
// The account lines ("user" and "password") in pppd's quoting.
std::string PppAccountText(const std::string &user, const std::string &password);
// The text for pppd's exit status (and our own errors).
std::string PppErrorText(int code);
// The state a pppd log line moves the dial to (-1: none).
int PppStateOfLogLine(const std::string &line);

class PppDialer : public Dialer {
public:
    explicit PppDialer(PppPaths paths = {});
    ~PppDialer() override;
    PppDialer(const PppDialer &) = delete;
    PppDialer &operator=(const PppDialer &) = delete;

    std::optional<std::vector<DialDevice>> Devices() override;
    bool EntryExists(const std::string &name) override;
    bool WriteEntry(const DialEntry &entry) override;
    bool SetEntryOptions(const std::string &name, uint32_t options) override;
    bool FindConnection(const std::string &name) override;
    bool Dial(const DialParams &params) override;
    int PollStatus() override;
    DialError FirstError() override;
    void ClearError() override;
    std::string ErrorText(int code) override { return PppErrorText(code); }
    bool HangUp(const std::string &entryName) override;

    std::string optionsPath() const;
    std::string chatPath() const;
    std::string accountPath() const;

private:
    void ReadLog();
    void Reap(bool wait);
    pid_t PidOfLink() const;

    PppPaths paths_;
    mutable std::mutex lock_;
    DialEntry entry_;  // as last written
    pid_t child_ = -1;
    int logFd_ = -1;
    std::string logLine_;
    int state_ = kDialStateDisconnected;
    DialError error_;
};

}  // namespace nw
