/*
 * Adapts the display record to the RTjpeg frame decoder: context, YUV picture and picture size
 * live in the display, so one static decoder object can serve several displays.
 */
#include "display/rtjpeg_display_decoder.h"

#include "connection/camera_display.h"
#include "display/rtjpeg_frame_decoder.h"

namespace nw {

bool DisplayRtjpegDecoder::decodeFrame(CameraDisplay &d, const uint8_t *data, int size,
                                       std::vector<uint8_t> &out, int *width, int *height,
                                       int *bytesPerPixel) {
    // A negative size must stop here, since the cast below would turn it into a huge length.
    if (!data || size <= 0) return false;
    return decodeRtjpegFrame(d.rtjpegContext, d.yuvPicture, d.yuvWidth, d.yuvHeight, data,
                             static_cast<size_t>(size), out, width, height, bytesPerPixel);
}

RtjpegFrameDecoder &displayRtjpegDecoder() {
    static DisplayRtjpegDecoder decoder;
    return decoder;
}

}  // namespace nw
