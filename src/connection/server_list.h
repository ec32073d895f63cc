// The DVR servers the client knows: one CServerEntry per server (its name,
// how to reach it, its login and the view values a new display starts
// with), kept in list order in the CServerList, which reads them from
// servers.dat and writes them back. The list also connects panes to its
// entries: it arranges the scales of the pane's group of four and starts the
// pane's session, or has the logon prompt ask for a user name and PIN first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nw {

constexpr char kServerFileName[] = "servers.dat";
constexpr char kEmptyPin[] = "__empty";
constexpr char kServerFileError[] = "Error reading server file";
constexpr char kServerFileErrorCaption[] = "ERROR";
constexpr int kServerNameLimit = 20;  // names made from the user interface
constexpr int kDefaultServerPort = 5005;
constexpr int kListPanes = 16;

struct CServerEntry {
    std::string name;
    std::string address;  // dotted IPv4 or a host name
    std::string pin;      // kEmptyPin: none stored
    std::string userName;
    std::string fileName;
    std::string phoneNumber;  // the dial-up number
    std::string lookupName;   // the name the name servers know the DVR by
    double zoom = 114.0, pan = 90.0, tilt = 0.0, rotation = 0.0, boxSize = 75.0;
    uint8_t fileFlag = 0;  // the entry plays a file
    int32_t multiView = 0;
    uint8_t fisheyeFlag = 0;
    uint8_t keepDisplay = 0;
    uint8_t dialUp = 0;
    uint8_t useLookup = 0;
    int32_t extra = 0;
    int32_t port = kDefaultServerPort;  // a dial-up entry keeps its ringback seconds here
    int32_t showingDisplay = -1;        // the pane that first connected to the entry
    std::vector<int32_t> firstList, secondList;

    // Whether a user name and a PIN are stored, so a connection needs no logon.
    bool hasLogin() const { return !userName.empty() && !pin.empty() && pin != kEmptyPin; }
    // The address line of servers.dat: the lookup name, the phone number or the address.
    const std::string &addressLine() const;
};

using ServerEntryPtr = std::shared_ptr<CServerEntry>;

// servers.dat as bytes. keyFor gives each PIN's key (0..32767).
std::vector<uint8_t> SerializeServerFile(const std::vector<ServerEntryPtr> &entries,
                                         const std::function<int32_t()> &keyFor);
struct ServerFileRead {
    std::vector<ServerEntryPtr> entries;
    // A record was cut short or carried an impossible PIN count; reading
    // stopped there and the record was dropped.
    bool damaged = false;
};
ServerFileRead ParseServerFile(const std::vector<uint8_t> &bytes);

// The text the server menus show for a name: names longer than 20
// characters are cut to 19.
std::string ServerMenuName(const std::string &name);

// What the server list needs of the main window and its sixteen panes.
class ServerListHost {
public:
    virtual ~ServerListHost() = default;
    virtual int currentPane() { return 0; }
    virtual bool paneConnected(int /*pane*/) { return false; }
    virtual float paneScale(int /*pane*/) { return 0.5f; }
    virtual void setPaneScale(int /*pane*/, float /*scale*/) {}
    // The pane takes the entry (null: none), saves the pane list and repaints.
    virtual void setPaneServer(int /*pane*/, const ServerEntryPtr & /*entry*/) {}
    // Starts the pane's session thread: with the pane's entry, or without one
    // for local playback from the start time or of the named clip.
    virtual void startSession(int /*pane*/, int32_t /*seconds*/, int32_t /*micros*/,
                              const std::string & /*name*/) {}
    // The logon prompt asks for a user name and PIN before connecting.
    virtual void requestLogon(int /*pane*/, float /*scale*/, const ServerEntryPtr & /*entry*/) {}
    // An entry was read from the file (for the server menus, which show the
    // name cut by ServerMenuName and connect by the whole name).
    virtual void serverAdded(const std::string & /*name*/) {}
    // "Error reading server file".
    virtual void serverFileDamaged() {}
};

// A pane and scale chosen for a new playback.
struct PaneChoice {
    int pane = 0;
    float scale = 1.0f;
    bool operator==(const PaneChoice &) const = default;
};

class CServerList {
public:
    // Reads the file; a file that does not exist gives an empty list.
    explicit CServerList(ServerListHost &host, std::string fileName = kServerFileName);

    const std::vector<ServerEntryPtr> &entries() const { return entries_; }
    std::vector<std::string> names() const;

    void AddServer(const std::string &name, const std::string &address, const std::string &userName,
                   const std::string &pin, bool fisheye, int port, const std::string &phoneNumber,
                   bool dialUp, const std::string &lookupName, bool useLookup);
    void RemoveServer(const std::string &name);
    // The first entry of exactly that name, or null.
    ServerEntryPtr FindServer(const std::string &name) const;
    // Replaces the file with every entry (mode 0600: it holds the PINs);
    // false when it could not be written.
    bool SaveServerFile(const std::string &fileName) const;
    bool SaveServerFile() const { return SaveServerFile(fileName_); }
    void LoadServerFile(const std::string &fileName);

    void ConnectDisplayByName(const std::string &name, int pane, float scale);
    void ConnectWithLogon(const ServerEntryPtr &entry, int pane, float scale);
    void ConnectDisplay(const ServerEntryPtr &entry, int pane, float scale, int32_t startSeconds = 0,
                        int32_t startMicros = 0, const std::string &name = "");
    void PlayLocalRecording(int pane, float scale, int32_t startSeconds, int32_t startMicros);
    void PlaySavedClip(int pane, float scale, const std::string &clipName);
    PaneChoice ChooseDisplay() const;

    // The PIN keys of the writer (random by default).
    void setKeySource(std::function<int32_t()> keyFor) { keyFor_ = std::move(keyFor); }

private:
    ServerListHost &host_;
    std::string fileName_;
    std::vector<ServerEntryPtr> entries_;
    std::function<int32_t()> keyFor_;
};

}  // namespace nw
