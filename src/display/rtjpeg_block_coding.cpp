#include "display/rtjpeg_block_coding.h"

#include "display/rtjpeg_block_walk.h"
#include "display/rtjpeg_tables.h"

#include <cstring>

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

using rtjpeg_walk::ClearCoefficients;
using rtjpeg_walk::walkBlock;

}  // namespace

int RTjpegStreamToBlock(int16_t out[64], const uint8_t *stream, size_t available, const int32_t dequant[64]) {
    ClearCoefficients(out);
    return walkBlock(stream, available, [&](int k, int32_t v) {
        const int i = kRTjpegZigzag[k];
        out[i] = static_cast<int16_t>(v * dequant[i]);
    });
}

int RTjpegStreamToBlockQuick(int16_t out[64], const uint8_t *stream, size_t available,
                             const int16_t dequantDown[64]) {
    ClearCoefficients(out);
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
