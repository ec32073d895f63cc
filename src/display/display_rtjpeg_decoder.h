// The pipeline's RTjpeg decoding for one display: the display's persistent
// YUV picture and a decoding context that this object owns.
#pragma once

#include <memory>

#include "display/pipeline_hooks.h"
#include "display/rtjpeg_context.h"

namespace nw {

class DisplayRtjpegDecoder : public RtjpegFrameDecoder {
public:
    bool decodeFrame(CameraDisplay &display, const uint8_t *data, int size,
                     std::vector<uint8_t> &out, int *width, int *height,
                     int *bytesPerPixel) override;

private:
    std::unique_ptr<RTjpegContext> context_;
};

}  // namespace nw
