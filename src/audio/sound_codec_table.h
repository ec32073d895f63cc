// The coded-frame formats of sound streams and files. Every stream is 8000 Hz
// mono; the program itself codes type 0 and decodes any of the six.
#pragma once

#include <cstdint>
#include <string>

#include "audio/g726.h"

namespace nw {

constexpr int kGsmCodecType = 0;
constexpr int kSoundCodecTypes = 6;
constexpr int kSoundInputBytes = 320;     // bytes given to one encode call
constexpr int kMaxDecodedBytes = 320;     // bytes one decode call writes at most
constexpr int kMaxDecodedSamples = 320;   // samples one frame holds at most
constexpr int kMixerFrameSamples = 160;   // samples of one mixer slot / one capture buffer
constexpr int kMaxSoundFrameBytes = 200;  // the largest coded frame of any type

struct SoundCodecInfo {
    int type;
    int codeBits;         // 0 for GSM
    int codesPerFrame;    // samples coded from the 320 input bytes
    int frameBytes;       // size of a coded frame on the wire and in files
    int codeBytes;        // bytes of the frame that carry codes
    SampleCoding coding;  // sample coding at the codec's edge
};

// The table row of a codec type, or nullptr for an unknown type.
const SoundCodecInfo *FindSoundCodec(int type);

// Samples one decoded frame holds (160 or 320); 0 for an unknown type.
int DecodedSamplesPerFrame(int type);

// Duration of one coded frame in microseconds: one 160-sample block lasts
// 1,000,000 / (rate / 160) us, and frames of 320 samples last two blocks.
// 0 when the type is unknown or the rate is below 160.
int32_t SoundFrameDurationUs(int type, int rate);

// The format a stream header or a sound file announces.
struct SoundStreamFormat {
    int codecType = kGsmCodecType;
    int channels = 1;
    int rate = 8000;
    int bits = 16;
    int frameBytes = 33;
};

// Empty when the format can be decoded, else the reason it cannot: an unknown
// codec type, a frame size other than the type's, a rate below 160 or a
// channel count below 1.
std::string CheckSoundStreamFormat(const SoundStreamFormat &format);
// The same for a stream or file header, which also gives the frames per sync
// mark (at least 1).
std::string CheckSoundStreamFormat(const SoundStreamFormat &format, int framesPerSync);

}  // namespace nw
