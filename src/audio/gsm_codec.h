// GSM 06.10 full-rate coding of 160 16-bit samples into a 33-byte frame,
// through libgsm.
#pragma once

#include <cstdint>

namespace nw {

constexpr int kGsmFrameBytes = 33;
constexpr int kGsmFrameSamples = 160;

class GsmCodec {
public:
    GsmCodec();
    ~GsmCodec();
    GsmCodec(const GsmCodec &) = delete;
    GsmCodec &operator=(const GsmCodec &) = delete;

    bool ok() const { return handle_ != nullptr; }
    void Encode(const int16_t *samples, uint8_t *frame);
    // False for a frame that is not a GSM frame; the samples are then silence.
    bool Decode(const uint8_t *frame, int16_t *samples);

private:
    void *handle_;
};

}  // namespace nw
