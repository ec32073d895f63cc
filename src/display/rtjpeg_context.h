// The RTjpeg codec context: quantiser tables, picture size, the encoder's
// reference coefficients and coded-block slots, and the frame counters.
#pragma once

#include "display/rtjpeg_tables.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nw {

// Pictures are YUV 4:2:0 with width and height multiples of 16 in this range.
inline constexpr int kRTjpegMinSize = 16;
inline constexpr int kRTjpegMaxSize = 4000;
// The rolling refresh clears a fiftieth of the reference per frame, so a key
// interval longer than 50 frames would run past the picture.
inline constexpr int kRTjpegMaxKeyRate = 50;
inline constexpr int kRTjpegMaxThreshold = 16;
// Room for one coded block per slot (the longest coding is 66 bytes).
inline constexpr int kRTjpegSlotBytes = 66;

struct RTjpegContext {
    int16_t block[64] = {};  // the block being transformed, quantised or decoded
    RTjpegQuantTables tables;
    int32_t width8 = 0, width16 = 0, lumaSize = 0, chromaSize = 0;
    // Encoder state (present while the key rate is above 0 and a size is set).
    std::vector<int16_t> reference;   // quantised coefficients last coded, 64 per block
    std::vector<uint8_t> slots;       // last coding of each block, kRTjpegSlotBytes apart
    std::vector<uint8_t> slotLength;  // its length; 0 for a block never coded
    int32_t keyCounter = 0, lastFrameSent = 0, frameNumber = 0;
    int32_t width = 0, height = 0;
    int32_t quality = 0, format = 0;
    uint64_t lumaMask = 0, chromaMask = 0;  // the thresholds in four 16-bit lanes
    uint16_t lumaThreshold = 0, chromaThreshold = 0;
    int32_t keyRate = 0;
    int32_t mmx = 0;  // use the multimedia-extension forms (same results, except the change test)
    // The display decoder's pixel buffer that holds the conversion of the
    // decoded picture as it now stands, with the routine that made it (null:
    // none): a delta frame then converts only the macroblocks it codes.
    const uint8_t *convertedPixels = nullptr;
    size_t convertedBytes = 0;
    const void *convertedBy = nullptr;

    int blockCount() const { return width * height * 3 / 128; }
};

// A zeroed context; its multimedia-extension flag comes from the processor.
std::unique_ptr<RTjpegContext> RTjpegInit();
void RTjpegClose(std::unique_ptr<RTjpegContext> &context);
void RTjpegClose(RTjpegContext *context);  // for an owner that keeps a plain pointer

// Clamps to 1..255 (written back) and rebuilds the tables when the clamped
// quality differs from the current one.
void RTjpegSetQuality(RTjpegContext &context, int &quality);
void RTjpegSetFormat(RTjpegContext &context, int format);
// 0, or -1 for a size that is not a multiple of 16 within 16..4000 (nothing
// changes then) or when the encoder's buffers cannot be allocated.
int RTjpegSetSize(RTjpegContext &context, int width, int height);
// Clamps the key rate to 0..50 and the thresholds to 0..16 (written back).
void RTjpegSetIntra(RTjpegContext &context, int &keyRate, int &lumaThreshold, int &chromaThreshold);
// The next frame built for this context's receiver is a complete one.
void RTjpegReset(RTjpegContext &context);

// Whether a width and height can be coded.
bool RTjpegValidSize(int width, int height);

}  // namespace nw
