// The lookup of a DVR's address by name at the program's lookup servers (the
// "Remote Access Server"): a small HTTP/1.0 service on port 80 that answers
// "GET /lookup.php?dnsName=<name>" with a line "a.b.c.d port1 port2" or a
// line holding "Error: <text>". Each lookup runs on a short-lived worker
// that writes only its own slot and then the slot's result; every wait on
// the network has a deadline.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connection/display_lifecycle.h"
#include "connection/name_server_file.h"

namespace nw {

constexpr uint16_t kLookupPort = 80;
constexpr int kLookupRingSize = 100;
constexpr size_t kLookupReplyLimit = 1000000;  // reading stops once this much is kept
constexpr size_t kLookupPieceSize = 1024;
constexpr size_t kLookupErrorTextLimit = 199;

struct HttpTimeouts {
    int connectMs = 5000;  // the connection must be made within this
    int replyMs = 10000;   // the whole reply must have arrived within this
};

// The name as it goes into the request: white space removed, then every
// byte outside the unreserved set (letters, digits, '-', '.', '_', '~')
// written as %XX, so no name can change the request's path or query.
std::string EncodeLookupName(const std::string &name);
// "GET /lookup.php?dnsName=<encoded name> HTTP/1.0\n\n".
std::string LookupRequest(const std::string &name);

struct LookupAnswer {
    int result = -1;  // 1 address found, 0 answered without one, -1 not asked
    uint8_t address[4] = {};
    int firstPort = 0;
    int secondPort = 0;
    std::string errorText;
};

// Reads a whole reply: the status line is skipped; the first later line that
// reads as "a.b.c.d port port" (the low byte of each number, ports 0..65535)
// gives 1; else the first line holding "Error: " gives 0 and the text after
// it; else 0 with "Unexpected response from <server>". An empty reply is -1.
LookupAnswer ParseLookupReply(const std::string &reply, const std::string &server);

// Sends the request to the server's port and reads the reply up to the
// closing of the connection, in pieces of at most 1024 bytes, keeping at most
// about 1,000,000 bytes. The reply's length (>= 1), or -1 when the server
// could not be reached, took the request badly or the deadline passed. A set
// cancel flag ends the wait early (-1).
int HttpGet(const std::string &server, uint16_t port, const std::string &request, std::string &reply,
            const HttpTimeouts &timeouts = {}, const std::atomic<bool> *cancel = nullptr);

// One lookup of the name at the lookup server.
LookupAnswer LookupDnsName(const std::string &server, const std::string &name, uint16_t port = kLookupPort,
                           const HttpTimeouts &timeouts = {}, const std::atomic<bool> *cancel = nullptr);

// The program's lookup servers and lookup workers, as the display set-up
// uses them.
class NameLookup : public NameLookupService {
public:
    struct Options {
        std::string fileName = kNameServerFile;
        std::string defaultSecond = kDefaultSecondLookupServer;
        uint16_t port = kLookupPort;
        HttpTimeouts timeouts;
    };
    // Reads the file of lookup servers.
    explicit NameLookup(Options options);
    NameLookup() : NameLookup(Options{}) {}
    // Ends the waits of running lookups and waits for their workers.
    ~NameLookup() override;
    NameLookup(const NameLookup &) = delete;
    NameLookup &operator=(const NameLookup &) = delete;

    NameServers servers() const;
    void ReadNameServerFile();
    // Writes the file with the two addresses (second empty: none) and reads it back.
    bool WriteNameServerFile(const std::string &first, const std::string &second);

    bool firstConfigured() override;
    std::string firstServer() override;
    std::string secondServer() override;
    void StartLookupThread(std::shared_ptr<LookupSlot> slot, const std::string &server,
                           const std::string &name) override;

    // How many lookups were started (the ring's next index, for checks).
    unsigned lookupsStarted() const { return next_.load(); }

private:
    struct RingSlot {
        std::shared_ptr<LookupSlot> out;
        std::string server;
        std::string name;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void ReapFinished();

    Options options_;
    mutable std::mutex lock_;  // guards the servers, the ring and the workers
    NameServers servers_;
    std::array<RingSlot, kLookupRingSize> ring_;
    std::atomic<unsigned> next_{0};
    std::vector<Worker> workers_;
    std::atomic<bool> stopping_{false};
};

}  // namespace nw
