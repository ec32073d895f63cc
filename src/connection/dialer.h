// The platform's dial-up layer as the dial-up manager uses it: the list of
// dialling devices, the one dial-up entry the program keeps ("Morvane
// Network"), dialling it with a number and an account, the state of the
// dial, and hanging up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nw {

constexpr char kDialEntryName[] = "Morvane Network";
// IP header compression, remote default gateway, software compression, use
// the logon credentials.
constexpr uint32_t kDialOptionIpHeaderCompression = 0x0008;
constexpr uint32_t kDialOptionRemoteDefaultGateway = 0x0010;
constexpr uint32_t kDialOptionSoftwareCompression = 0x0200;
constexpr uint32_t kDialOptionUseLogonCredentials = 0x4000;
constexpr uint32_t kDialEntryOptions = 0x4218;

// The two states that end a dial.
constexpr int kDialStateConnected = 8192;
constexpr int kDialStateDisconnected = 8193;
constexpr int kDialStateConnectingDevice = 2;

struct DialDevice {
    std::string type;  // "modem" for a modem
    std::string name;
};

struct DialEntry {
    std::string name = kDialEntryName;
    std::string phoneNumber;
    std::string deviceType = "modem";
    std::string deviceName;
    uint32_t options = 0;
};

struct DialParams {
    std::string entryName = kDialEntryName;
    std::string phoneNumber;
    std::string userName;
    std::string password;  // never logged
};

struct DialError {
    int code = 0;  // 0: none
    int extended = 0;
};

class Dialer {
public:
    virtual ~Dialer() = default;
    // Every dialling device; none when the devices cannot be listed.
    virtual std::optional<std::vector<DialDevice>> Devices() = 0;
    virtual bool EntryExists(const std::string &name) = 0;
    virtual bool WriteEntry(const DialEntry &entry) = 0;
    // Reads the entry, replaces its options with these and writes it back.
    virtual bool SetEntryOptions(const std::string &name, uint32_t options) = 0;
    // Whether a connection of the entry is open.
    virtual bool FindConnection(const std::string &name) = 0;
    // Starts the dial; its progress is read with PollStatus. A dial that
    // cannot start records its error (FirstError).
    virtual bool Dial(const DialParams &params) = 0;
    // The state number of the dial (the table of DialStateText).
    virtual int PollStatus() = 0;
    // The first error of the dial (code 0: none).
    virtual DialError FirstError() = 0;
    virtual void ClearError() = 0;
    // The layer's own text for an error code.
    virtual std::string ErrorText(int code) = 0;
    // Hangs up the held connection, or else the open connection of the entry.
    virtual bool HangUp(const std::string &entryName) = 0;
};

// The text of a dial state, or null for a state without one.
const char *DialStateText(int state);

}  // namespace nw
