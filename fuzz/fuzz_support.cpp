/*
 * Packs and splits inputs of several parts, and plays byte strings to code that expects a live
 * connection. PackParts and SplitParts mirror each other, so a seed made with one is cut into the
 * same parts by the other. Both feeds run Serve on their own thread, SocketFeed over a socket pair
 * and LoopbackFeed behind a TCP port that can be loaded again.
 */
#include "fuzz_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace nwfuzz {

std::vector<Bytes> SplitParts(Input &in, size_t count) {
    std::vector<Bytes> parts;
    for (size_t i = 0; i + 1 < count; ++i) parts.push_back(in.take(in.u32()));
    if (count > 0) parts.push_back(in.rest());
    return parts;
}

// Each part but the last has its length in front, four bytes with the lowest first. Parts of 3 and
// 2 bytes make 4 + 3 + 2 = 9 bytes.
Bytes PackParts(const std::vector<Bytes> &parts) {
    Bytes out;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Bytes &p = parts[i];
        if (i + 1 < parts.size()) {
            const uint32_t n = static_cast<uint32_t>(p.size());
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(n >> (8 * k)));
        }
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

void WriteFile(const std::string &path, const Bytes &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string AsText(const Bytes &b) { return std::string(b.begin(), b.end()); }

namespace {

// Writes every byte, ends the stream, then reads until the peer closes.
void Serve(int fd, const Bytes &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A send may take only some of the bytes, so the loop goes on from done. MSG_NOSIGNAL
        // makes a closed peer an error instead of a SIGPIPE, which would end the process.
        const ssize_t k = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (k <= 0) break;
        done += static_cast<size_t>(k);
    }
    ::shutdown(fd, SHUT_WR);
    uint8_t sink[4096];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
}

}  // namespace

SocketFeed::SocketFeed(Bytes bytes) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    near_ = fds[0];
    far_ = fds[1];
    writer_ = std::thread([fd = far_, b = std::move(bytes)] { Serve(fd, b); });
}

SocketFeed::~SocketFeed() {
    // Ends the writer's wait whether or not the code under test closed its end.
    ::shutdown(far_, SHUT_RDWR);
    writer_.join();
    ::close(far_);
    if (near_ >= 0) ::close(near_);
}

LoopbackFeed::LoopbackFeed() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one, which getsockname reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0)
        std::abort();
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
}

LoopbackFeed::~LoopbackFeed() {
    finish();
    ::close(listen_);
}

void LoopbackFeed::serve(Bytes bytes) {
    finish();
    done_ = false;
    server_ = std::thread([this, b = std::move(bytes)] {
        // Waits in steps of 20 ms, about two seconds in all, so that done_ is noticed soon when no
        // client comes.
        for (int waited = 0; waited < 2000 && !done_; waited += 20) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            accepted_ = fd;
            Serve(fd, b);
            return;
        }
    });
}

void LoopbackFeed::finish() {
    done_ = true;
    const int fd = accepted_.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    // The shutdown above ends Serve's wait. Closing fd only after the join keeps its number from
    // being reused while the thread still holds it.
    if (server_.joinable()) server_.join();
    if (fd >= 0) ::close(fd);
    accepted_ = -1;
    // A connection the thread did not take would be served to the next client.
    for (;;) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) break;
        const int stale = ::accept(listen_, nullptr, nullptr);
        if (stale < 0) break;
        ::close(stale);
    }
}

}  // namespace nwfuzz
