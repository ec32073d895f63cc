// A connected pair of local stream sockets: tests write a block into one end
// and let a reader take it from the other.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace nwtest {

class SocketPair {
public:
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_); }
    ~SocketPair() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    SocketPair(const SocketPair &) = delete;
    SocketPair &operator=(const SocketPair &) = delete;

    int reader() const { return fds_[0]; }
    int writer() const { return fds_[1]; }
    void write(const std::vector<uint8_t> &bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t k = ::send(fds_[1], bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (k <= 0) return;
            done += static_cast<size_t>(k);
        }
    }
    // No more bytes: the reader sees the connection closed after what was written.
    void closeWriter() { ::shutdown(fds_[1], SHUT_WR); }
    // What is still unread on the reader's side.
    std::vector<uint8_t> rest() {
        closeWriter();
        std::vector<uint8_t> out;
        uint8_t b[4096];
        for (;;) {
            ssize_t k = ::recv(fds_[0], b, sizeof b, 0);
            if (k <= 0) break;
            out.insert(out.end(), b, b + k);
        }
        return out;
    }
    std::vector<uint8_t> readWritten(size_t n) {
        std::vector<uint8_t> out(n);
        size_t got = 0;
        while (got < n) {
            ssize_t k = ::recv(fds_[0], out.data() + got, n - got, 0);
            if (k <= 0) break;
            got += static_cast<size_t>(k);
        }
        out.resize(got);
        return out;
    }

private:
    int fds_[2] = {-1, -1};
};

}  // namespace nwtest
