#include "display/rtjpeg_block_coding.h"

#include "display/rtjpeg_tables.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace nw {

int RTjpegBlockToStream(const int16_t coefficients[64], uint8_t *out) {
    std::memset(out, 0, kRTjpegMaxCodedBlock);
    auto value = [&](int k) { return static_cast<int32_t>(coefficients[kRTjpegZigzag[k]]); };

    const int32_t dc = value(0);
    out[0] = static_cast<uint8_t>(dc < 0 ? 0 : (dc > 254 ? 254 : dc));
    int k = 63;
    while (k > 0 && value(k) == 0) --k;
    out[1] = static_cast<uint8_t>(k << 2);
    if (k == 0) return 2;

    // Two-bit codes, starting at bits 1..0 of byte 1.
    int pos = 1;
    int shift = 0;
    for (; k > 0; --k) {
        const int32_t v = value(k);
        int code;
        if (v == 0)
            code = 0;
        else if (v == 1)
            code = 1;
        else if (v == -1)
            code = 3;
        else
            code = 2;
        out[pos] = static_cast<uint8_t>(out[pos] | (code << shift));
        if (code == 2) break;
        if (shift == 0) {
            ++pos;
            shift = 6;
        } else {
            shift -= 2;
        }
    }
    if (k == 0) return shift == 6 ? pos : pos + 1;

    // Four-bit codes: the low nibble of the escape's byte when the escape sat
    // in its upper half, else the high nibble of the next byte.
    bool high;
    if (shift >= 4) {
        high = false;
    } else {
        ++pos;
        high = true;
    }
    for (; k > 0; --k) {
        const int32_t v = value(k);
        const bool fits = v >= -7 && v <= 7;
        const int nibble = fits ? (v & 0x0F) : 0x08;
        out[pos] = static_cast<uint8_t>(out[pos] | (high ? nibble << 4 : nibble));
        if (!fits) break;
        if (high) {
            high = false;
        } else {
            ++pos;
            high = true;
        }
    }
    if (k == 0) return high ? pos : pos + 1;

    // Bytes, from the position that escaped on.
    ++pos;
    for (; k > 0; --k) {
        const int32_t v = value(k);
        out[pos++] = static_cast<uint8_t>(static_cast<int8_t>(v < -128 ? -128 : (v > 127 ? 127 : v)));
    }
    return pos;
}

namespace {

// The value of a two-bit code that is not the escape (2).
constexpr int kTwoBitValue[4] = {0, 1, 0, -1};
// The value of a nibble that is not the escape (8): four-bit two's complement.
constexpr int kNibbleValue[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, -7, -6, -5, -4, -3, -2, -1};

// Walks one coded block; `emit(k, v)` receives the quantised value v of each
// zigzag position k the coding holds, from `last` down to 1 (zeros as well:
// taking them costs less than telling them apart), and the DC (k = 0) always.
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

void clearBlock(int16_t out[64]) {
#ifdef __SSE2__
    // Eight plain stores: a string store costs more to start than this block takes.
    const __m128i zero = _mm_setzero_si128();
    auto *o = reinterpret_cast<__m128i *>(out);
    _mm_storeu_si128(o, zero);
    _mm_storeu_si128(o + 1, zero);
    _mm_storeu_si128(o + 2, zero);
    _mm_storeu_si128(o + 3, zero);
    _mm_storeu_si128(o + 4, zero);
    _mm_storeu_si128(o + 5, zero);
    _mm_storeu_si128(o + 6, zero);
    _mm_storeu_si128(o + 7, zero);
#else
    std::memset(out, 0, 64 * sizeof(int16_t));
#endif
}

}  // namespace

int RTjpegStreamToBlock(int16_t out[64], const uint8_t *stream, size_t available, const int32_t dequant[64]) {
    clearBlock(out);
    return walkBlock(stream, available, [&](int k, int32_t v) {
        const int i = kRTjpegZigzag[k];
        out[i] = static_cast<int16_t>(v * dequant[i]);
    });
}

int RTjpegStreamToBlockQuick(int16_t out[64], const uint8_t *stream, size_t available,
                             const int16_t dequantDown[64]) {
    clearBlock(out);
    const auto emit = [&](int k, int32_t v) {
        out[kRTjpegZigzag[k]] = static_cast<int16_t>(v * dequantDown[63 - k]);
    };
    // No block is longer than kRTjpegMaxCodedBlock bytes, so with that many
    // at hand no read needs a check.
    if (available >= static_cast<size_t>(kRTjpegMaxCodedBlock))
        return walkBlock<false>(stream, available, emit);
    return walkBlock(stream, available, emit);
}

int RTjpegCodedBlockLength(const uint8_t *stream, size_t available) {
    return walkBlock(stream, available, [](int, int32_t) {});
}

}  // namespace nw
