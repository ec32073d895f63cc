/*
 * Turns a coded frame back into a planar YUV 4:2:0 picture, and can also measure a frame without
 * decoding it. Both paths take the size from the header and then a bitmap in which a set bit marks
 * a block as absent. The decoder walks 16x16 macroblocks of four luma and two chroma blocks, reads
 * the coded blocks one after another from the stream and transforms them mostly in pairs. Absent
 * blocks are not written, so the picture passed in must still hold the previous frame's samples.
 */
#include "display/rtjpeg_delta.h"

#include "display/rtjpeg_block_coding.h"
#include "display/rtjpeg_block_order.h"
#include "display/rtjpeg_dct.h"
#include "display/rtjpeg_down_block.h"

#include <bit>
#include <cstdio>

namespace nw {

namespace {

// Low byte first: the bytes 0x40 0x01 give 64 + 256 = 320.
uint32_t get16(const uint8_t *p) { return p[0] | (uint32_t{p[1]} << 8); }

}  // namespace

// Works from the header and bitmap alone. On false, shape may be partly filled: a refused size
// still leaves width and height set.
bool RTjpegReadFrameShape(const uint8_t *frame, size_t length, RTjpegFrameShape &shape) {
    shape = RTjpegFrameShape{};
    if (frame == nullptr || length < static_cast<size_t>(kRTjpegHeaderBytes)) return false;
    shape.width = static_cast<int>(get16(frame + 6));
    shape.height = static_cast<int>(get16(frame + 8));
    if (!RTjpegValidSize(shape.width, shape.height)) return false;
    // One and a half samples per pixel in blocks of 64: 16x16 gives 256 * 3 / 128 = 6 blocks,
    // 320x240 gives 1800.
    shape.blockCount = shape.width * shape.height * 3 / 128;
    const size_t bitmapBytes = static_cast<size_t>(RTjpegBitmapBytes(shape.width, shape.height));
    if (length - kRTjpegHeaderBytes < bitmapBytes) return false;
    const uint8_t *bitmap = frame + kRTjpegHeaderBytes;
    int absent = 0;
    // Whole bytes are counted first and leftover bits singly, so padding bits after the last block
    // do not count; with 6 blocks this loop does not run and the next one reads 6 bits.
    for (int i = 0; i < shape.blockCount / 8; ++i) absent += std::popcount(static_cast<unsigned>(bitmap[i]));
    for (int k = shape.blockCount / 8 * 8; k < shape.blockCount; ++k)
        absent += (bitmap[k / 8] >> (k % 8)) & 1;
    shape.codedBlocks = shape.blockCount - absent;
    // A lower bound, taking each coded block at its smallest size; length is not compared with it
    // here.
    shape.minimumBytes =
        kRTjpegHeaderBytes + bitmapBytes + static_cast<size_t>(shape.codedBlocks) * kRTjpegMinBlockBytes;
    return true;
}

// Returns 1 once every coded block has been read, else 0. A failure inside the block loop leaves
// the blocks before it already written to the picture.
int RTjpegdecompressYUV420(RTjpegContext &c, const uint8_t *frame, size_t length,
                           std::span<uint8_t> picture) {
    if (length < static_cast<size_t>(kRTjpegHeaderBytes)) {
        std::fprintf(stderr, "ERROR: decompress frame of %zu bytes\n", length);
        return 0;
    }
    const int width = static_cast<int>(get16(frame + 6));
    const int height = static_cast<int>(get16(frame + 8));
    const bool resized = width != c.width || height != c.height;
    if (resized)
        std::fprintf(stderr, "decompress size is %dX%d, %d of %d\n", width, height,
                     static_cast<int>(get16(frame + 10)), c.keyRate);
    if (!RTjpegValidSize(width, height)) {
        std::fprintf(stderr, "ERROR: decompress size %d %d\n", width, height);
        return 0;
    }
    const int bitmapBytes = RTjpegBitmapBytes(width, height);
    size_t pos = kRTjpegHeaderBytes + static_cast<size_t>(bitmapBytes);
    // The loop below passes on length - pos, which is unsigned, so pos must not start beyond
    // length.
    if (pos > length) {
        // Nothing of the picture is there, not even which blocks it codes.
        std::fprintf(stderr, "RTjpegdecompressYUV420 decompress error %d %d, %d %d\n", height / 2, 0,
                     static_cast<int>(pos), static_cast<int>(length));
        return 0;
    }
    if (resized && RTjpegSetSize(c, width, height) != 0) return 0;
    int quality = frame[12];
    if (quality != c.quality) {
        std::fprintf(stderr, "quality is %d\n", quality);
        RTjpegSetQuality(c, quality);
    }
    const size_t lumaSize = static_cast<size_t>(width) * height;
    if (picture.size() < lumaSize * 3 / 2) {
        std::fprintf(stderr, "ERROR: decompress picture of %zu bytes for %dX%d\n", picture.size(), width,
                     height);
        return 0;
    }

    const uint8_t *bitmap = frame + kRTjpegHeaderBytes;

    // For 320x240 the chroma planes start at 76800 and 96000 and end at 115200, the size demanded
    // above.
    uint8_t *planes[3] = {picture.data(), picture.data() + lumaSize, picture.data() + lumaSize * 5 / 4};
    const size_t pitches[3] = {static_cast<size_t>(width), static_cast<size_t>(width / 2),
                               static_cast<size_t>(width / 2)};
    // The blocks are transformed in pairs as soon as both are read; each
    // lands in its own place, so the order does not change the picture.
    alignas(32) int16_t blocks[2][64];
    // Used only when all six blocks are coded, and separate from blocks, so a pending block held
    // there survives that path.
    alignas(32) int16_t six[6][kRTjpegDownSlots];
    int lasts[6] = {};
    const int16_t *lumaDown = c.tables.lumaDequantDown.data(),
                  *chromaDown = c.tables.chromaDequantDown.data();
    const bool twoAtOnce = RTjpegHasAvx2Transform();
    const int16_t *pending = nullptr;
    uint8_t *pendingPlace = nullptr;
    size_t pendingPitch = 0;
    int k = 0;
    // Serves only the error messages: 240 lines start at 120 and lose 8 per macroblock row.
    int toGo = height / 2;
    for (int my = 0; my < height; my += 16, toGo -= 8) {
        for (int mx = 0; mx < width; mx += 16) {
            const unsigned absent = RTjpegMacroblockBits(bitmap, bitmapBytes, k);
            if (absent == 0x3Fu) {  // nothing of this macroblock is coded
                // k indexes the bitmap, so it has to move past skipped blocks as well.
                k += 6;
                continue;
            }
            if (absent == 0 && twoAtOnce) {
                // All six blocks: read them, then transform them in three pairs.
                int read = 0;
                // A block's length is known only once it is read, so the first failure hides where
                // the later ones start and ends the loop.
                for (; read < 6; ++read) {
                    const int used = RTjpegStreamToDownBlock(six[read], frame + pos, length - pos,
                                                             read < 4 ? lumaDown : chromaDown, lasts[read]);
                    if (used == 0) break;
                    pos += static_cast<size_t>(used);
                }
                uint8_t *y = planes[0] + static_cast<size_t>(my) * pitches[0] + mx;
                uint8_t *places[6] = {y,
                                      y + 8,
                                      y + 8 * pitches[0],
                                      y + 8 * pitches[0] + 8,
                                      planes[1] + static_cast<size_t>(my / 2) * pitches[1] + mx / 2,
                                      planes[2] + static_cast<size_t>(my / 2) * pitches[2] + mx / 2};
                const size_t blockPitch[6] = {pitches[0], pitches[0], pitches[0],
                                              pitches[0], pitches[1], pitches[2]};
                int b = 0;
                // Only blocks that were read are transformed: with read = 3, blocks 0 and 1 go as
                // a pair and block 2 alone below.
                for (; b + 1 < read; b += 2)
                    RTjpegInverseDctTwoDownAvx2(six[b], lasts[b], places[b], blockPitch[b], six[b + 1],
                                                lasts[b + 1], places[b + 1], blockPitch[b + 1]);
                if (b < read) RTjpegInverseDctDown(six[b], places[b], blockPitch[b]);
                if (read < 6) {
                    // May be left from an earlier macroblock; it was read correctly, so it is
                    // still drawn before giving up.
                    if (pending) RTjpegInverseDct(pending, pendingPlace, pendingPitch);
                    std::fprintf(stderr, "RTjpegdecompressYUV420 decompress error %d %d, %d %d\n", toGo, mx,
                                 static_cast<int>(pos), static_cast<int>(length));
                    return 0;
                }
                k += 6;
                continue;
            }
            for (int b = 0; b < 6; ++b, ++k) {
                if ((absent >> b) & 1u) continue;
                const BlockPlace place = blockPlace(b, mx, my);
                const int16_t *dequant = place.plane == 0 ? lumaDown : chromaDown;
                // Takes the buffer the pending block does not occupy, as those coefficients are
                // still to be transformed.
                int16_t *block = blocks[pending == blocks[0] ? 1 : 0];
                const int used = RTjpegStreamToBlockQuick(block, frame + pos, length - pos, dequant);
                if (used == 0) {
                    if (pending) RTjpegInverseDct(pending, pendingPlace, pendingPitch);
                    std::fprintf(stderr, "RTjpegdecompressYUV420 decompress error %d %d, %d %d\n", toGo, mx,
                                 static_cast<int>(pos), static_cast<int>(length));
                    return 0;
                }
                pos += static_cast<size_t>(used);
                const size_t pitch = pitches[place.plane];
                uint8_t *at = planes[place.plane] + place.y * pitch + place.x;
                if (!pending) {
                    pending = block;
                    pendingPlace = at;
                    pendingPitch = pitch;
                    continue;
                }
                // The two blocks may lie in different planes or macroblocks, so each brings its
                // own place and pitch.
                if (twoAtOnce)
                    RTjpegInverseDctTwoAvx2(pending, pendingPlace, pendingPitch, block, at, pitch);
                else {
                    RTjpegInverseDct(pending, pendingPlace, pendingPitch);
                    RTjpegInverseDct(block, at, pitch);
                }
                pending = nullptr;
            }
        }
    }
    // An odd number of blocks read one by one leaves the last without a partner.
    if (pending) RTjpegInverseDct(pending, pendingPlace, pendingPitch);
    return 1;
}

}  // namespace nw
