// Stand-ins used until the socket helpers, the scrambler and the
// diagnostics arrive from their own branches.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "connection/diagnostics.h"
#include "connection/password_words.h"
#include "connection/socket_helpers.h"
#include "connection/time_values.h"

namespace nw {

// Provides the socket, diagnostic, time and password helpers a session relies on, with session
// logs that record nothing. An address from ResolveHost goes to ConnectWithTimeout, and the
// resulting handle serves the send and receive calls until CloseSocketGracefully ends it. The
// receive helpers build on ReceiveExactly, while notes pass through one sink shared by the whole
// process.
uint32_t ResolveHost(const std::string &host) {
    in_addr a{};
    // Only dotted IPv4 text is accepted; a host name gives kResolveFailed. The result is in
    // network byte order.
    if (inet_pton(AF_INET, host.c_str(), &a) == 1) return a.s_addr;
    return kResolveFailed;
}

SocketHandle ConnectWithTimeout(uint32_t address, uint16_t port, int) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    // Stored unchanged, so the caller must pass the port in network byte order.
    sa.sin_port = port;
    if (::connect(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        ::close(s);
        return kNoSocket;
    }
    return s;
}

int SendAll(SocketHandle s, const void *bytes, int length) {
    const char *p = static_cast<const char *>(bytes);
    int left = length;
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that could end the process.
        ssize_t k = ::send(s, p, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (k <= 0) return -1;
        p += k;
        left -= static_cast<int>(k);
    }
    return length;
}

// A count below length means the peer closed; an error gives -1 even if some bytes had arrived.
int ReceiveExactly(SocketHandle s, void *buffer, int length) {
    char *p = static_cast<char *>(buffer);
    int got = 0;
    while (got < length) {
        ssize_t k = ::recv(s, p + got, static_cast<size_t>(length - got), 0);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return -1;
        if (k == 0) break;
        got += static_cast<int>(k);
    }
    return got;
}

// The first byte is the sign: 0 and 40 give 40, 1 and 40 give -40. The failure value lies outside
// the range of one byte.
int recvNumber(SocketHandle s) {
    unsigned char b[2];
    if (ReceiveExactly(s, b, 2) != 2) return -99999;
    if (b[0] == 0) return b[1];
    if (b[0] == 1) return -b[1];
    return 1;
}

// Reads byte by byte so nothing after the closing zero is consumed. Text filling the width is cut
// and returns 0.
int ReceiveString(SocketHandle s, char *buffer, int width) {
    for (int i = 0; i < width; ++i) {
        if (ReceiveExactly(s, buffer + i, 1) != 1) {
            buffer[0] = 0;
            return 0;
        }
        if (buffer[i] == 0) return 1;
    }
    buffer[width - 1] = 0;
    return 0;
}

bool CloseSocketGracefully(SocketHandle s) {
    ::shutdown(s, SHUT_WR);
    // Limits the wait for the peer's answer to two seconds.
    timeval tv{2, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char b[1024];
    ::recv(s, b, sizeof b, 0);
    return ::close(s) == 0;
}

namespace {
DiagnosticSink &Sink() {
    static DiagnosticSink sink;
    return sink;
}
}  // namespace

DiagnosticSink SetDiagnosticSink(DiagnosticSink sink) {
    DiagnosticSink old = Sink();
    Sink() = std::move(sink);
    return old;
}

void debugNote(const char *format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (Sink()) Sink()(text);
}

FileTime FileTimeNow() {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // FileTime counts in tenths of a microsecond, hence the factor 10.
    return kFileTimeUnixEpoch + static_cast<FileTime>(us) * 10;
}

// With key 10, 'A' (65) becomes 205. One extra word closes the list.
std::vector<int32_t> ScramblePassword(const std::string &password, int32_t key) {
    std::vector<int32_t> words;
    for (char c : password) words.push_back(static_cast<int8_t>(c) * 3 + key);
    words.push_back(password.empty() ? 0 : 77);
    return words;
}

std::string UnscramblePassword(const std::vector<int32_t> &words, int32_t key) {
    std::string text;
    // Stops before the closing word; (205 - 10) / 3 gives 65 again.
    for (size_t i = 0; i + 1 < words.size(); ++i) text.push_back(static_cast<char>((words[i] - key) / 3));
    return text;
}

}  // namespace nw

namespace nw {
SessionLogs::~SessionLogs() = default;
bool SessionLogs::begin(int) { return false; }
bool SessionLogs::isOpen(int) const { return false; }
void SessionLogs::write(int, const char *, ...) {}
void SessionLogs::end(int, int) {}
}  // namespace nw

namespace nw {
void fatalError(const char *text) {
    std::fprintf(stderr, "%s\n", text);
    std::exit(1);
}
}  // namespace nw
