/*
 * Gives tests a real TCP peer without a second thread. Binding to port 0 lets the kernel pick a
 * free port, which is then read back for callers. A pair connects first and accepts afterwards,
 * which works because the kernel completes the handshake within the listener's backlog.
 */
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace nw::test {

LoopbackListener::LoopbackListener(int backlog, bool listenNow) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd_, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = Address();
    a.sin_port = 0;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    if (listenNow) {
        EXPECT_EQ(listen(fd_, backlog), 0);
    }
    socklen_t len = sizeof a;
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len), 0);
    port_ = a.sin_port;
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0) close(fd_);
}

uint32_t LoopbackListener::Address() { return htonl(INADDR_LOOPBACK); }

SocketHandle LoopbackListener::Accept() { return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }

ConnectedPair::ConnectedPair() {
    LoopbackListener listener;
    client = ConnectWithTimeout(LoopbackListener::Address(), listener.port(), 5000);
    EXPECT_NE(client, kNoSocket);
    server = listener.Accept();
    EXPECT_GE(server, 0);
}

ConnectedPair::~ConnectedPair() {
    if (client >= 0) close(client);
    CloseServer();
}

void ConnectedPair::SendFromServer(const void *bytes, int length) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the test program.
    ASSERT_EQ(send(server, bytes, static_cast<size_t>(length), MSG_NOSIGNAL), length);
}

void ConnectedPair::CloseServer() {
    if (server >= 0) close(server);
    // The reset keeps the destructor from closing the same descriptor number twice.
    server = kNoSocket;
}

SocketHandle ConnectedPair::TakeClient() {
    const SocketHandle s = client;
    client = kNoSocket;
    return s;
}

}  // namespace nw::test
