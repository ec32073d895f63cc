// MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nw {

struct Md5Context {
    uint32_t state[4];   // chaining words A, B, C, D
    uint64_t bitCount;   // message length so far, in bits
    uint8_t buffer[64];  // the partial block
};

using Md5Digest = std::array<uint8_t, 16>;

void md5Init(Md5Context &ctx);
void md5Update(Md5Context &ctx, const void *data, size_t length);
void md5Final(Md5Digest &digest, Md5Context &ctx);

// The digest of one buffer.
Md5Digest Md5Of(const void *data, size_t length);

}  // namespace nw
