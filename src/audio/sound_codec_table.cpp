#include "audio/sound_codec_table.h"

namespace nw {
namespace {

constexpr SoundCodecInfo kCodecs[kSoundCodecTypes] = {
    {0, 0, 160, 33, 33, SampleCoding::kLinear16}, {1, 4, 320, 160, 160, SampleCoding::kUlaw},
    {2, 3, 320, 120, 120, SampleCoding::kUlaw},   {3, 5, 320, 200, 200, SampleCoding::kUlaw},
    {4, 4, 320, 160, 160, SampleCoding::kAlaw},   {5, 4, 160, 160, 80, SampleCoding::kLinear16},
};

}  // namespace

const SoundCodecInfo *FindSoundCodec(int type) {
    if (type < 0 || type >= kSoundCodecTypes) return nullptr;
    return &kCodecs[type];
}

int DecodedSamplesPerFrame(int type) {
    const SoundCodecInfo *info = FindSoundCodec(type);
    if (!info) return 0;
    return info->coding == SampleCoding::kLinear16 ? info->codesPerFrame : kSoundInputBytes;
}

int32_t SoundFrameDurationUs(int type, int rate) {
    int samples = DecodedSamplesPerFrame(type);
    if (samples == 0 || rate < 160) return 0;
    return (samples / kMixerFrameSamples) * (1000000 / (rate / 160));
}

std::string CheckSoundStreamFormat(const SoundStreamFormat &format) {
    const SoundCodecInfo *info = FindSoundCodec(format.codecType);
    if (!info) return "unknown sound codec type " + std::to_string(format.codecType);
    if (format.frameBytes != info->frameBytes)
        return "sound frame size " + std::to_string(format.frameBytes) + " does not fit codec type " +
               std::to_string(format.codecType);
    if (format.rate < 160) return "sound sample rate " + std::to_string(format.rate) + " too low";
    if (format.channels < 1) return "sound channel count " + std::to_string(format.channels) + " invalid";
    return {};
}

std::string CheckSoundStreamFormat(const SoundStreamFormat &format, int framesPerSync) {
    std::string problem = CheckSoundStreamFormat(format);
    if (problem.empty() && framesPerSync < 1)
        problem = "sound frames per sync " + std::to_string(framesPerSync) + " invalid";
    return problem;
}

}  // namespace nw
