// The connection of one audio session. Sends from any thread go out whole,
// one message at a time (the session's credits and the video session's
// sound requests never interleave). Every blocking call waits in short
// slices: a receive gives up once the session is asked to stop (or, while
// the connection is being opened, when the peer is silent too long), a send
// once the peer has taken nothing too long. Once the session runs, a quiet
// DVR is not a dead one: the socket's keep-alive probes find a peer that has
// gone, and the receive then fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "connection/socket_helpers.h"

namespace nw {

struct AudioSocketLimits {
    int openingIdleMs = 10000;  // while opening and logging in, a peer silent this long fails
    int sendIdleMs = 5000;      // a peer that takes no byte this long fails the send
    int sliceMs = 50;           // how often a waiting call looks at the stop request
    // Keep-alive: the first probe after this many idle seconds, then one every
    // interval; the peer counts as gone after that many unanswered probes.
    int keepAliveIdleS = 20;
    int keepAliveIntervalS = 5;
    int keepAliveProbes = 4;
};

class AudioSocket {
public:
    // Takes over the connected socket; stopState, when given, is the session
    // state whose value kStopValue ends every waiting receive.
    static constexpr int kStopValue = 1;
    AudioSocket(SocketHandle s, const std::atomic<int> *stopState, AudioSocketLimits limits = {});
    ~AudioSocket();
    AudioSocket(const AudioSocket &) = delete;
    AudioSocket &operator=(const AudioSocket &) = delete;

    // Exactly n bytes: n, 0 when the peer closed first, -1 on an error, a
    // silent peer or a stop request.
    int Receive(void *buffer, int n);
    // Every byte: n, 0 when the peer closed, -1 on an error or a peer that
    // takes nothing.
    int Send(const void *bytes, int n);
    // Closes the connection gracefully (sending side first, at most 2 s).
    void Close();
    bool open() const;
    SocketHandle handle() const { return fd_.load(); }
    // The connection is open and logged in: from now on a receive waits for
    // as long as the connection lives, until a stop.
    void EndOpening() { openingIdleMs_.store(0); }

private:
    bool stopRequested() const { return stopState_ != nullptr && stopState_->load() == kStopValue; }

    mutable std::mutex sendLock_;  // one message at a time; also guards closing
    std::atomic<SocketHandle> fd_;
    const std::atomic<int> *stopState_;
    AudioSocketLimits limits_;
    std::atomic<int> openingIdleMs_;  // 0: no limit
};

// Sends every byte on a plain socket: length, 0 when a send took nothing, -1
// on an error.
int SendBuffer(SocketHandle s, const void *data, int length);

}  // namespace nw
