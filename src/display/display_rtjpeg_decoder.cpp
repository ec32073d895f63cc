/*
 * Runs a compressed frame through decodeRtjpegFrame with the display's YUV picture and this
 * object's context, then moves the resulting pixels out to the caller.
 */
#include "display/display_rtjpeg_decoder.h"

#include "connection/camera_display.h"
#include "display/rtjpeg_frame_decoder.h"

namespace nw {

bool DisplayRtjpegDecoder::decodeFrame(CameraDisplay &d, const uint8_t *data, int size,
                                       std::vector<uint8_t> &out, int *width, int *height,
                                       int *bytesPerPixel) {
    if (!data || size <= 0) return false;
    auto picture = decodeRtjpegFrame(context_, d.yuvPicture, d.yuvWidth, d.yuvHeight, data,
                                     static_cast<size_t>(size));
    d.rtjpegContext = context_.get();
    if (!picture) return false;
    // Reached only with a picture, so a refused frame leaves out, the sizes and bytesPerPixel as
    // the caller had them.
    out = std::move(picture->pixels);
    *width = picture->width;
    *height = picture->height;
    *bytesPerPixel = picture->bytesPerPixel;
    return true;
}

}  // namespace nw
