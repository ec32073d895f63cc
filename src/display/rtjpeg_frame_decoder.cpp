#include "display/rtjpeg_frame_decoder.h"

#include "display/rtjpeg_delta.h"
#include "display/yuv_convert.h"

#include <algorithm>

namespace nw {

namespace {

// A fresh picture is black.
void fillBlack(std::vector<uint8_t> &yuv, size_t lumaSize) {
    std::fill(yuv.begin(), yuv.begin() + lumaSize, uint8_t{16});
    std::fill(yuv.begin() + lumaSize, yuv.end(), uint8_t{128});
}

} // namespace

std::optional<RtjpegPicture> decodeRtjpegFrame(std::unique_ptr<RTjpegContext> &context,
                                               std::vector<uint8_t> &yuvPicture, int &yuvWidth,
                                               int &yuvHeight, const uint8_t *frame, size_t length) {
    if (!context) {
        InitYuvConverter(32, 2);
        context = RTjpegInit();
        RTjpegSetFormat(*context, 0);
        RTjpegReset(*context);
    }
    if (frame == nullptr || length < static_cast<size_t>(kRTjpegHeaderBytes)) return std::nullopt;
    const int width = frame[6] | (frame[7] << 8);
    const int height = frame[8] | (frame[9] << 8);
    if (!RTjpegValidSize(width, height)) return std::nullopt;

    const size_t lumaSize = static_cast<size_t>(width) * height;
    if (!yuvPicture.empty() && (yuvWidth != width || yuvHeight != height)) yuvPicture.clear();
    if (yuvPicture.empty()) {
        yuvPicture.resize(lumaSize * 3 / 2);
        fillBlack(yuvPicture, lumaSize);
        yuvWidth = width;
        yuvHeight = height;
    }

    const bool complete = RTjpegdecompressYUV420(*context, frame, length, yuvPicture) == 1;
    if (context->width != yuvWidth || context->height != yuvHeight) return std::nullopt;

    YuvConverter convert = CurrentYuvConverter();
    if (convert == nullptr) convert = InitYuvConverter(32, 2);
    RtjpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.complete = complete;
    picture.pixels.resize(lumaSize * 4);
    const uint8_t *y = yuvPicture.data();
    convert(picture.pixels.data(), y, y + lumaSize, y + lumaSize * 5 / 4, width, height, width * 4,
            width, width / 2);
    return picture;
}

} // namespace nw
