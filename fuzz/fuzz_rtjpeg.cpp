// RTjpeg frames one after another into the same decoding state, as a display
// receives them: each frame is a part of the input.
#include "display/rtjpeg_frame_decoder.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::Input in(data, size);
    std::unique_ptr<nw::RTjpegContext> context;
    std::vector<uint8_t> yuv;
    int w = 0, h = 0;
    nw::RtjpegPicture picture;
    for (const nwfuzz::Bytes &frame : nwfuzz::SplitParts(in, 3))
        nw::decodeRtjpegFrame(context, yuv, w, h, frame.data(), frame.size(), picture);
    return 0;
}
