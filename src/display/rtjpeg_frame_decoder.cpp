#include "display/rtjpeg_frame_decoder.h"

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

}  // namespace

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
    const bool fresh = yuvPicture.empty() || yuvWidth != width || yuvHeight != height;
    if (fresh && length < shape.minimumBytes) {
        // A new picture is made only for a frame that can hold what it
        // announces: every block it codes takes at least two bytes.
        std::fprintf(stderr, "ERROR: RTjpeg frame of %zu bytes cannot hold a %dX%d picture\n", length, width,
                     height);
        return false;
    }
    if (fresh) yuvPicture.clear();
    if (yuvPicture.empty()) {
        try {
            yuvPicture.resize(lumaSize * 3 / 2);
        } catch (const std::bad_alloc &) {
            std::fputs("RTjpeg: Could not allocate memory\n", stderr);
            yuvPicture = {};
            yuvWidth = yuvHeight = 0;
            return false;
        }
        fillBlack(yuvPicture, lumaSize);
        yuvWidth = width;
        yuvHeight = height;
    }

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
    convert(picture.pixels.data(), y, y + lumaSize, y + lumaSize * 5 / 4, width, height, width * 4, width,
            width / 2);
    return true;
}

std::optional<RtjpegPicture> decodeRtjpegFrame(std::unique_ptr<RTjpegContext> &context,
                                               std::vector<uint8_t> &yuvPicture, int &yuvWidth,
                                               int &yuvHeight, const uint8_t *frame, size_t length) {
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
    picture.pixels.swap(pixels);
    const bool ok = decodeRtjpegFrame(owned, yuvPicture, yuvWidth, yuvHeight, frame, length, picture);
    context = owned.release();
    pixels.swap(picture.pixels);
    if (!ok) return false;
    if (width) *width = picture.width;
    if (height) *height = picture.height;
    if (bytesPerPixel) *bytesPerPixel = picture.bytesPerPixel;
    return true;
}

}  // namespace nw
