// Receiving and sending the little-endian fields of the DVR protocols on a
// blocking socket. A field either arrives whole, or the peer closed the
// connection first, or the receive failed; readers of whole data blocks stop
// at the first field that did not arrive whole.
#pragma once

#include <cstdint>
#include <vector>

#include "connection/socket_helpers.h"

namespace nw {

enum class FieldStatus { Ok, Closed, Error };

// Receives exactly n bytes; Closed when the peer closed first (the buffer
// keeps what arrived, the rest is zero), Error when the receive failed.
FieldStatus ReceiveField(SocketHandle s, void *buffer, int n);

// Sends every byte; false when a send failed.
bool SendBytes(SocketHandle s, const std::vector<uint8_t> &bytes);

// Reads fields one after the other. The first field that does not arrive
// whole stops the reader: later reads return 0 without touching the socket.
class FieldReader {
public:
    explicit FieldReader(SocketHandle s) : s_(s) {}

    int32_t i32();
    uint32_t u32() { return static_cast<uint32_t>(i32()); }
    uint8_t u8();
    float f32();
    double f64();
    bool bytes(void *out, int n);
    // Reads and drops n bytes.
    bool skip(int64_t n);
    // A NUL-terminated text; at most keep - 1 characters are kept (the rest
    // up to the NUL is read and dropped), at most maxRead bytes are read.
    bool text(char *out, int keep, int maxRead = 65536);

    bool ok() const { return status_ == FieldStatus::Ok; }
    FieldStatus status() const { return status_; }
    SocketHandle socket() const { return s_; }

private:
    SocketHandle s_;
    FieldStatus status_ = FieldStatus::Ok;
};

// Reads fields from a block of bytes received in one go. A field that lies
// past the bytes that arrived reads as 0 and stops the reader with the
// block's end status (Closed when the peer closed first, Error when the
// receive failed), just as FieldReader would have stopped on the socket.
class BlockFieldReader {
public:
    BlockFieldReader(const uint8_t *bytes, int received, FieldStatus end)
        : bytes_(bytes), size_(received > 0 ? received : 0), end_(end) {}

    int32_t i32();
    uint32_t u32() { return static_cast<uint32_t>(i32()); }
    uint8_t u8();
    bool bytes(void *out, int n);

    bool ok() const { return status_ == FieldStatus::Ok; }
    FieldStatus status() const { return status_; }

private:
    const uint8_t *bytes_;
    int size_;
    int at_ = 0;
    FieldStatus end_;
    FieldStatus status_ = FieldStatus::Ok;
};

// A received seconds value shifted by the zone difference; 0 stays 0.
// Wraps like the 32-bit value it is instead of overflowing.
constexpr int32_t ShiftSeconds(int32_t seconds, int32_t shift) {
    return seconds == 0 ? 0
                        : static_cast<int32_t>(static_cast<uint32_t>(seconds) + static_cast<uint32_t>(shift));
}

}  // namespace nw
