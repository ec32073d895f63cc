// Helpers shared by the fuzz targets: a cursor over the fuzzer's bytes, inputs
// cut into several files, and peers that feed bytes to code reading a socket.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace nwfuzz {

using Bytes = std::vector<uint8_t>;

// Reads the fuzzer's bytes front to back; past the end every read gives 0.
class Input {
public:
    Input(const uint8_t *data, size_t size) : p_(data), n_(size) {}
    uint8_t u8() { return at_ < n_ ? p_[at_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
        return v;
    }
    // At most n bytes.
    Bytes take(size_t n) {
        n = n < n_ - at_ ? n : n_ - at_;
        Bytes out(p_ + at_, p_ + at_ + n);
        at_ += n;
        return out;
    }
    Bytes rest() { return take(n_ - at_); }
    size_t remaining() const { return n_ - at_; }

private:
    const uint8_t *p_;
    size_t n_;
    size_t at_ = 0;
};

// Several files in one input: each part but the last is a 4-byte little-endian
// length and that many bytes (cut at the end of the input); the last part is
// what remains. PackParts builds such an input.
std::vector<Bytes> SplitParts(Input &in, size_t count);
Bytes PackParts(const std::vector<Bytes> &parts);

void WriteFile(const std::string &path, const Bytes &bytes);
std::string AsText(const Bytes &b);

// A connected pair of local stream sockets. A thread writes the bytes into the
// far end, ends the stream and then discards what the near end sends until it
// closes, so the code under test reads exactly these bytes and never blocks on
// a send.
class SocketFeed {
public:
    explicit SocketFeed(Bytes bytes);
    ~SocketFeed();
    SocketFeed(const SocketFeed &) = delete;
    SocketFeed &operator=(const SocketFeed &) = delete;

    // The near end; the feed closes it at the end unless taken.
    int socket() const { return near_; }
    int take() {
        const int s = near_;
        near_ = -1;
        return s;
    }

private:
    int near_ = -1;
    int far_ = -1;
    std::thread writer_;
};

// A listening socket on 127.0.0.1 whose next accepted connection is served
// like a SocketFeed: for code that connects by itself.
class LoopbackFeed {
public:
    LoopbackFeed();
    ~LoopbackFeed();
    LoopbackFeed(const LoopbackFeed &) = delete;
    LoopbackFeed &operator=(const LoopbackFeed &) = delete;

    int port() const { return port_; }  // host byte order
    // Serves the next connection (accepted within two seconds) with the bytes.
    void serve(Bytes bytes);
    // Ends the served connection (call it once the client is done with it).
    void finish();

private:
    int listen_ = -1;
    int port_ = 0;
    std::thread server_;
    std::atomic<bool> done_{false};
    std::atomic<int> accepted_{-1};
};

}  // namespace nwfuzz
