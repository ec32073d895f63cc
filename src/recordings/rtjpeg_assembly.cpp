/*
 * Assembles one displayable RTjpeg frame out of several stored ones. The caller sizes the state,
 * sets the missing flags, and feeds parsed frames from the newest to the oldest; each missing
 * block is copied into its own slot the first time it turns up. The build step then joins the
 * wanted slots behind a copy of the target's header. Throughout, a set bit in a frame's block
 * bitmap means the block is absent.
 */
#include "recordings/rtjpeg_assembly.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/rtjpeg_block_coding.h"
#include "display/rtjpeg_context.h"
#include "display/rtjpeg_delta.h"

namespace nw {

namespace {

// Codings vary in length, but each block owns a slot of this fixed size, so block b begins at b *
// kSlot and storedLength tells how much of the slot is used.
constexpr int kSlot = kRTjpegMaxCodedBlock;

// Little-endian, read byte by byte, so p needs no alignment.
uint32_t Load16(const uint8_t *p) { return p[0] | (uint32_t{p[1]} << 8); }

void Store16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

bool ParsePlaybackRtjpegFrame(const uint8_t *data, size_t length, RTjpegFrameView &out) {
    if (!data || length < static_cast<size_t>(kRTjpegHeaderBytes)) return false;
    const int w = static_cast<int>(Load16(data + 6));
    const int h = static_cast<int>(Load16(data + 8));
    if (w <= 0 || h <= 0 || w > kMaxPlaybackRtjpegWidth || h > kMaxPlaybackRtjpegHeight ||
        !RTjpegValidSize(w, h))
        return false;
    out.data = data;
    out.width = w;
    out.height = h;
    out.counter = static_cast<int>(Load16(data + 10));
    // There are 1.5 samples per pixel and 64 per block: a 16 x 16 picture has 6 blocks, a 640 x
    // 480 one 7200.
    out.blockCount = w * h * 3 / 128;
    out.bitmapBytes = RTjpegBitmapBytes(w, h);
    // The length field counts 4 spare bytes past the blocks; never read past
    // either the record or the frame's own length.
    const size_t own = Load16(data) | (size_t{Load16(data + 2)} << 16);
    out.length = std::min(length, own);
    // The view is already filled in when this fails, so callers must go by the result. Later code
    // relies on the check when it subtracts the block start from the length.
    return out.length >= static_cast<size_t>(kRTjpegHeaderBytes + out.bitmapBytes);
}

void RTjpegAssembly::Resize(int w, int h) {
    width = w;
    height = h;
    blockCount = w * h * 3 / 128;
    store.assign(static_cast<size_t>(blockCount) * kSlot, 0);
    storedLength.assign(static_cast<size_t>(blockCount), 0);
    // No block is missing after a resize; until the caller sets flags here, a backward update
    // stores nothing.
    missing.assign(static_cast<size_t>(blockCount), 0);
    changed.assign(static_cast<size_t>(blockCount), 0);
    storedTotal = 0;
    lastRebuilt = -1;
}

bool RTjpegBackwardUpdate(RTjpegAssembly &state, const RTjpegFrameView &frame, int &found) {
    size_t pos = kRTjpegHeaderBytes + static_cast<size_t>(frame.bitmapBytes);
    // The smaller count keeps a frame of another size from indexing outside the state's arrays.
    const int n = std::min(frame.blockCount, state.blockCount);
    for (int b = 0; b < n; ++b) {
        if (!frame.coded(b)) continue;
        // Blocks lie back to back without an offset table, so even a block that is not needed must
        // be measured to find where the next one starts.
        const int len = RTjpegCodedBlockLength(frame.data + pos, frame.length - pos);
        if (len == 0 || len > kSlot) {
            std::fprintf(stderr, "RTjpegs2b_scan %d %d\n", static_cast<int>(pos),
                         static_cast<int>(frame.length));
            return false;
        }
        // Clearing the flag makes the first coding met the one that stays. Reading backwards that
        // is the newest, and older frames cannot overwrite it.
        if (state.missing[static_cast<size_t>(b)]) {
            state.missing[static_cast<size_t>(b)] = 0;
            std::memcpy(state.store.data() + static_cast<size_t>(b) * kSlot, frame.data + pos,
                        static_cast<size_t>(len));
            state.storedLength[static_cast<size_t>(b)] = static_cast<uint8_t>(len);
            state.storedTotal += len;
            ++found;
        }
        pos += static_cast<size_t>(len);
    }
    return true;
}

void RTjpegMarkFoundBlocks(const RTjpegFrameView &frame, std::vector<uint8_t> &a, std::vector<uint8_t> &b,
                           int &count) {
    // Only the bitmap is consulted, not the block data; the bound covers both flag vectors, which
    // may differ in length.
    const int n = std::min<int>(frame.blockCount, static_cast<int>(std::min(a.size(), b.size())));
    for (int k = 0; k < n; ++k) {
        if (frame.coded(k) && a[static_cast<size_t>(k)]) {
            a[static_cast<size_t>(k)] = 0;
            b[static_cast<size_t>(k)] = 1;
            ++count;
        }
    }
}

void RTjpegBuildFrame(const RTjpegAssembly &state, const RTjpegFrameView &target,
                      const std::vector<uint8_t> &present, std::vector<uint8_t> &out) {
    // present needs at least this many flags, and target must have the state's picture size,
    // because its bitmap size is used for the state's blocks. A block should be flagged only once
    // its coding is stored.
    const int n = state.blockCount;
    const size_t bitmapBytes = static_cast<size_t>(target.bitmapBytes);
    size_t total = 0;
    bool every = true;
    for (int b = 0; b < n; ++b) {
        if (present[static_cast<size_t>(b)])
            total += state.storedLength[static_cast<size_t>(b)];
        else
            every = false;
    }
    // The zero fill marks every block as coded to begin with, and it supplies the 4 spare bytes
    // that the length field counts.
    out.assign(kRTjpegHeaderBytes + bitmapBytes + total + 4, 0);
    std::memcpy(out.data(), target.data, kRTjpegHeaderBytes);
    uint8_t *bitmap = out.data() + kRTjpegHeaderBytes;
    uint8_t *p = bitmap + bitmapBytes;
    for (int b = 0; b < n; ++b) {
        if (!present[static_cast<size_t>(b)]) {
            // Block 10, for example, is bit 2 of byte 1.
            bitmap[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
            continue;
        }
        const size_t len = state.storedLength[static_cast<size_t>(b)];
        std::memcpy(p, state.store.data() + static_cast<size_t>(b) * kSlot, len);
        p += len;
    }
    const uint32_t length = static_cast<uint32_t>(out.size());
    Store16(out.data(), length & 0xFFFF);
    Store16(out.data() + 2, length >> 16);
    // A frame that codes every block says so in its counter.
    uint32_t counter = Load16(target.data + 10);
    // A target that coded every block may be rebuilt with some left out; its counter 0 then
    // becomes 1, as 0 would claim a full picture.
    if (every)
        counter = 0;
    else if (counter == 0)
        counter = 1;
    Store16(out.data() + 10, counter);
}

}  // namespace nw
