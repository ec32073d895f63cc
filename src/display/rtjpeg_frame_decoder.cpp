/*
 * Applies a received frame to a persistent YUV picture and converts the result to 32-bit pixels,
 * checking the frame's announced shape before allocating a picture for it. Two forms of
 * decodeRtjpegFrame wrap the main one, for a new picture and for a raw owning pointer with a plain
 * buffer. The context remembers the address, byte count and converter of the last conversion,
 * which lets a later frame convert just the macroblocks it codes. Code that writes to that pixel
 * buffer in between has to call forgetRtjpegPixels before the next frame.
 */
#include "display/rtjpeg_frame_decoder.h"

#include "display/rtjpeg_block_order.h"
#include "display/rtjpeg_delta.h"
#include "display/yuv_convert.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace nw {

namespace {

// A fresh picture is black.
void fillBlack(std::vector<uint8_t> &yuv, size_t lumaSize) {
    std::fill(yuv.begin(), yuv.begin() + lumaSize, uint8_t{16});
    std::fill(yuv.begin() + lumaSize, yuv.end(), uint8_t{128});
}

// Converts the macroblocks the frame codes (any of their six blocks), in runs
// along each macroblock row; the rest of the pixels are still those of the
// picture as it was.
void convertCodedMacroblocks(YuvConverter convert, const uint8_t *frame, uint8_t *pixels, const uint8_t *yuv,
                             int width, int height) {
    const uint8_t *bitmap = frame + kRTjpegHeaderBytes;  // a set bit: the block is not coded
    const int bitmapBytes = RTjpegBitmapBytes(width, height);
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const uint8_t *y = yuv, *u = yuv + lumaSize, *v = yuv + lumaSize * 5 / 4;
    const int across = width / 16;
    int k = 0;
    for (int my = 0; my < height; my += 16) {
        int runStart = -1;
        // One step past the last macroblock, coded is false, so a run that reaches the right edge
        // is converted too.
        for (int m = 0; m <= across; ++m, k += 6) {
            const bool coded = m < across && RTjpegMacroblockBits(bitmap, bitmapBytes, k) != 0x3Fu;
            if (coded && runStart < 0) runStart = m;
            if (!coded && runStart >= 0) {
                const int mx = runStart * 16, run = (m - runStart) * 16;
                // With width 64, my 16 and a run over macroblocks 1 and 2, mx is 16 and run 32:
                // luma starts at 16 * 64 + 16 = 1040, pixels at byte 4160, chroma at 8 * 32 + 8 =
                // 264.
                convert(pixels + (static_cast<size_t>(my) * width + mx) * 4,
                        y + static_cast<size_t>(my) * width + mx,
                        u + static_cast<size_t>(my / 2) * (width / 2) + mx / 2,
                        v + static_cast<size_t>(my / 2) * (width / 2) + mx / 2, run, 16, width * 4, width,
                        width / 2);
                runStart = -1;
            }
        }
        k -= 6;  // the step past the row's end counted no macroblock
    }
}

}  // namespace

// A null address can't match a filled pixel buffer, so the next frame takes the full conversion.
void forgetRtjpegPixels(RTjpegContext *context) {
    if (context) context->convertedPixels = nullptr;
}

bool decodeRtjpegFrame(std::unique_ptr<RTjpegContext> &context, std::vector<uint8_t> &yuvPicture,
                       int &yuvWidth, int &yuvHeight, const uint8_t *frame, size_t length,
                       RtjpegPicture &picture) {
    if (!context) {
        InitYuvConverter(32, 2);
        context = RTjpegInit();
        RTjpegSetFormat(*context, 0);
        RTjpegReset(*context);
    }
    RTjpegFrameShape shape;
    if (!RTjpegReadFrameShape(frame, length, shape)) return false;
    const int width = shape.width, height = shape.height;

    const size_t lumaSize = static_cast<size_t>(width) * height;
    // Must be worked out before the picture is resized below; it also forces a full conversion
    // later on.
    const bool fresh = yuvPicture.empty() || yuvWidth != width || yuvHeight != height;
    if (fresh && length < shape.minimumBytes) {
        // A new picture is made only for a frame that can hold what it
        // announces: every block it codes takes at least two bytes.
        std::fprintf(stderr, "ERROR: RTjpeg frame of %zu bytes cannot hold a %dX%d picture\n", length, width,
                     height);
        return false;
    }
    // Emptying the vector sends a change of size through the same allocation and black fill as the
    // first picture.
    if (fresh) yuvPicture.clear();
    if (yuvPicture.empty()) {
        try {
            // A 320x240 picture takes 115200 bytes: Y at 0, U at 76800, V at 96000.
            yuvPicture.resize(lumaSize * 3 / 2);
        } catch (const std::bad_alloc &) {
            std::fputs("RTjpeg: Could not allocate memory\n", stderr);
            yuvPicture = {};
            // The zero size goes with the emptied picture, so the next frame starts afresh.
            yuvWidth = yuvHeight = 0;
            return false;
        }
        fillBlack(yuvPicture, lumaSize);
        yuvWidth = width;
        yuvHeight = height;
    }

    // A frame that was cut short still goes on to conversion, because the blocks decoded before
    // the cut are already in the picture; the caller learns of it through picture.complete.
    const bool complete = RTjpegdecompressYUV420(*context, frame, length, yuvPicture) == 1;
    if (context->width != yuvWidth || context->height != yuvHeight) return false;

    YuvConverter convert = CurrentYuvConverter();
    if (convert == nullptr) convert = InitYuvConverter(32, 2);
    try {
        picture.pixels.resize(lumaSize * 4);
    } catch (const std::bad_alloc &) {
        std::fputs("RTjpeg: Could not allocate memory\n", stderr);
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.bytesPerPixel = 4;
    picture.complete = complete;
    const uint8_t *y = yuvPicture.data();
    RTjpegContext &c = *context;
    // The partial path needs the old pixels to match the old picture. A 320x240 picture followed
    // by a 240x320 one has the same byte count and may reuse the same buffer, so the address and
    // size tests alone would miss the change; fresh catches it.
    if (!fresh && c.convertedPixels == picture.pixels.data() && c.convertedBytes == lumaSize * 4 &&
        c.convertedBy == reinterpret_cast<const void *>(convert)) {
        convertCodedMacroblocks(convert, frame, picture.pixels.data(), y, width, height);
    } else {
        convert(picture.pixels.data(), y, y + lumaSize, y + lumaSize * 5 / 4, width, height, width * 4, width,
                width / 2);
    }
    c.convertedPixels = picture.pixels.data();
    c.convertedBytes = lumaSize * 4;
    c.convertedBy = reinterpret_cast<const void *>(convert);
    return true;
}

std::optional<RtjpegPicture> decodeRtjpegFrame(std::unique_ptr<RTjpegContext> &context,
                                               std::vector<uint8_t> &yuvPicture, int &yuvWidth,
                                               int &yuvHeight, const uint8_t *frame, size_t length) {
    // The picture is new, so it holds no earlier conversion, even where the
    // allocator hands back the address of the one before.
    forgetRtjpegPixels(context.get());
    RtjpegPicture picture;
    if (!decodeRtjpegFrame(context, yuvPicture, yuvWidth, yuvHeight, frame, length, picture))
        return std::nullopt;
    return picture;
}

bool decodeRtjpegFrame(RTjpegContext *&context, std::vector<uint8_t> &yuvPicture, int &yuvWidth,
                       int &yuvHeight, const uint8_t *frame, size_t length, std::vector<uint8_t> &pixels,
                       int *width, int *height, int *bytesPerPixel) {
    std::unique_ptr<RTjpegContext> owned(context);
    RtjpegPicture picture;
    // Swapping vectors keeps the storage address, so the main form can recognise the buffer it
    // filled last time; a copy would force a full conversion for each frame.
    picture.pixels.swap(pixels);
    const bool ok = decodeRtjpegFrame(owned, yuvPicture, yuvWidth, yuvHeight, frame, length, picture);
    // Handed back on failure as well: the context may have been created during this call, and the
    // caller owns it.
    context = owned.release();
    pixels.swap(picture.pixels);
    if (!ok) return false;
    if (width) *width = picture.width;
    if (height) *height = picture.height;
    if (bytesPerPixel) *bytesPerPixel = picture.bytesPerPixel;
    return true;
}

}  // namespace nw
