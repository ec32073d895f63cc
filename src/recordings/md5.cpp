/*
 * Computes MD5 digests of data that may arrive in pieces of any length. md5Init sets up a context,
 * md5Update feeds it and md5Final pads the message, writes the digest and clears the context, so a
 * context needs md5Init again before it is reused. Transform mixes each full block of 64 bytes
 * into the four state words, while the context's buffer holds the bytes that do not yet fill a
 * block. Md5Of runs the whole sequence for a single buffer.
 */
#include "recordings/md5.h"

#include <bit>
#include <cstring>

namespace nw {

namespace {

// s must stay between 1 and 31, since a shift of a 32-bit value by 32 is undefined; the steps
// below use 4 to 23.
inline uint32_t Rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// Builds the word lowest byte first on any machine: the bytes 01 02 03 04 give 0x04030201.
inline uint32_t Load(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Each use passes the four variables rotated by one place, so no values need moving between steps.
// It expands to two statements and cannot be the unbraced body of an if.
#define NW_MD5_STEP(f, a, b, c, d, k, s, t)            \
    a += f(b, c, d) + x[k] + static_cast<uint32_t>(t); \
    a = Rotl(a, s) + b;

// Takes the bit of y where x has a 1 and the bit of z where it has a 0.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// The two terms have no bit in common, so their sum is their union; the sum
// lets both be computed in parallel.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) + (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

void Transform(uint32_t state[4], const uint8_t *block) {
    uint32_t x[16];
    // On a little-endian machine a plain copy gives the same words as Load, and memcpy accepts a
    // block at any alignment.
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(x, block, sizeof x);
    else
        for (int i = 0; i < 16; ++i) x[i] = Load(block + 4 * i);
    // The steps work on copies because the old state is added back in at the end.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Four rounds of 16 steps each use all 16 words once, in a different order: the index grows by
    // 1, 5, 3 and 7 per step, modulo 16. The second round thus begins 1, 6, 11, 0.
    NW_MD5_STEP(F, a, b, c, d, 0, 7, 0xd76aa478)
    NW_MD5_STEP(F, d, a, b, c, 1, 12, 0xe8c7b756)
    NW_MD5_STEP(F, c, d, a, b, 2, 17, 0x242070db)
    NW_MD5_STEP(F, b, c, d, a, 3, 22, 0xc1bdceee)
    NW_MD5_STEP(F, a, b, c, d, 4, 7, 0xf57c0faf)
    NW_MD5_STEP(F, d, a, b, c, 5, 12, 0x4787c62a)
    NW_MD5_STEP(F, c, d, a, b, 6, 17, 0xa8304613)
    NW_MD5_STEP(F, b, c, d, a, 7, 22, 0xfd469501)
    NW_MD5_STEP(F, a, b, c, d, 8, 7, 0x698098d8)
    NW_MD5_STEP(F, d, a, b, c, 9, 12, 0x8b44f7af)
    NW_MD5_STEP(F, c, d, a, b, 10, 17, 0xffff5bb1)
    NW_MD5_STEP(F, b, c, d, a, 11, 22, 0x895cd7be)
    NW_MD5_STEP(F, a, b, c, d, 12, 7, 0x6b901122)
    NW_MD5_STEP(F, d, a, b, c, 13, 12, 0xfd987193)
    NW_MD5_STEP(F, c, d, a, b, 14, 17, 0xa679438e)
    NW_MD5_STEP(F, b, c, d, a, 15, 22, 0x49b40821)

    NW_MD5_STEP(G, a, b, c, d, 1, 5, 0xf61e2562)
    NW_MD5_STEP(G, d, a, b, c, 6, 9, 0xc040b340)
    NW_MD5_STEP(G, c, d, a, b, 11, 14, 0x265e5a51)
    NW_MD5_STEP(G, b, c, d, a, 0, 20, 0xe9b6c7aa)
    NW_MD5_STEP(G, a, b, c, d, 5, 5, 0xd62f105d)
    NW_MD5_STEP(G, d, a, b, c, 10, 9, 0x02441453)
    NW_MD5_STEP(G, c, d, a, b, 15, 14, 0xd8a1e681)
    NW_MD5_STEP(G, b, c, d, a, 4, 20, 0xe7d3fbc8)
    NW_MD5_STEP(G, a, b, c, d, 9, 5, 0x21e1cde6)
    NW_MD5_STEP(G, d, a, b, c, 14, 9, 0xc33707d6)
    NW_MD5_STEP(G, c, d, a, b, 3, 14, 0xf4d50d87)
    NW_MD5_STEP(G, b, c, d, a, 8, 20, 0x455a14ed)
    NW_MD5_STEP(G, a, b, c, d, 13, 5, 0xa9e3e905)
    NW_MD5_STEP(G, d, a, b, c, 2, 9, 0xfcefa3f8)
    NW_MD5_STEP(G, c, d, a, b, 7, 14, 0x676f02d9)
    NW_MD5_STEP(G, b, c, d, a, 12, 20, 0x8d2a4c8a)

    NW_MD5_STEP(H, a, b, c, d, 5, 4, 0xfffa3942)
    NW_MD5_STEP(H, d, a, b, c, 8, 11, 0x8771f681)
    NW_MD5_STEP(H, c, d, a, b, 11, 16, 0x6d9d6122)
    NW_MD5_STEP(H, b, c, d, a, 14, 23, 0xfde5380c)
    NW_MD5_STEP(H, a, b, c, d, 1, 4, 0xa4beea44)
    NW_MD5_STEP(H, d, a, b, c, 4, 11, 0x4bdecfa9)
    NW_MD5_STEP(H, c, d, a, b, 7, 16, 0xf6bb4b60)
    NW_MD5_STEP(H, b, c, d, a, 10, 23, 0xbebfbc70)
    NW_MD5_STEP(H, a, b, c, d, 13, 4, 0x289b7ec6)
    NW_MD5_STEP(H, d, a, b, c, 0, 11, 0xeaa127fa)
    NW_MD5_STEP(H, c, d, a, b, 3, 16, 0xd4ef3085)
    NW_MD5_STEP(H, b, c, d, a, 6, 23, 0x04881d05)
    NW_MD5_STEP(H, a, b, c, d, 9, 4, 0xd9d4d039)
    NW_MD5_STEP(H, d, a, b, c, 12, 11, 0xe6db99e5)
    NW_MD5_STEP(H, c, d, a, b, 15, 16, 0x1fa27cf8)
    NW_MD5_STEP(H, b, c, d, a, 2, 23, 0xc4ac5665)

    NW_MD5_STEP(I, a, b, c, d, 0, 6, 0xf4292244)
    NW_MD5_STEP(I, d, a, b, c, 7, 10, 0x432aff97)
    NW_MD5_STEP(I, c, d, a, b, 14, 15, 0xab9423a7)
    NW_MD5_STEP(I, b, c, d, a, 5, 21, 0xfc93a039)
    NW_MD5_STEP(I, a, b, c, d, 12, 6, 0x655b59c3)
    NW_MD5_STEP(I, d, a, b, c, 3, 10, 0x8f0ccc92)
    NW_MD5_STEP(I, c, d, a, b, 10, 15, 0xffeff47d)
    NW_MD5_STEP(I, b, c, d, a, 1, 21, 0x85845dd1)
    NW_MD5_STEP(I, a, b, c, d, 8, 6, 0x6fa87e4f)
    NW_MD5_STEP(I, d, a, b, c, 15, 10, 0xfe2ce6e0)
    NW_MD5_STEP(I, c, d, a, b, 6, 15, 0xa3014314)
    NW_MD5_STEP(I, b, c, d, a, 13, 21, 0x4e0811a1)
    NW_MD5_STEP(I, a, b, c, d, 4, 6, 0xf7537e82)
    NW_MD5_STEP(I, d, a, b, c, 11, 10, 0xbd3af235)
    NW_MD5_STEP(I, c, d, a, b, 2, 15, 0x2ad7d2bb)
    NW_MD5_STEP(I, b, c, d, a, 9, 21, 0xeb86d391)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef NW_MD5_STEP

}  // namespace

void md5Init(Md5Context &ctx) {
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.bitCount = 0;
    std::memset(ctx.buffer, 0, sizeof ctx.buffer);
}

// The count of buffered bytes is not stored but derived from bitCount. With 100 bytes and then 50,
// the first call transforms 64 and keeps 36; the second fills the block with 28, transforms it and
// keeps 22.
void md5Update(Md5Context &ctx, const void *data, size_t length) {
    const auto *p = static_cast<const uint8_t *>(data);
    size_t used = static_cast<size_t>((ctx.bitCount >> 3) & 63);
    ctx.bitCount += static_cast<uint64_t>(length) << 3;
    if (used > 0) {
        size_t take = 64 - used;
        // A piece that exactly fills the block goes on to Transform, so the buffer never stays
        // full between calls.
        if (length < take) {
            std::memcpy(ctx.buffer + used, p, length);
            return;
        }
        std::memcpy(ctx.buffer + used, p, take);
        Transform(ctx.state, ctx.buffer);
        p += take;
        length -= take;
    }
    for (; length >= 64; p += 64, length -= 64) Transform(ctx.state, p);
    if (length > 0) std::memcpy(ctx.buffer, p, length);
}

void md5Final(Md5Digest &digest, Md5Context &ctx) {
    // Taken before padding, because the md5Update calls below raise bitCount and the digest must
    // cover the message length alone.
    uint64_t bits = ctx.bitCount;
    uint8_t pad[72] = {0x80};
    size_t used = static_cast<size_t>((bits >> 3) & 63);
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes: 3 buffered bytes get 53,
    // and 60 get 60, which runs into a second block. At 56 the padding is a full 64, since at
    // least the 0x80 byte must fit.
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (8 * i));
    md5Update(ctx, pad, padLength);
    // These 8 bytes complete the last block, so this call runs the final Transform.
    md5Update(ctx, length, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(ctx.state[i] >> (8 * j));
    std::memset(&ctx, 0, sizeof ctx);
}

Md5Digest Md5Of(const void *data, size_t length) {
    Md5Context ctx;
    md5Init(ctx);
    md5Update(ctx, data, length);
    Md5Digest d;
    md5Final(d, ctx);
    return d;
}

}  // namespace nw
