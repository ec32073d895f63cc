// Where the readers of POS answers take their bytes from: the connection's
// socket, or a buffer (tests and fuzzing).
#pragma once

#include <cstdint>

#include "connection/socket_helpers.h"
#include "platform/byte_io.h"

namespace nw {

class PosByteSource {
public:
    virtual ~PosByteSource() = default;
    // Exactly n bytes; false when they did not all arrive (closed, failed,
    // timed out or past the end). A reader stops at the first false.
    virtual bool read(void *buffer, int n) = 0;

    bool i32(int32_t &v) {
        uint8_t b[4];
        if (!read(b, 4)) return false;
        v = LoadI32(b);
        return true;
    }
    bool f32(float &v) {
        int32_t bits = 0;
        if (!i32(bits)) return false;
        v = std::bit_cast<float>(bits);
        return true;
    }
    // Reads and drops n bytes.
    bool skip(int64_t n) {
        uint8_t scratch[1024];
        while (n > 0) {
            const int piece = n < static_cast<int64_t>(sizeof scratch) ? static_cast<int>(n) : 1024;
            if (!read(scratch, piece)) return false;
            n -= piece;
        }
        return true;
    }
};

// A blocking socket; a receive that fails, times out or finds the peer
// closed fails the read.
class PosSocketSource : public PosByteSource {
public:
    explicit PosSocketSource(SocketHandle s) : s_(s) {}
    bool read(void *buffer, int n) override { return ReceiveExactly(s_, buffer, n) == n; }

private:
    SocketHandle s_;
};

class PosBufferSource : public PosByteSource {
public:
    PosBufferSource(const uint8_t *data, size_t size) : in_(data, size) {}
    bool read(void *buffer, int n) override { return n >= 0 && in_.bytes(buffer, static_cast<size_t>(n)); }
    size_t remaining() const { return in_.remaining(); }

private:
    ByteReader in_;
};

}  // namespace nw
