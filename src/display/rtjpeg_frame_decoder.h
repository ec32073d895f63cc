// The display's RTjpeg decoder: applies a received frame to the display's
// persistent YUV picture and converts the result to 32-bit pixels.
#pragma once

#include "display/rtjpeg_context.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace nw {

struct RtjpegPicture {
    std::vector<uint8_t> pixels;  // rows top to bottom, bytes B, G, R, x
    int width = 0, height = 0;
    int bytesPerPixel = 4;
    bool complete = true;  // false: the frame was cut short, the picture is partly updated
};

// `context`, `yuvPicture`, `yuvWidth` and `yuvHeight` are the display's
// decoding state, kept between frames (start with an empty context and
// picture). No picture (false) for a frame whose size is not a multiple of 16
// within 16..4000, that is shorter than its header and block bitmap, or that
// would start a new picture (the first, or one of another size) with fewer
// bytes than the blocks it announces need. The pixels go into
// `picture`, whose buffer is reused while the size stays the same; while it
// still holds what the decoder converted into it last, only the macroblocks
// the frame codes are converted again.
bool decodeRtjpegFrame(std::unique_ptr<RTjpegContext> &context, std::vector<uint8_t> &yuvPicture,
                       int &yuvWidth, int &yuvHeight, const uint8_t *frame, size_t length,
                       RtjpegPicture &picture);

// The same for a display that keeps its context as an owning pointer (freed
// with RTjpegClose) and its pixels in a plain buffer: false, or the pixels in
// `pixels` with the size and 4 bytes per pixel reported.
bool decodeRtjpegFrame(RTjpegContext *&context, std::vector<uint8_t> &yuvPicture, int &yuvWidth,
                       int &yuvHeight, const uint8_t *frame, size_t length, std::vector<uint8_t> &pixels,
                       int *width, int *height, int *bytesPerPixel);

// The pixel buffer the decoder converted into last is written by someone
// else: the next frame converts the whole picture again.
void forgetRtjpegPixels(RTjpegContext *context);

// The same into a new picture.
std::optional<RtjpegPicture> decodeRtjpegFrame(std::unique_ptr<RTjpegContext> &context,
                                               std::vector<uint8_t> &yuvPicture, int &yuvWidth,
                                               int &yuvHeight, const uint8_t *frame, size_t length);

}  // namespace nw
