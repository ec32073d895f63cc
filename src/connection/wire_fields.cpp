/*
 * Moves protocol fields between a blocking socket, or a block already received, and plain values.
 * In both readers every typed read goes through bytes(), which records the first failure in a
 * status that is never reset. Callers can therefore read a run of fields and check ok() once at
 * the end.
 */
#include "connection/wire_fields.h"

#include <cstring>

#include "platform/byte_io.h"

namespace nw {

FieldStatus ReceiveField(SocketHandle s, void *buffer, int n) {
    if (n <= 0) return FieldStatus::Ok;
    // Cleared first so that a short receive leaves zeros, not old data, behind the bytes that
    // arrived.
    std::memset(buffer, 0, static_cast<size_t>(n));
    int got = ReceiveExactly(s, buffer, n);
    if (got < 0) return FieldStatus::Error;
    if (got < n) return FieldStatus::Closed;
    return FieldStatus::Ok;
}

bool SendBytes(SocketHandle s, const std::vector<uint8_t> &bytes) {
    if (bytes.empty()) return true;
    return SendAll(s, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

bool FieldReader::bytes(void *out, int n) {
    if (!ok()) {
        if (n > 0) std::memset(out, 0, static_cast<size_t>(n));
        return false;
    }
    status_ = ReceiveField(s_, out, n);
    return ok();
}

int32_t FieldReader::i32() {
    uint8_t b[4] = {};
    bytes(b, 4);
    return ok() ? LoadI32(b) : 0;
}

uint8_t FieldReader::u8() {
    uint8_t b = 0;
    bytes(&b, 1);
    return ok() ? b : 0;
}

float FieldReader::f32() {
    uint8_t b[4] = {};
    bytes(b, 4);
    uint32_t u = ok() ? LoadU32(b) : 0;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

double FieldReader::f64() {
    uint8_t b[8] = {};
    bytes(b, 8);
    uint64_t u = 0;
    // The lowest byte comes first on the wire, so the loop starts at b[7] and shifts it to the
    // top, whatever the host's byte order.
    if (ok())
        for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

bool FieldReader::skip(int64_t n) {
    uint8_t scratch[1024];
    while (n > 0 && ok()) {
        int piece =
            n < static_cast<int64_t>(sizeof scratch) ? static_cast<int>(n) : static_cast<int>(sizeof scratch);
        bytes(scratch, piece);
        n -= piece;
    }
    return ok();
}

// Characters beyond keep - 1 are still consumed, so the next field starts right after the NUL:
// with keep = 4 "admin" is stored as "adm". The output is terminated on failure too, if keep is
// above 0.
bool FieldReader::text(char *out, int keep, int maxRead) {
    int stored = 0;
    if (keep > 0) out[0] = 0;
    for (int read = 0; read < maxRead; ++read) {
        uint8_t c = u8();
        if (!ok()) break;
        if (c == 0) {
            if (keep > 0) out[stored] = 0;
            return true;
        }
        if (stored < keep - 1) out[stored++] = static_cast<char>(c);
    }
    if (keep > 0) out[stored] = 0;
    if (ok()) status_ = FieldStatus::Error;  // no NUL within maxRead bytes
    return false;
}

bool BlockFieldReader::bytes(void *out, int n) {
    if (n <= 0) return ok();
    if (ok() && n <= size_ - at_) {
        std::memcpy(out, bytes_ + at_, static_cast<size_t>(n));
        at_ += n;
        return true;
    }
    std::memset(out, 0, static_cast<size_t>(n));
    // A block that arrived whole but is too short for the field must stop the reader as well, so
    // Ok becomes Closed.
    if (ok()) status_ = end_ == FieldStatus::Ok ? FieldStatus::Closed : end_;
    return false;
}

int32_t BlockFieldReader::i32() {
    uint8_t b[4];
    return bytes(b, 4) ? LoadI32(b) : 0;
}

uint8_t BlockFieldReader::u8() {
    uint8_t b = 0;
    return bytes(&b, 1) ? b : 0;
}

}  // namespace nw
