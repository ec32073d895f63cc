#include "display/rtjpeg_down_block.h"

#include "display/cpu_features.h"
#include "display/rtjpeg_block_coding.h"
#include "display/rtjpeg_block_walk.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace nw {

namespace {

inline int16_t product(int32_t value, int16_t dequant) { return static_cast<int16_t>(value * dequant); }

#ifdef __SSE2__

inline uint64_t bigEndianAt(const uint8_t *s) {
    uint64_t word;
    std::memcpy(&word, s, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// The top bit of every nibble of `w` that is the escape 8 (binary 1000).
inline uint64_t nibbleEscapes(uint64_t w) {
    return w & ~((w << 1) | (w << 2) | (w << 3)) & 0x8888888888888888u;
}

inline __m128i loadEight(const int16_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void storeEight(int16_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// Eight two-bit codes from the top of the 16-bit `word`, each as a signed
// value in its lane (1, -1, 0, and -2 for the escape).
inline __m128i pairCodes(uint64_t word) {
    const __m128i scale = _mm_setr_epi16(1, 4, 16, 64, 256, 1024, 4096, 16384);
    return _mm_srai_epi16(_mm_mullo_epi16(_mm_set1_epi16(static_cast<int16_t>(word)), scale), 14);
}

// Eight four-bit codes: four from the top of `first`, four from the top of
// `next`, each as a signed value (-8 for the escape).
inline __m128i nibbleCodes(uint64_t first, uint64_t next) {
    const auto a = static_cast<int16_t>(first), b = static_cast<int16_t>(next);
    const __m128i scale = _mm_setr_epi16(1, 16, 256, 4096, 1, 16, 256, 4096);
    return _mm_srai_epi16(_mm_mullo_epi16(_mm_set_epi16(b, b, b, b, a, a, a, a), scale), 12);
}

// A block whose bytes are all at hand, with few branches on the codes.
// Positions are counted in bits: the two-bit codes start at bit 14 (the low
// bits of byte 1), the four-bit codes at the first nibble after an escape
// code, the bytes at the first byte after an escape nibble; a block ends at
// the byte that holds its last bit. Where each kind ends comes from the
// escapes in two words, read at once, so the next block's start is known
// early. Sixteen two-bit codes, eight four-bit codes and two bytes are
// always stored, each kind from its first position down (entry 63 - k is
// position k), the rest one by one where a kind has more. What is stored
// past a kind's last code lies at positions the next kinds store again, or
// past position 0 in the room after the block; the DC goes in last. Returns
// 0 where a kind runs past the words: the plain walk then decodes the block.
__attribute__((always_inline)) inline int quickDown(int16_t down[kRTjpegDownSlots], const uint8_t *s,
                                                    const int16_t dq[kRTjpegDownSlots], int &lastOut) {
    constexpr uint64_t kPairs = 0xAAAAAAAAAAAAAAAAu;
    const int last = s[1] >> 2;
    // Bits 8..71 and 72..135 of the block: nibbles 0..15 and 16..31.
    const uint64_t low = bigEndianAt(s + 1), high = bigEndianAt(s + 9);

    // Two-bit codes from bit 14: 29 of them are in the word.
    const uint64_t x = low << 6;
    const int twoBit = std::min(std::countl_zero(x & ~(x << 1) & kPairs) >> 1, last);
    if (twoBit > 28) return 0;
    const int afterTwoBit = last - twoBit;

    // Four-bit codes from nibble m: up to the first escape at or after it.
    const int m = (2 * twoBit + 11) >> 2;
    const uint64_t lowEscapes = m < 16 ? nibbleEscapes(low) << (4 * m) : 0;
    const int escape = lowEscapes != 0 ? m + (std::countl_zero(lowEscapes) >> 2)
                                       : 16 + (std::countl_zero(nibbleEscapes(high)) >> 2);
    const int fourBit = std::min(escape - m, afterTwoBit);
    if (m + fourBit >= 32 && fourBit < afterTwoBit) return 0;
    const int bytes = afterTwoBit - fourBit;
    const unsigned nibbleBit = 8 + 4 * static_cast<unsigned>(m);
    const size_t bytePos = (nibbleBit + 4 * static_cast<unsigned>(fourBit) + 11) >> 3;
    const size_t end = twoBit == last ? (14 + 2 * static_cast<size_t>(last) + 7) >> 3
                       : bytes == 0   ? (nibbleBit + 4 * static_cast<size_t>(fourBit) + 7) >> 3
                                      : bytePos + static_cast<size_t>(bytes);

    rtjpeg_walk::ClearCoefficients(down);
    int at = 63 - last;
    storeEight(down + at, _mm_mullo_epi16(pairCodes(x >> 48), loadEight(dq + at)));
    storeEight(down + at + 8, _mm_mullo_epi16(pairCodes(x >> 32), loadEight(dq + at + 8)));
    for (int i = 16; i < twoBit; ++i)
        down[at + i] = product(static_cast<int32_t>(static_cast<int64_t>(x << (2 * i)) >> 62), dq[at + i]);

    at = 63 - afterTwoBit;
    const uint64_t n = (bigEndianAt(s + (nibbleBit >> 3)) << (nibbleBit & 7u));
    storeEight(down + at, _mm_mullo_epi16(nibbleCodes(n >> 48, n >> 32), loadEight(dq + at)));
    for (int i = 8; i < fourBit; ++i) {
        const unsigned bit = nibbleBit + 4 * static_cast<unsigned>(i);
        const int nibble = (s[bit >> 3] >> (4 - (bit & 7u))) & 15;
        down[at + i] = product(nibble < 8 ? nibble : nibble - 16, dq[at + i]);
    }

    at = 63 - bytes;
    down[at] = product(static_cast<int8_t>(s[bytePos]), dq[at]);
    down[at + 1] = product(static_cast<int8_t>(s[bytePos + 1]), dq[at + 1]);
    for (int i = 2; i < bytes; ++i) down[at + i] = product(static_cast<int8_t>(s[bytePos + i]), dq[at + i]);

    down[63] = product(s[0], dq[63]);
    lastOut = last;
    return static_cast<int>(end);
}

// The same with the bit instructions: counting leading zeros in one step
// shortens the chain from one block's start to the next.
__attribute__((target("lzcnt,bmi,bmi2"))) int quickDownBitOps(int16_t down[kRTjpegDownSlots],
                                                              const uint8_t *s,
                                                              const int16_t dq[kRTjpegDownSlots], int &last) {
    return quickDown(down, s, dq, last);
}

int quickDownBaseline(int16_t down[kRTjpegDownSlots], const uint8_t *s, const int16_t dq[kRTjpegDownSlots],
                      int &last) {
    return quickDown(down, s, dq, last);
}

const auto kQuickDown = DetectBitManipulation() ? quickDownBitOps : quickDownBaseline;

#endif

}  // namespace

int RTjpegStreamToDownBlock(int16_t down[kRTjpegDownSlots], const uint8_t *stream, size_t available,
                            const int16_t dequantDown[kRTjpegDownSlots], int &last) {
#ifdef __SSE2__
    // Two words from byte 1 and the bytes of the longest block.
    if (available >= static_cast<size_t>(kRTjpegMaxCodedBlock) + 8) {
        const int used = kQuickDown(down, stream, dequantDown, last);
        if (used != 0) return used;
    }
#endif
    rtjpeg_walk::ClearCoefficients(down);
    last = available >= 2 ? stream[1] >> 2 : 0;
    return rtjpeg_walk::walkBlock(stream, available,
                                  [&](int k, int32_t v) { down[63 - k] = product(v, dequantDown[63 - k]); });
}

void RTjpegDownToNatural(const int16_t down[kRTjpegDownSlots], int16_t natural[64]) {
    for (int k = 0; k < 64; ++k) natural[kRTjpegZigzag[k]] = down[63 - k];
}

}  // namespace nw
