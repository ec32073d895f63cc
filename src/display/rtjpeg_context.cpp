/*
 * Creates, configures and frees the RTjpeg codec context. Changing the quality, the size or the
 * refresh settings also zeroes the key and last-sent counters through RTjpegReset. The encoder's
 * buffers are first allocated once both a key rate above 0 and a size are set, so RTjpegSetSize
 * and RTjpegSetIntra may come in either order and the later one allocates.
 */
#include "display/rtjpeg_context.h"

#include "display/cpu_features.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace nw {

namespace {

// Copies v into four 16-bit lanes: 5 gives 0x0005000500050005.
uint64_t laneMask(uint16_t v) {
    const uint64_t lane = v;
    return lane | (lane << 16) | (lane << 32) | (lane << 48);
}

bool allocateEncoderBuffers(RTjpegContext &c) {
    const size_t blocks = static_cast<size_t>(c.blockCount());
    try {
        // A 16x16 picture has 6 blocks: 384 coefficients, 396 slot bytes and 6 lengths. The zero
        // lengths mark each block as never coded.
        c.reference.assign(blocks * 64, 0);
        c.slots.assign(blocks * kRTjpegSlotBytes, 0);
        c.slotLength.assign(blocks, 0);
    } catch (const std::bad_alloc &) {
        // An earlier assign may have succeeded. Clearing all three keeps an empty reference as the
        // sign that there are no encoder buffers.
        c.reference.clear();
        c.slots.clear();
        c.slotLength.clear();
        std::fputs("RTjpeg: Could not allocate memory\n", stderr);
        return false;
    }
    std::fprintf(stderr, "set size %d %d\n", c.width, c.height);
    return true;
}

}  // namespace

bool RTjpegValidSize(int width, int height) {
    return width >= kRTjpegMinSize && width <= kRTjpegMaxSize && height >= kRTjpegMinSize &&
           height <= kRTjpegMaxSize && width % 16 == 0 && height % 16 == 0;
}

std::unique_ptr<RTjpegContext> RTjpegInit() {
    auto c = std::make_unique<RTjpegContext>();
    c->mmx = HasMmx();
    return c;
}

void RTjpegClose(std::unique_ptr<RTjpegContext> &context) { context.reset(); }

void RTjpegClose(RTjpegContext *context) { delete context; }

void RTjpegSetQuality(RTjpegContext &c, int &quality) {
    quality = std::clamp(quality, 1, 255);
    // A new context has quality 0 and the clamp gives at least 1, so the first call passes this
    // test and builds the tables.
    if (quality == c.quality) return;
    c.quality = quality;
    c.tables = RTjpegBuildTables(quality);
    std::fprintf(stderr, "Calc Tables %d %d\n", c.tables.lumaLimit8, c.tables.chromaLimit8);
    RTjpegReset(c);
}

void RTjpegSetFormat(RTjpegContext &c, int format) { c.format = format; }

int RTjpegSetSize(RTjpegContext &c, int width, int height) {
    if (width == c.width && height == c.height) return 0;
    if (!RTjpegValidSize(width, height)) return -1;
    c.width = width;
    c.height = height;
    c.width8 = width / 8;
    c.width16 = width / 16;
    c.lumaSize = width * height;
    // Both chroma planes together: 128 bytes for 16x16.
    c.chromaSize = (width / 2) * height;
    c.reference.clear();
    c.slots.clear();
    c.slotLength.clear();
    RTjpegReset(c);
    if (c.keyRate > 0 && !allocateEncoderBuffers(c)) return -1;
    return 0;
}

void RTjpegSetIntra(RTjpegContext &c, int &keyRate, int &lumaThreshold, int &chromaThreshold) {
    // Compared before clamping: a key rate of 60 against a stored 50 goes on, is written back as
    // 50 and still resets the counters.
    if (keyRate == c.keyRate && lumaThreshold == c.lumaThreshold && chromaThreshold == c.chromaThreshold)
        return;
    keyRate = std::clamp(keyRate, 0, kRTjpegMaxKeyRate);
    lumaThreshold = std::clamp(lumaThreshold, 0, kRTjpegMaxThreshold);
    chromaThreshold = std::clamp(chromaThreshold, 0, kRTjpegMaxThreshold);
    c.keyRate = keyRate;
    c.lumaThreshold = static_cast<uint16_t>(lumaThreshold);
    c.chromaThreshold = static_cast<uint16_t>(chromaThreshold);
    c.lumaMask = laneMask(c.lumaThreshold);
    c.chromaMask = laneMask(c.chromaThreshold);
    if (!c.reference.empty()) {
        std::fill(c.reference.begin(), c.reference.end(), int16_t{0});
    } else if (c.keyRate > 0 && c.width > 0) {
        // Sized before it became an encoder: the buffers come now.
        allocateEncoderBuffers(c);
    }
    RTjpegReset(c);
}

void RTjpegReset(RTjpegContext &c) {
    c.keyCounter = 0;
    c.lastFrameSent = 0;
}

}  // namespace nw
