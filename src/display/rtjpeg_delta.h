// RTjpeg frames: the encoder keeps the coding of every block with the number
// of the frame in which it last changed, and builds for each receiver a frame
// that carries only the blocks changed since the last frame built for it. The
// decoder applies such a frame to a persistent YUV 4:2:0 picture.
//
// Frame layout (little-endian): u32 length (20 + bitmap + coded bytes, i.e. the
// bytes written plus 4; the frame is passed on with this length and its last 4
// bytes are zero), u8 20, u8 0, u16 width, u16 height, u16 key-interval
// counter (1..key rate; 0 in a frame that codes every block), u8 quality,
// u8 luma threshold, u8 chroma threshold, u8 counter low byte; then one bit
// per block (least significant first, set = block absent) and the coded
// blocks of the clear bits in block order.
//
// Block order: 16x16 macroblocks row by row; in each, Y(x, y), Y(x + 8, y),
// Y(x, y + 8), Y(x + 8, y + 8), U(x / 2, y / 2), V(x / 2, y / 2).
#pragma once

#include "display/rtjpeg_context.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace nw {

inline constexpr int kRTjpegHeaderBytes = 16;

// The encoder's output of one picture. The caller keeps it from one
// compression to the next; it starts empty.
struct RTjpegBlockStore {
    int32_t width = 0, height = 0, quality = 0, lumaThreshold = 0, chromaThreshold = 0;
    int32_t frameNumber = 0;
    std::vector<uint8_t> codedLength;  // per block
    std::vector<uint32_t> lastChange;  // frame number of the block's last change, per block
    std::vector<uint8_t> coded;        // every block's coding, back to back in block order
};

inline int RTjpegBitmapBytes(int width, int height) { return (width * height * 3 / 128 + 7) / 8; }

// The bits of the six blocks of the macroblock whose first block is k, the
// first in bit 0 (a set bit: the block is not coded).
inline unsigned RTjpegMacroblockBits(const uint8_t *bitmap, int bitmapBytes, int k) {
    const int at = k / 8;
    unsigned w = bitmap[at];
    if (at + 1 < bitmapBytes) w |= static_cast<unsigned>(bitmap[at + 1]) << 8;
    return (w >> (k % 8)) & 0x3Fu;
}

// Compresses the planes (Y width x height, U and V width/2 x height/2, in the
// context's size) into the store. 0, or -1 when the context is not sized as
// an encoder (size set and key rate above 0).
int RTjpegCompressYUV420(RTjpegContext &context, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                         RTjpegBlockStore &store);

// Builds the frame for this context's receiver into `out` (sized to the
// length value). Returns the length value, 0 when the store holds no picture.
int RTjpegMakeDeltaFrame(RTjpegContext &context, std::vector<uint8_t> &out, const RTjpegBlockStore &store);

// The shortest coding of a block (its DC byte and a byte for an empty rest).
inline constexpr int kRTjpegMinBlockBytes = 2;

// What a frame's header and bitmap announce.
struct RTjpegFrameShape {
    int width = 0, height = 0;
    int blockCount = 0;       // blocks of the picture
    int codedBlocks = 0;      // blocks the bitmap says this frame codes
    size_t minimumBytes = 0;  // header + bitmap + the shortest coding of each coded block
};

// Reads the header and bitmap of a frame without sizing anything for it.
// False when the frame is shorter than its header, its size is not a
// multiple of 16 within 16..4000, or it is shorter than its bitmap.
bool RTjpegReadFrameShape(const uint8_t *frame, size_t length, RTjpegFrameShape &shape);

// Applies `length` bytes of a frame to `picture` (Y, then U at width x height,
// V at width x height x 5 / 4). 1, or 0 when the frame is refused or cut short;
// blocks decoded before the cut stay in the picture.
int RTjpegdecompressYUV420(RTjpegContext &context, const uint8_t *frame, size_t length,
                           std::span<uint8_t> picture);

}  // namespace nw
