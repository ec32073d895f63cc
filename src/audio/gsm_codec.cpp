#include "audio/gsm_codec.h"

#include <cstring>

extern "C" {
#include <gsm.h>
}

namespace nw {

GsmCodec::GsmCodec() : handle_(gsm_create()) {}

GsmCodec::~GsmCodec() {
    if (handle_) gsm_destroy(static_cast<gsm>(handle_));
}

void GsmCodec::Encode(const int16_t *samples, uint8_t *frame) {
    if (!handle_) {
        std::memset(frame, 0, kGsmFrameBytes);
        return;
    }
    gsm_signal in[kGsmFrameSamples];
    std::memcpy(in, samples, sizeof in);
    gsm_encode(static_cast<gsm>(handle_), in, frame);
}

bool GsmCodec::Decode(const uint8_t *frame, int16_t *samples) {
    gsm_byte in[kGsmFrameBytes];
    std::memcpy(in, frame, sizeof in);
    gsm_signal out[kGsmFrameSamples];
    if (!handle_ || gsm_decode(static_cast<gsm>(handle_), in, out) != 0) {
        std::memset(samples, 0, kGsmFrameSamples * sizeof(int16_t));
        return false;
    }
    std::memcpy(samples, out, sizeof out);
    return true;
}

}  // namespace nw
