/*
 * Moves exact byte counts over one TCP connection that several threads may send on. Receive and
 * Send poll in slices and transfer without blocking, so both can count idle time and Receive can
 * notice a stop. Each gives the full count, or 0 or -1 if it fell short. Send and Close share
 * sendLock_; Receive takes no lock, so one thread has to do all the reading.
 */
#include "audio/audio_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace nw {

AudioSocket::AudioSocket(SocketHandle s, const std::atomic<int> *stopState, AudioSocketLimits limits)
    : fd_(s), stopState_(stopState), limits_(limits), openingIdleMs_(limits.openingIdleMs) {
    if (s == kNoSocket) return;
    // Receive has no time limit of its own when the idle limit is 0, so keepalive probes are what
    // reveals a peer that vanished without closing.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &limits_.keepAliveIdleS, sizeof limits_.keepAliveIdleS);
    ::setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &limits_.keepAliveIntervalS,
                 sizeof limits_.keepAliveIntervalS);
    ::setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, &limits_.keepAliveProbes, sizeof limits_.keepAliveProbes);
}

AudioSocket::~AudioSocket() {
    // The exchange leaves kNoSocket behind, so a descriptor already given up by Close is not
    // closed twice.
    SocketHandle s = fd_.exchange(kNoSocket);
    if (s != kNoSocket) CloseSocketGracefully(s);
}

bool AudioSocket::open() const { return fd_.load() != kNoSocket; }

// Bytes read before a failure are not reported, so the caller has lost its place in the stream and
// should give up the connection.
int AudioSocket::Receive(void *buffer, int n) {
    const SocketHandle s = fd_.load();
    if (s == kNoSocket || n < 0) return -1;
    auto *p = static_cast<uint8_t *>(buffer);
    int got = 0;
    int idleMs = 0;
    while (got < n) {
        if (stopRequested()) return -1;
        pollfd pfd{s, POLLIN, 0};
        int r = ::poll(&pfd, 1, limits_.sliceMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) {
            // Idle time counts in whole slices: with slices of 100 ms and a limit of 250, the
            // third empty slice ends the wait at 300. Arriving data starts the count again.
            idleMs += limits_.sliceMs;
            const int limit = openingIdleMs_.load();
            if (limit > 0 && idleMs >= limit) return -1;
            continue;
        }
        ssize_t k = ::recv(s, p + got, static_cast<size_t>(n - got), MSG_DONTWAIT);
        // A socket reported ready may still have nothing to read; MSG_DONTWAIT then returns here
        // instead of blocking past a stop.
        if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (k < 0) return -1;
        if (k == 0) return 0;
        got += static_cast<int>(k);
        idleMs = 0;
    }
    return got;
}

int AudioSocket::Send(const void *bytes, int n) {
    // Held for the whole message, so sound requests from another thread cannot land inside a frame
    // and Close cannot take the descriptor away halfway.
    std::lock_guard<std::mutex> lock(sendLock_);
    const SocketHandle s = fd_.load();
    if (s == kNoSocket || n < 0) return -1;
    const auto *p = static_cast<const uint8_t *>(bytes);
    int sent = 0;
    int idleMs = 0;
    while (sent < n) {
        pollfd pfd{s, POLLOUT, 0};
        int r = ::poll(&pfd, 1, limits_.sliceMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) {
            idleMs += limits_.sliceMs;
            // A stop does not cut a send short; a peer that accepts nothing for sendIdleMs does.
            if (idleMs >= limits_.sendIdleMs) return -1;
            continue;
        }
        ssize_t k = ::send(s, p + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (k < 0) return -1;
        if (k == 0) return 0;
        sent += static_cast<int>(k);
        idleMs = 0;
    }
    return sent;
}

void AudioSocket::Close() {
    std::lock_guard<std::mutex> lock(sendLock_);
    SocketHandle s = fd_.exchange(kNoSocket);
    if (s != kNoSocket) CloseSocketGracefully(s);
}

// Works on a bare descriptor, with no lock and no idle limit: on a blocking socket it may wait as
// long as the peer does. MSG_NOSIGNAL turns a broken connection into -1 instead of a SIGPIPE.
int SendBuffer(SocketHandle s, const void *data, int length) {
    if (length < 0) return -1;
    const auto *p = static_cast<const uint8_t *>(data);
    int sent = 0;
    while (sent < length) {
        ssize_t k = ::send(s, p + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return -1;
        if (k == 0) return 0;
        sent += static_cast<int>(k);
    }
    return sent;
}

}  // namespace nw
