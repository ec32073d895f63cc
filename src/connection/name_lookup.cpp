/*
 * Resolves a name by asking a lookup server over plain HTTP and keeps the pair of configured name
 * servers. LookupDnsName builds the request, fetches the reply with HttpGet and parses it,
 * blocking its caller. StartLookupThread runs the same path on a worker thread, which publishes
 * its answer through a shared slot. One lock guards the server settings, the ring and the worker
 * list; the network work runs outside it. The destructor cancels and joins the workers.
 */
#include "connection/name_lookup.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "connection/socket_helpers.h"

namespace nw {
namespace {

bool IsUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// A decimal number as sscanf's "%d" takes it: leading white space, an
// optional sign, at least one digit. The value saturates instead of
// overflowing; false when there is no number.
bool TakeNumber(std::string_view text, size_t &at, int64_t &value) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    const size_t digits = at;
    int64_t v = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // Stops growing once past 2^40, far above any valid port, so a long digit string cannot
        // overflow. The remaining digits are still consumed.
        if (v < (int64_t{1} << 40)) v = v * 10 + (text[at] - '0');
        ++at;
    }
    if (at == digits) return false;
    value = negative ? -v : v;
    return true;
}

bool TakeChar(std::string_view text, size_t &at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// "%d.%d.%d.%d %d %d" at the start of the line.
bool ReadAddressLine(std::string_view line, LookupAnswer &out) {
    size_t at = 0;
    int64_t n[6];
    for (int i = 0; i < 4; ++i) {
        if (!TakeNumber(line, at, n[i])) return false;
        if (i < 3 && !TakeChar(line, at, '.')) return false;
    }
    if (!TakeNumber(line, at, n[4]) || !TakeNumber(line, at, n[5])) return false;
    for (int i = 4; i < 6; ++i)
        if (n[i] < 0 || n[i] > 65535) return false;
    // Keeps the low 8 bits. The step through uint64_t makes that well defined for negative numbers
    // too.
    for (int i = 0; i < 4; ++i) out.address[i] = static_cast<uint8_t>(static_cast<uint64_t>(n[i]) & 0xFF);
    out.firstPort = static_cast<int>(n[4]);
    out.secondPort = static_cast<int>(n[5]);
    return true;
}

int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

constexpr int kCancelStepMs = 100;

// Waits until the socket is readable; false when the deadline passed, the
// wait was cancelled or failed.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point start, int limitMs,
                  const std::atomic<bool> *cancel) {
    for (;;) {
        if (cancel != nullptr && cancel->load()) return false;
        const int64_t left = limitMs - MsSince(start);
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // Sleeps in steps of at most kCancelStepMs, so a cancel is noticed within about that time
        // even when no data arrives. An interrupted poll goes round again with the remaining time
        // worked out afresh.
        const int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kCancelStepMs)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

}  // namespace

// Drops white space and percent-encodes what is not unreserved: "a b/c" becomes "ab%2Fc". The cast
// to unsigned char keeps bytes above 127 from becoming negative, which the character tests and the
// hex index could not take.
std::string EncodeLookupName(const std::string &name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isspace(c)) continue;
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// The blank line ends the request. With HTTP/1.0 the server closes the connection after its reply,
// which is how HttpGet finds the end.
std::string LookupRequest(const std::string &name) {
    return "GET /lookup.php?dnsName=" + EncodeLookupName(name) + " HTTP/1.0\n\n";
}

// An empty reply returns the default answer. Otherwise result is 1 when an address line was found
// and 0 when not, with the reason in errorText.
LookupAnswer ParseLookupReply(const std::string &reply, const std::string &server) {
    LookupAnswer out;
    if (reply.empty()) return out;
    out.result = 0;
    bool haveError = false;
    std::string_view rest(reply);
    bool statusLine = true;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // The last line may lack a line feed; rest then becomes empty and the loop ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (statusLine) {
            statusLine = false;
            continue;
        }
        // An address line wins even after an error line, so any error text stored earlier is
        // cleared.
        if (ReadAddressLine(line, out)) {
            out.result = 1;
            out.errorText.clear();
            return out;
        }
        const size_t e = line.find("Error: ");
        // The first error line is the one kept. The 7 below is the length of "Error: ".
        if (!haveError && e != std::string_view::npos) {
            std::string_view text = line.substr(e + 7);
            while (!text.empty() && (text.back() == '\r' || text.back() == '\0')) text.remove_suffix(1);
            out.errorText.assign(text.substr(0, kLookupErrorTextLimit));
            haveError = true;
        }
    }
    if (!haveError) out.errorText = ("Unexpected response from " + server).substr(0, kLookupErrorTextLimit);
    return out;
}

int HttpGet(const std::string &server, uint16_t port, const std::string &request, std::string &reply,
            const HttpTimeouts &timeouts, const std::atomic<bool> *cancel) {
    reply.clear();
    in_addr parsed{};
    // Takes a dotted IPv4 address only. A host name is refused here, since resolving names is what
    // this request is for.
    if (::inet_pton(AF_INET, server.c_str(), &parsed) != 1) {
        std::fprintf(stderr, "connect: lookup server address \"%s\" is not an IPv4 address\n",
                     server.c_str());
        return -1;
    }
    const SocketHandle s = ConnectWithTimeout(parsed.s_addr, htons(port), timeouts.connectMs);
    if (s == kNoSocket) {
        std::fprintf(stderr, "%s\n", SocketErrorText("connect").c_str());
        return -1;
    }
    if (SendAll(s, request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size())) {
        std::fprintf(stderr, "HTTP GET error <%s<\n", request.c_str());
        ::close(s);
        return -1;
    }
    // The reply time starts after the request is sent and covers the whole reply, so a server that
    // trickles bytes cannot extend it.
    const auto start = std::chrono::steady_clock::now();
    char piece[kLookupPieceSize];
    bool complete = false;
    while (reply.size() < kLookupReplyLimit) {
        if (!WaitReadable(s, start, timeouts.replyMs, cancel)) break;
        const ssize_t n = ::recv(s, piece, sizeof piece, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero bytes means the server closed in the ordinary way and the reply is whole; a
            // receive error leaves it incomplete.
            complete = n == 0;
            break;
        }
        reply.append(piece, static_cast<size_t>(n));
    }
    ::close(s);
    // A reply cut off at the limit counts as whole. It can exceed the limit by less than one
    // piece, because the size is tested before each receive.
    if (reply.size() >= kLookupReplyLimit) complete = true;
    if (!complete) {
        std::fprintf(stderr, "HTTP GET: no whole reply from %s within %d ms\n", server.c_str(),
                     timeouts.replyMs);
        reply.clear();
        return -1;
    }
    return reply.empty() ? -1 : static_cast<int>(reply.size());
}

LookupAnswer LookupDnsName(const std::string &server, const std::string &name, uint16_t port,
                           const HttpTimeouts &timeouts, const std::atomic<bool> *cancel) {
    std::string reply;
    if (HttpGet(server, port, LookupRequest(name), reply, timeouts, cancel) <= 0) return LookupAnswer{};
    return ParseLookupReply(reply, server);
}

NameLookup::NameLookup(Options options) : options_(std::move(options)) { ReadNameServerFile(); }

// The flag goes up first so that waits for a reply end early. A connect in progress does not see
// it and runs until it finishes or times out. Workers hold a pointer to stopping_, so they must be
// joined before the members go.
NameLookup::~NameLookup() {
    stopping_.store(true);
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> g(lock_);
        workers.swap(workers_);
    }
    for (Worker &w : workers)
        if (w.thread.joinable()) w.thread.join();
}

NameServers NameLookup::servers() const {
    std::lock_guard<std::mutex> g(lock_);
    return servers_;
}

// The ::nw:: prefix is needed: without it the name would find this member instead of the free
// function.
void NameLookup::ReadNameServerFile() {
    std::lock_guard<std::mutex> g(lock_);
    ::nw::ReadNameServerFile(servers_, options_.defaultSecond, options_.fileName);
}

bool NameLookup::WriteNameServerFile(const std::string &first, const std::string &second) {
    std::lock_guard<std::mutex> g(lock_);
    return ::nw::WriteNameServerFile(servers_, first, second, options_.defaultSecond, options_.fileName);
}

bool NameLookup::firstConfigured() {
    std::lock_guard<std::mutex> g(lock_);
    return servers_.firstValid;
}

// Returned whether valid or not; firstConfigured tells which. The two calls lock separately, so
// use servers() when both values must belong together.
std::string NameLookup::firstServer() {
    std::lock_guard<std::mutex> g(lock_);
    return servers_.first;
}

std::string NameLookup::secondServer() {
    std::lock_guard<std::mutex> g(lock_);
    return servers_.secondValid ? servers_.second : std::string("0.0.0.0");
}

// The caller must hold lock_. Workers that have set done are about to return, so the join is
// short.
void NameLookup::ReapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void NameLookup::StartLookupThread(std::shared_ptr<LookupSlot> slot, const std::string &server,
                                   const std::string &name) {
    if (!slot) return;
    // Set before the thread exists; later it could overwrite an answer already stored.
    slot->result.store(LookupSlot::kPending);
    std::lock_guard<std::mutex> g(lock_);
    ReapFinished();
    // Ring entries are reused after kLookupRingSize requests. The thread works on its own captured
    // copies, so reuse does not disturb a running lookup, and its shared pointer keeps the slot
    // alive.
    RingSlot &r = ring_[next_.fetch_add(1) % kLookupRingSize];
    r.out = slot;
    r.server = server;
    r.name = name;
    auto done = std::make_shared<std::atomic<bool>>(false);
    const uint16_t port = options_.port;
    const HttpTimeouts timeouts = options_.timeouts;
    const std::atomic<bool> *cancel = &stopping_;
    workers_.push_back(Worker{std::thread([slot, server, name, port, timeouts, cancel, done] {
                                  const LookupAnswer a = LookupDnsName(server, name, port, timeouts, cancel);
                                  for (int i = 0; i < 4; ++i) slot->address[i] = a.address[i];
                                  slot->firstPort = a.firstPort;
                                  slot->secondPort = a.secondPort;
                                  slot->errorText = a.errorText;
                                  // Stored last with release order: a reader that loads a finished
                                  // result with acquire order also sees the address, ports and
                                  // error text written above.
                                  slot->result.store(a.result, std::memory_order_release);
                                  done->store(true);
                              }),
                              done});
}

}  // namespace nw
