#include "audio/g72x_frame.h"

#include <algorithm>
#include <cstring>

#include "audio/sound_codec_table.h"
#include "platform/byte_io.h"

namespace nw {

int EncodeG72xFrame(const uint8_t *input, int inputBytes, uint8_t *frame, int type, G72xState &state) {
    const SoundCodecInfo *info = FindSoundCodec(type);
    if (!info || info->codeBits == 0) return 0;
    const int n = info->codeBits;
    const bool linear = info->coding == SampleCoding::kLinear16;
    const int step = linear ? 2 : 1;
    const int samples = std::min(inputBytes / step, info->codesPerFrame);
    int position = 0;
    state.bits = {};
    for (int i = 0; i < samples; ++i) {
        int sample = linear ? static_cast<int16_t>(LoadU16(input + 2 * i)) : input[i];
        PackBits(state.bits, frame, position, state.coder.Encode(sample, info->coding), n);
    }
    while (state.bits.count > 0) PackBits(state.bits, frame, position, 0, n);
    state.bits = {};
    if (position < info->frameBytes) std::memset(frame + position, 0, info->frameBytes - position);
    return info->frameBytes;
}

int DecodeG72xFrame(const uint8_t *frame, int frameBytes, uint8_t *output, int type, G72xState &state) {
    const SoundCodecInfo *info = FindSoundCodec(type);
    if (!info || info->codeBits == 0) return 0;
    const int n = info->codeBits;
    const bool linear = info->coding == SampleCoding::kLinear16;
    const int length = std::min(frameBytes, info->codeBytes);
    int position = 0;
    int written = 0;
    int code = 0;
    state.bits = {};
    for (int i = 0; i < info->codesPerFrame && UnpackBits(state.bits, frame, position, length, code, n);
         ++i) {
        int sample = state.coder.Decode(code, info->coding);
        if (linear) {
            StoreU16(output + written, static_cast<uint16_t>(sample));
            written += 2;
        } else {
            output[written++] = static_cast<uint8_t>(sample);
        }
    }
    state.bits = {};
    return written;
}

}  // namespace nw
