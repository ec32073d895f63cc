// The pipeline's RTjpeg decoding: the display's own decoder, which keeps its
// context and YUV picture in the display record (the context is released with
// the display's other decoders, RTjpegClose).
#pragma once

#include "display/pipeline_hooks.h"

namespace nw {

class DisplayRtjpegDecoder : public RtjpegFrameDecoder {
public:
    bool decodeFrame(CameraDisplay &display, const uint8_t *data, int size, std::vector<uint8_t> &out,
                     int *width, int *height, int *bytesPerPixel) override;
};

// The one instance (it holds no state of its own).
RtjpegFrameDecoder &displayRtjpegDecoder();

}  // namespace nw
