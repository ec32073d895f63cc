#include "connection/socket_helpers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "connection/socket_error_table.h"

namespace nw {
namespace {

thread_local int tLastSocketError = 0;

void SetErrorFromErrno() { tLastSocketError = SocketErrorCodeFromErrno(errno); }

bool SetBlocking(int fd, bool blocking) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return wanted == flags || fcntl(fd, F_SETFL, wanted) == 0;
}

// Waits until the socket reports one of the events or the deadline passes.
// 1 when it does, 0 on timeout, -1 on failure (last error set).
int PollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Rounded up, so the wait never ends before the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, waitMs);
        if (r > 0) return 1;
        if (r == 0) {
            if (waitMs == 0) return 0;
            continue;  // until the clock has passed the deadline
        }
        if (errno != EINTR) {
            SetErrorFromErrno();
            return -1;
        }
    }
}

// How far a string longer than its field is read towards its NUL (the excess
// is dropped so the next field starts in the right place). Every string field
// of the protocols is far shorter (server messages use 200 bytes), so only a
// peer that is not speaking the protocol reaches this bound.
constexpr int kMaxWireStringBytes = 4096;

}  // namespace

uint32_t ResolveHost(const std::string &host) {
    in_addr dotted{};
    if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) return dotted.s_addr;
    if (host.empty()) {
        tLastSocketError = 11001;
        return kResolveFailed;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int r = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (r != 0 || found == nullptr) {
        tLastSocketError = r != 0 ? SocketErrorCodeFromResolver(r, errno) : 11004;
        if (found) freeaddrinfo(found);
        return kResolveFailed;
    }
    uint32_t address = kResolveFailed;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin;
            std::memcpy(&sin, a->ai_addr, sizeof sin);
            address = sin.sin_addr.s_addr;
            break;
        }
    }
    freeaddrinfo(found);
    if (address == kResolveFailed) tLastSocketError = 11004;
    return address;
}

SocketHandle ConnectWithTimeout(uint32_t address, uint16_t port, int timeoutMs) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetErrorFromErrno();
        return kNoSocket;
    }
    auto fail = [fd]() {
        close(fd);
        return kNoSocket;
    };
    if (!SetBlocking(fd, false)) {
        SetErrorFromErrno();
        return fail();
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = port;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            SetErrorFromErrno();
            return fail();
        }
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
        const int ready = PollUntil(fd, POLLOUT, deadline);
        if (ready == 0) tLastSocketError = 10060;
        if (ready <= 0) return fail();
        // A refused or failed connect also wakes the wait: only SO_ERROR says
        // whether the connection was made.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) {
            SetErrorFromErrno();
            return fail();
        }
        if (soError != 0) {
            tLastSocketError = SocketErrorCodeFromErrno(soError);
            return fail();
        }
    }
    if (!SetBlocking(fd, true) || !SetSendTimeout(fd, kSendTimeoutMs)) {
        SetErrorFromErrno();
        return fail();
    }
    return fd;
}

bool SetSendTimeout(SocketHandle s, int timeoutMs) {
    timeval limit{};
    limit.tv_sec = std::max(timeoutMs, 0) / 1000;
    limit.tv_usec = (std::max(timeoutMs, 0) % 1000) * 1000;
    return setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
}

int SendAll(SocketHandle s, const void *bytes, int length) {
    if (length < 0) return -1;
    const char *p = static_cast<const char *>(bytes);
    int sent = 0;
    while (sent < length) {
        const ssize_t n = send(s, p + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            tLastSocketError = 10060;  // the peer took nothing for the whole send timeout
            return -1;
        }
        if (n <= 0) {
            if (n < 0) SetErrorFromErrno();
            return -1;
        }
        sent += static_cast<int>(n);
    }
    return length;
}

bool SetReceiveTimeout(SocketHandle s, int timeoutMs) {
    timeval tv{};
    if (timeoutMs > 0) {
        tv.tv_sec = timeoutMs / 1000;
        tv.tv_usec = (timeoutMs % 1000) * 1000;
    }
    return setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

int ReceiveExactly(SocketHandle s, void *buffer, int length) {
    char *p = static_cast<char *>(buffer);
    int got = 0;
    while (got < length) {
        const ssize_t n = recv(s, p + got, static_cast<size_t>(length - got), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetErrorFromErrno();
            return -1;
        }
        if (n == 0) break;  // the peer closed first
        got += static_cast<int>(n);
    }
    return got;
}

int ReceiveExactlyInto(SocketHandle s, void *first, int firstLength, void *second, int secondLength,
                       bool *failed) {
    *failed = false;
    firstLength = std::max(firstLength, 0);
    secondLength = std::max(secondLength, 0);
    const int total = firstLength + secondLength;
    int got = 0;
    while (got < total) {
        iovec parts[2];
        int count = 0;
        if (got < firstLength) {
            parts[count++] = {static_cast<char *>(first) + got, static_cast<size_t>(firstLength - got)};
            if (secondLength > 0) parts[count++] = {second, static_cast<size_t>(secondLength)};
        } else {
            parts[count++] = {static_cast<char *>(second) + (got - firstLength),
                              static_cast<size_t>(total - got)};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<size_t>(count);
        const ssize_t n = recvmsg(s, &message, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetErrorFromErrno();
            *failed = true;
            break;
        }
        if (n == 0) break;  // the peer closed first
        got += static_cast<int>(n);
    }
    return got;
}

int recvNumber(SocketHandle s) {
    unsigned char pair[2] = {0, 0};
    return NumberFromPair(pair, ReceiveExactly(s, pair, 2));
}

int NumberFromPair(const unsigned char pair[2], int received) {
    const unsigned char sign = received >= 1 ? pair[0] : 0;
    const unsigned char magnitude = received >= 2 ? pair[1] : 0;
    std::fprintf(stderr, "recvNumber %d %d\n", sign, magnitude);
    if (received != 2) return -99999;
    if (sign == 0) return magnitude;
    if (sign == 1) return -static_cast<int>(magnitude);
    return 1;
}

int ReceiveString(SocketHandle s, char *buffer, int width) {
    if (buffer == nullptr || width <= 0) return 0;
    int stored = 0;  // bytes kept, the NUL included once it came
    const int limit = width > kMaxWireStringBytes ? width : kMaxWireStringBytes;
    for (int read = 0; read < limit; ++read) {
        char c = 0;
        if (ReceiveExactly(s, &c, 1) != 1) {
            buffer[0] = '\0';
            return 0;
        }
        if (stored < width) buffer[stored++] = c;
        if (c == '\0') {
            // The field filled exactly or the text was longer than the field:
            // the kept text is cut to width - 1 characters.
            if (stored == width) {
                buffer[width - 1] = '\0';
                return 0;
            }
            return 1;
        }
    }
    buffer[width - 1 < stored ? width - 1 : stored] = '\0';
    return 0;
}

int LastSocketError() { return tLastSocketError; }
void SetLastSocketError(int code) { tLastSocketError = code; }

std::string SocketErrorText(const std::string &prefix) {
    const int code = tLastSocketError;
    return prefix + ": " + SocketErrorTableText(code) + " (" + std::to_string(code) + ")";
}

bool CloseSocketGracefully(SocketHandle s) {
    bool ok = shutdown(s, SHUT_WR) == 0;
    if (!ok) SetErrorFromErrno();
    if (ok) {
        // Take what the peer still sends, but never wait for it without end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        const int ready = PollUntil(s, POLLIN, deadline);
        if (ready == 0) tLastSocketError = 10060;
        ok = ready == 1;
        if (ok) {
            char drain[1024];
            ssize_t n;
            do {
                n = recv(s, drain, sizeof drain, MSG_DONTWAIT);
            } while (n < 0 && errno == EINTR);
            if (n < 0) SetErrorFromErrno();
            ok = n >= 0;
        }
    }
    // The socket is closed whatever happened before, so no handle is left open.
    if (close(s) != 0) {
        if (ok) SetErrorFromErrno();
        ok = false;
    }
    return ok;
}

}  // namespace nw
