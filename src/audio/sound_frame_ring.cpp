/*
 * Holds recent coded sound frames in a ring of kSlots and runs the codecs on both sides of it.
 * EncodeSoundFrame and PushSoundFrame fill the slot at writeIndex and advance it; DecodeSoundFrame
 * follows with readIndex. slotLock_ guards the slots' bytes and times, while the indices are
 * atomics that pass between writer and reader without it. An index is loaded relaxed by the side
 * that moves it, which supposes a single writer and a single reader.
 */
#include "audio/sound_frame_ring.h"

#include <cstring>

#include "audio/g711.h"
#include "platform/byte_io.h"

namespace nw {

SoundFrameRing::SoundFrameRing(const SoundStreamFormat &format)
    : frameBytes_(format.frameBytes),
      channels_(format.channels),
      rate_(format.rate),
      bits_(format.bits),
      codecType_(format.codecType),
      frames_(static_cast<size_t>(kSlots) * format.frameBytes, 0),
      encoded_(format.frameBytes, 0),
      decoding_(format.frameBytes, 0) {
    const SoundCodecInfo *info = FindSoundCodec(codecType_);
    // A codeBits of 0 selects GSM. Encoder and decoder are separate objects because GSM and G.72x
    // coding carry state from frame to frame, so the two directions must not share it.
    if (info && info->codeBits == 0) {
        gsmEncoder_ = std::make_unique<GsmCodec>();
        gsmDecoder_ = std::make_unique<GsmCodec>();
    } else if (info) {
        g72xEncoder_ = std::make_unique<G72xState>(info->codeBits);
        g72xDecoder_ = std::make_unique<G72xState>(info->codeBits);
    }
}

bool SoundFrameRing::CopyFrame(int index, uint8_t *frame, Timeval *time) const {
    if (index < 0 || index >= kSlots) return false;
    std::lock_guard lock(slotLock_);
    std::memcpy(frame, frames_.data() + static_cast<size_t>(index) * frameBytes_, frameBytes_);
    if (time) *time = times_[index];
    return true;
}

Timeval SoundFrameRing::TimeAt(int index) const {
    if (index < 0 || index >= kSlots) return {};
    std::lock_guard lock(slotLock_);
    return times_[index];
}

void SoundFrameRing::Advance() {
    // The release store publishes the slot filled just before; DecodeSoundFrame's acquire load of
    // writeIndex pairs with it. The slot must therefore be complete before this call.
    writeIndex.store((writeIndex.load(std::memory_order_relaxed) + 1) % kSlots, std::memory_order_release);
    int s = stored.load(std::memory_order_relaxed);
    // The count stops at kSlots, from where further frames overwrite the oldest slots.
    if (s < kSlots) stored.store(s + 1, std::memory_order_release);
}

std::unique_ptr<SoundFrameRing> CreateSoundFrameRing(int type) {
    const SoundCodecInfo *info = FindSoundCodec(type);
    if (!info) return nullptr;
    SoundStreamFormat format;
    format.codecType = type;
    format.frameBytes = info->frameBytes;
    return CreateSoundFrameRing(format);
}

std::unique_ptr<SoundFrameRing> CreateSoundFrameRing(const SoundStreamFormat &format) {
    if (!CheckSoundStreamFormat(format).empty()) return nullptr;
    return std::unique_ptr<SoundFrameRing>(new SoundFrameRing(format));
}

std::span<const uint8_t> EncodeSoundFrame(SoundFrameRing &ring, const uint8_t *input, Timeval time) {
    uint8_t *out = ring.encoded_.data();
    if (ring.gsmEncoder_) {
        int16_t samples[kGsmFrameSamples];
        for (int i = 0; i < kGsmFrameSamples; ++i) samples[i] = static_cast<int16_t>(LoadU16(input + 2 * i));
        ring.gsmEncoder_->Encode(samples, out);
    } else {
        EncodeG72xFrame(input, kSoundInputBytes, out, ring.codecType_, *ring.g72xEncoder_);
    }
    int index = ring.writeIndex.load(std::memory_order_relaxed);
    {
        std::lock_guard lock(ring.slotLock_);
        std::memcpy(ring.Slot(index), out, ring.frameBytes_);
        ring.times_[index] = time;
    }
    ring.Advance();
    // The span points into encoded_, so it holds this frame only until the next EncodeSoundFrame
    // on the ring.
    return {out, static_cast<size_t>(ring.frameBytes_)};
}

// Unlike EncodeSoundFrame, this leaves the slot's time as it was; the file reader tracks time in
// frameTime.
void PushSoundFrame(SoundFrameRing &ring, const uint8_t *frame) {
    int index = ring.writeIndex.load(std::memory_order_relaxed);
    {
        std::lock_guard lock(ring.slotLock_);
        std::memcpy(ring.Slot(index), frame, ring.frameBytes_);
    }
    ring.Advance();
}

int DecodeSoundFrame(SoundFrameRing &ring, uint8_t *output) {
    int index = ring.readIndex.load(std::memory_order_relaxed);
    // Equal indices mean that nothing is waiting.
    if (index == ring.writeIndex.load(std::memory_order_acquire)) return 0;
    uint8_t *copy = ring.decoding_.data();
    // Decoding works on a copy, so slotLock_ is not held while the codec runs.
    ring.CopyFrame(index, copy, nullptr);
    if (ring.gsmDecoder_) {
        int16_t samples[kGsmFrameSamples];
        ring.gsmDecoder_->Decode(copy, samples);
        for (int i = 0; i < kGsmFrameSamples; ++i)
            StoreU16(output + 2 * i, static_cast<uint16_t>(samples[i]));
    } else {
        int written = DecodeG72xFrame(copy, ring.frameBytes_, output, ring.codecType_, *ring.g72xDecoder_);
        // Zeros fill the rest, so output needs room for kMaxDecodedBytes even when the frame
        // decodes to less.
        if (written < kMaxDecodedBytes) std::memset(output + written, 0, kMaxDecodedBytes - written);
    }
    ring.readIndex.store((index + 1) % SoundFrameRing::kSlots, std::memory_order_release);
    return 1;
}

int DecodeSoundFrameLinear(SoundFrameRing &ring, int16_t *samples) {
    uint8_t bytes[kMaxDecodedBytes];
    if (!DecodeSoundFrame(ring, bytes)) return 0;
    const SoundCodecInfo *info = FindSoundCodec(ring.codecType());
    // The companded codings hold one byte per sample and the linear one two, so the count returned
    // depends on the coding and samples must have room for the larger.
    switch (info->coding) {
    case SampleCoding::kUlaw:
        for (int i = 0; i < kSoundInputBytes; ++i) samples[i] = UlawToLinear(bytes[i]);
        return kSoundInputBytes;
    case SampleCoding::kAlaw:
        for (int i = 0; i < kSoundInputBytes; ++i) samples[i] = AlawToLinear(bytes[i]);
        return kSoundInputBytes;
    case SampleCoding::kLinear16: break;
    }
    for (int i = 0; i < kMixerFrameSamples; ++i) samples[i] = static_cast<int16_t>(LoadU16(bytes + 2 * i));
    return kMixerFrameSamples;
}

}  // namespace nw
