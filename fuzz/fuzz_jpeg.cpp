// JPEG frames as a DVR or a movie file holds them, decoded into pixels.
#include "display/jpeg_coding.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> out;
    int w = 0, h = 0;
    nw::decodeJpegInto(data, size, out, &w, &h, size % 2 == 0);
    return 0;
}
