/*
 * Codes pictures into a block store and builds frames from it that carry only the blocks changed
 * since the last frame sent. RTjpegCompressYUV420 transforms each block, compares it with the
 * context's reference and recodes it when it differs enough, stamping it with the frame number.
 * RTjpegMakeDeltaFrame compares those stamps with lastFrameSent to choose what goes out, so
 * several pictures may be compressed between two frames. It also clears parts of the reference,
 * which affects the next compression and not the frame being built.
 */
#include "display/rtjpeg_delta.h"

#include "display/rtjpeg_block_coding.h"
#include "display/rtjpeg_block_order.h"
#include "display/rtjpeg_dct.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace nw {

namespace {

// |coefficient - reference| > threshold for any coefficient.
bool changedPlain(const int16_t *block, const int16_t *ref, int threshold) {
    // Widened to 32 bits so that extremes stay exact: 32767 - (-32768) is 65535.
    for (int i = 0; i < 64; ++i)
        if (std::abs(int32_t{block[i]} - int32_t{ref[i]}) > threshold) return true;
    return false;
}

// The 16-bit lane form: the difference saturates, and it counts when it is
// above the threshold or below -(threshold + 1).
bool changedLanes(const int16_t *block, const int16_t *ref, int threshold) {
#ifdef __SSE2__
    const __m128i upper = _mm_set1_epi16(static_cast<int16_t>(threshold));
    // One step further out than the upper limit: with threshold 8, a difference of 9 counts, -9
    // does not and -10 does, whereas changedPlain counts -9 too.
    const __m128i lower = _mm_set1_epi16(static_cast<int16_t>(-threshold - 1));
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ref + i));
        const __m128i d = _mm_subs_epi16(a, b);
        any = _mm_or_si128(any, _mm_or_si128(_mm_cmpgt_epi16(d, upper), _mm_cmplt_epi16(d, lower)));
    }
    return _mm_movemask_epi8(any) != 0;
#else
    for (int i = 0; i < 64; ++i) {
        // The clamp matches the saturating subtraction of the vector form.
        const int32_t d = std::clamp(int32_t{block[i]} - int32_t{ref[i]}, -32768, 32767);
        if (d > threshold || d < -threshold - 1) return true;
    }
    return false;
#endif
}

void put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

int RTjpegCompressYUV420(RTjpegContext &c, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                         RTjpegBlockStore &store) {
    const int n = c.blockCount();
    // Refused before the frame number or the store is touched.
    if (n == 0 || c.reference.size() != static_cast<size_t>(n) * 64) return -1;

    c.frameNumber += 1;
    if (store.width != c.width || store.height != c.height ||
        store.codedLength.size() != static_cast<size_t>(n)) {
        // Stamp 0 means never coded, so a new size forces every block to be coded again.
        store.codedLength.assign(n, 0);
        store.lastChange.assign(n, 0);
    }
    store.width = c.width;
    store.height = c.height;
    store.quality = c.quality;
    store.lumaThreshold = c.lumaThreshold;
    store.chromaThreshold = c.chromaThreshold;
    store.frameNumber = c.frameNumber;
    // Rebuilt for each picture with the bytes of all blocks, unchanged ones copied from their
    // slots.
    store.coded.clear();
    store.coded.reserve(static_cast<size_t>(n) * 16);

    const uint8_t *planes[3] = {y, u, v};
    const size_t pitches[3] = {static_cast<size_t>(c.width), static_cast<size_t>(c.width / 2),
                               static_cast<size_t>(c.width / 2)};
    int k = 0;
    for (int my = 0; my < c.height; my += 16) {
        for (int mx = 0; mx < c.width; mx += 16) {
            for (int b = 0; b < 6; ++b, ++k) {
                const BlockPlace place = blockPlace(b, mx, my);
                const bool luma = place.plane == 0;
                const size_t pitch = pitches[place.plane];
                RTjpegForwardDctQuant(planes[place.plane] + place.y * pitch + place.x, pitch,
                                      luma ? c.tables.lumaQuant.data() : c.tables.chromaQuant.data(),
                                      c.block);
                int16_t *ref = c.reference.data() + static_cast<size_t>(k) * 64;
                uint8_t *slot = c.slots.data() + static_cast<size_t>(k) * kRTjpegSlotBytes;
                const int threshold = luma ? c.lumaThreshold : c.chromaThreshold;
                // A block never coded into this store or this context counts as
                // changed, so that the first frame codes every block.
                const bool changed =
                    store.lastChange[k] == 0 || c.slotLength[k] == 0 ||
                    (c.mmx ? changedLanes(c.block, ref, threshold) : changedPlain(c.block, ref, threshold));
                if (changed) {
                    // The reference moves only when a block is recoded, so slow drift adds up:
                    // with threshold 5, a coefficient going 10, 13, 16 passes at 13 (3) and is
                    // recoded at 16 (6).
                    std::memcpy(ref, c.block, sizeof c.block);
                    // The length is kept in one byte, so a coded block may not exceed 255 bytes.
                    c.slotLength[k] = static_cast<uint8_t>(RTjpegBlockToStream(c.block, slot));
                    store.lastChange[k] = static_cast<uint32_t>(c.frameNumber);
                }
                store.codedLength[k] = c.slotLength[k];
                store.coded.insert(store.coded.end(), slot, slot + c.slotLength[k]);
            }
        }
    }
    return 0;
}

int RTjpegMakeDeltaFrame(RTjpegContext &c, std::vector<uint8_t> &out, const RTjpegBlockStore &store) {
    out.clear();
    if (!RTjpegValidSize(store.width, store.height)) return 0;
    const int n = store.width * store.height * 3 / 128;
    if (store.codedLength.size() != static_cast<size_t>(n) ||
        store.lastChange.size() != static_cast<size_t>(n))
        return 0;
    size_t total = 0;
    // The lengths must add up to the coded bytes, or the copying below would run outside
    // store.coded.
    for (uint8_t len : store.codedLength) total += len;
    if (total != store.coded.size()) return 0;

    // Rolling refresh of the reference by the counter before this frame.
    if (!c.reference.empty()) {
        auto *bytes = reinterpret_cast<uint8_t *>(c.reference.data());
        const size_t size = c.reference.size() * sizeof(int16_t);
        if (c.keyCounter == 0) {
            std::memset(bytes, 0, size);
        } else {
            // Clears one fiftieth per frame, in bytes: 1800 blocks take 230400 bytes, so counter 3
            // clears 4608 bytes (36 blocks) from 9216. The length rounds up so that slices leave
            // no gaps, and counters above 50 clear nothing.
            const size_t start = static_cast<size_t>(c.keyCounter - 1) * size / 50;
            const size_t len = (size + 49) / 50;
            if (start < size) std::memset(bytes + start, 0, std::min(len, size - start));
        }
    }
    c.keyCounter += 1;
    // Wraps to 1 and not 0, as 0 would clear the whole reference.
    if (c.keyCounter > c.keyRate) c.keyCounter = 1;

    const int bitmapBytes = (n + 7) / 8;
    out.assign(kRTjpegHeaderBytes + bitmapBytes, 0);
    if (static_cast<int32_t>(store.frameNumber) < c.lastFrameSent) {
        std::fprintf(stderr, "ERROR: rt->lastFrameNum(%d) < rt->frameNum(%d)\n", c.lastFrameSent,
                     c.frameNumber);
        // The store is older than the last frame sent, so no stamp in it could pass the test
        // below; from 0, every block stamped at least once is sent.
        c.lastFrameSent = 0;
    }
    out.reserve(out.size() + total + 4);
    size_t src = 0;
    bool every = true;
    for (int k = 0; k < n; ++k) {
        const size_t len = store.codedLength[k];
        // With frame 10 sent last and the store at 13, a block changed at 11 is still included.
        if (store.lastChange[k] > static_cast<uint32_t>(c.lastFrameSent)) {
            out.insert(out.end(), store.coded.begin() + src, store.coded.begin() + src + len);
        } else {
            out[kRTjpegHeaderBytes + k / 8] |= static_cast<uint8_t>(1u << (k % 8));
            every = false;
        }
        // Advances for omitted blocks too, since store.coded holds them all.
        src += len;
    }
    c.lastFrameSent = store.frameNumber;

    // Counts the four zero bytes added at the end; the header stores it as two 16-bit halves, low
    // half first.
    const uint32_t length = static_cast<uint32_t>(out.size() + 4);
    out.resize(out.size() + 4, 0);
    uint8_t *h = out.data();
    put16(h, length & 0xFFFF);
    put16(h + 2, length >> 16);
    h[4] = 20;
    h[5] = 0;
    put16(h + 6, static_cast<uint32_t>(store.width));
    put16(h + 8, static_cast<uint32_t>(store.height));
    // Zero here tells that no block was left out; otherwise it is the refresh counter.
    put16(h + 10, every ? 0 : static_cast<uint32_t>(c.keyCounter));
    h[12] = static_cast<uint8_t>(store.quality);
    h[13] = static_cast<uint8_t>(store.lumaThreshold);
    h[14] = static_cast<uint8_t>(store.chromaThreshold);
    h[15] = static_cast<uint8_t>(c.keyCounter);
    return static_cast<int>(length);
}

}  // namespace nw
