// The sound codecs on any bytes: frames of a codec type the input picks go
// through the frame ring's decoder (every type), the ADPCM frame decoder with
// any frame length, and the GSM decoder.
#include "audio/g711.h"
#include "audio/g72x_frame.h"
#include "audio/gsm_codec.h"
#include "audio/sound_codec_table.h"
#include "audio/sound_frame_ring.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::Input in(data, size);
    const int type = in.u8() % 8;
    const int frameLength = in.u8();
    const nwfuzz::Bytes codes = in.rest();

    if (auto ring = nw::CreateSoundFrameRing(type)) {
        const size_t frameBytes = static_cast<size_t>(ring->frameBytes());
        int16_t samples[nw::kMaxDecodedSamples];
        for (size_t at = 0; at + frameBytes <= codes.size() && at < 64 * frameBytes; at += frameBytes) {
            nw::PushSoundFrame(*ring, codes.data() + at);
            nw::DecodeSoundFrameLinear(*ring, samples);
        }
    }
    if (const nw::SoundCodecInfo *info = nw::FindSoundCodec(type); info != nullptr && info->codeBits > 0) {
        nw::G72xState state(info->codeBits);
        uint8_t out[nw::kMaxDecodedBytes];
        const int n =
            frameLength < static_cast<int>(codes.size()) ? frameLength : static_cast<int>(codes.size());
        nw::DecodeG72xFrame(codes.data(), n, out, type, state);
    }
    static nw::GsmCodec gsm;
    int16_t pcm[nw::kMaxDecodedSamples];
    for (size_t at = 0; at + 33 <= codes.size() && at < 33 * 16; at += 33) gsm.Decode(codes.data() + at, pcm);
    for (uint8_t b : codes) {
        nw::UlawToLinear(b);
        nw::AlawToLinear(b);
    }
    return 0;
}
