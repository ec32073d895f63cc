// A listening socket on 127.0.0.1 with an ephemeral port, for tests that need
// a real peer.
#pragma once

#include <cstdint>

#include "connection/socket_helpers.h"

namespace nw::test {

class LoopbackListener {
public:
    // listenNow false leaves the socket bound but not listening: connects to
    // its port are refused, and the port stays ours while the test runs.
    explicit LoopbackListener(int backlog = 8, bool listenNow = true);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    static uint32_t Address();               // 127.0.0.1, network byte order
    uint16_t port() const { return port_; }  // network byte order
    SocketHandle Accept();

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A connected pair: the client end made by ConnectWithTimeout, the server end
// accepted from a listener. Both are closed on destruction unless taken.
struct ConnectedPair {
    ConnectedPair();
    ~ConnectedPair();
    ConnectedPair(const ConnectedPair &) = delete;
    ConnectedPair &operator=(const ConnectedPair &) = delete;

    void SendFromServer(const void *bytes, int length);
    void CloseServer();
    SocketHandle TakeClient();

    SocketHandle client = kNoSocket;
    SocketHandle server = kNoSocket;
};

}  // namespace nw::test
