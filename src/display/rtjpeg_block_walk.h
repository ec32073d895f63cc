// The walk through one coded block of the RTjpeg block codec, shared by the
// decoders of the block coding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace nw::rtjpeg_walk {

// Zeroes the 64 coefficients of a block. Eight plain stores, written out: a
// string store costs more to start than this block takes, and the compiler
// turns a loop of them into one.
inline void ClearCoefficients(int16_t *block) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    auto *o = reinterpret_cast<__m128i *>(block);
    _mm_storeu_si128(o, zero);
    _mm_storeu_si128(o + 1, zero);
    _mm_storeu_si128(o + 2, zero);
    _mm_storeu_si128(o + 3, zero);
    _mm_storeu_si128(o + 4, zero);
    _mm_storeu_si128(o + 5, zero);
    _mm_storeu_si128(o + 6, zero);
    _mm_storeu_si128(o + 7, zero);
#else
    std::memset(block, 0, 64 * sizeof(int16_t));
#endif
}

// The value of a two-bit code that is not the escape (2).
inline constexpr int kTwoBitValue[4] = {0, 1, 0, -1};
// The value of a nibble that is not the escape (8): four-bit two's complement.
inline constexpr int kNibbleValue[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, -7, -6, -5, -4, -3, -2, -1};

// Walks one coded block; `emit(k, v)` receives the quantised value v of each
// zigzag position k the coding holds, from `last` down to 1 (zeros as well:
// taking them costs less than telling them apart), and the DC (k = 0) always.
// Returns the bytes read, 0 when the block runs past `available`; unchecked,
// for a caller that has a whole block's bytes (kRTjpegMaxCodedBlock) at hand.
template <bool Checked = true, typename Emit>
int walkBlock(const uint8_t *s, size_t available, Emit emit) {
    if (Checked && available < 2) return 0;
    emit(0, s[0]);
    int k = s[1] >> 2;
    if (k == 0) return 2;

    size_t pos = 1;
    int shift = 0;
    while (k > 0) {
        if (shift == 6 && k >= 4) {
            // A whole byte of four codes at once when none of them escapes.
            if (Checked && pos >= available) return 0;
            const unsigned b = s[pos];
            if ((b & 0xAAu & ~(b << 1)) == 0) {
                emit(k, kTwoBitValue[b >> 6]);
                emit(k - 1, kTwoBitValue[(b >> 4) & 3u]);
                emit(k - 2, kTwoBitValue[(b >> 2) & 3u]);
                emit(k - 3, kTwoBitValue[b & 3u]);
                k -= 4;
                ++pos;
                continue;
            }
        }
        if (Checked && pos >= available) return 0;
        const int code = (s[pos] >> shift) & 3;
        if (code == 2) break;
        emit(k, kTwoBitValue[code]);
        if (shift == 0) {
            ++pos;
            shift = 6;
        } else {
            shift -= 2;
        }
        --k;
    }
    if (k == 0) return static_cast<int>(shift == 6 ? pos : pos + 1);

    bool high;
    if (shift >= 4) {
        high = false;
    } else {
        ++pos;
        high = true;
    }
    for (; k > 0; --k) {
        if (high && k >= 2) {
            // A whole byte of two nibbles when neither escapes.
            if (Checked && pos >= available) return 0;
            const unsigned b = s[pos];
            if ((b & 0xF0u) != 0x80u && (b & 0x0Fu) != 0x08u) {
                emit(k, kNibbleValue[b >> 4]);
                emit(k - 1, kNibbleValue[b & 0x0Fu]);
                --k;
                ++pos;
                continue;
            }
        }
        if (Checked && pos >= available) return 0;
        const int nibble = high ? s[pos] >> 4 : s[pos] & 0x0F;
        if (nibble == 8) break;
        emit(k, kNibbleValue[nibble]);
        if (high) {
            high = false;
        } else {
            ++pos;
            high = true;
        }
    }
    if (k == 0) return static_cast<int>(high ? pos : pos + 1);

    ++pos;
    if (Checked && pos + static_cast<size_t>(k) > available) return 0;
    for (; k > 0; --k) emit(k, static_cast<int8_t>(s[pos++]));
    return static_cast<int>(pos);
}

}  // namespace nw::rtjpeg_walk
