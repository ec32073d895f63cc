/*
 * Converts a record's wire bytes to a PosResult and stores replacement text in one.
 */
#include "pos/pos_result.h"

#include <cstring>

#include "platform/byte_io.h"

namespace nw {

PosResult ReadPosResult(const uint8_t *bytes) {
    PosResult r;
    // The caller must supply all 532 bytes: five 4-byte fields and 512 of text.
    ByteReader in(bytes, kPosResultSize);
    r.kind = in.i32();
    r.seconds = in.i32();
    r.microseconds = in.i32();
    r.device = in.i32();
    r.price = in.f32();
    in.bytes(r.text.data(), kPosTextSize);
    r.text[kPosTextSize - 1] = 0;
    return r;
}

void SetPosText(PosResult &r, const std::string &text) {
    // Clearing first also supplies the terminator, as at most 511 bytes are copied.
    r.text.fill(0);
    const size_t n = text.size() < kPosTextSize - 1 ? text.size() : kPosTextSize - 1;
    std::memcpy(r.text.data(), text.data(), n);
}

}  // namespace nw
