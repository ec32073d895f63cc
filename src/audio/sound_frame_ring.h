// The last 200 coded frames of one sound stream with their time stamps, and
// the codec state that codes or decodes them. One thread writes (moves
// writeIndex), one reads (moves readIndex); slot contents are copied under a
// small lock so that a writer lapping a slow reader never tears a frame.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "audio/g72x_frame.h"
#include "audio/gsm_codec.h"
#include "audio/sound_codec_table.h"
#include "connection/timeval.h"

namespace nw {

class SoundFrameRing {
public:
    static constexpr int kSlots = 200;

    int codecType() const { return codecType_; }
    int frameBytes() const { return frameBytes_; }
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    int bits() const { return bits_; }
    SoundStreamFormat format() const { return {codecType_, channels_, rate_, bits_, frameBytes_}; }

    std::atomic<int32_t> readIndex{0};
    std::atomic<int32_t> writeIndex{0};
    std::atomic<int32_t> stored{0};

    // Copies slot index (0..199) and its time; false for an index out of range.
    bool CopyFrame(int index, uint8_t *frame, Timeval *time) const;
    Timeval TimeAt(int index) const;

private:
    // Made only through CreateSoundFrameRing, which checks the format.
    explicit SoundFrameRing(const SoundStreamFormat &format);
    friend std::unique_ptr<SoundFrameRing> CreateSoundFrameRing(const SoundStreamFormat &);
    friend std::span<const uint8_t> EncodeSoundFrame(SoundFrameRing &, const uint8_t *, Timeval);
    friend void PushSoundFrame(SoundFrameRing &, const uint8_t *);
    friend int DecodeSoundFrame(SoundFrameRing &, uint8_t *);

    uint8_t *Slot(int index) { return frames_.data() + static_cast<size_t>(index) * frameBytes_; }
    void Advance();

    int frameBytes_;
    int channels_;
    int rate_;
    int bits_;
    int codecType_;

    mutable std::mutex slotLock_;
    std::vector<uint8_t> frames_;
    std::array<Timeval, kSlots> times_{};

    // Coding state: the writer codes, the reader decodes, each with its own.
    std::unique_ptr<GsmCodec> gsmEncoder_, gsmDecoder_;
    std::unique_ptr<G72xState> g72xEncoder_, g72xDecoder_;
    std::vector<uint8_t> encoded_;   // the last coded frame, handed back by EncodeSoundFrame
    std::vector<uint8_t> decoding_;  // the reader's copy of the frame it decodes
};

// An empty ring for the codec type with 1 channel, 8000 Hz, 16 bits; nullptr
// for an unknown type.
std::unique_ptr<SoundFrameRing> CreateSoundFrameRing(int type);
// A ring for an announced format; nullptr when CheckSoundStreamFormat refuses it.
std::unique_ptr<SoundFrameRing> CreateSoundFrameRing(const SoundStreamFormat &format);

// Codes kSoundInputBytes bytes of input (160 16-bit little-endian samples for
// types 0 and 5, 320 law bytes for types 1 to 4) into the slot at writeIndex
// with the time; returns the coded frame (valid until the next encode).
std::span<const uint8_t> EncodeSoundFrame(SoundFrameRing &ring, const uint8_t *input, Timeval time);

// Stores a coded frame of frameBytes() bytes at writeIndex (no time).
void PushSoundFrame(SoundFrameRing &ring, const uint8_t *frame);

// Decodes the slot at readIndex into output (kMaxDecodedBytes): 16-bit
// little-endian samples for types 0 and 5, law bytes for types 1 to 4.
// 1, or 0 when nothing is left to decode.
int DecodeSoundFrame(SoundFrameRing &ring, uint8_t *output);

// Like DecodeSoundFrame but always 16-bit linear samples (law bytes are
// expanded). Returns the number of samples (160 or 320), 0 when empty.
int DecodeSoundFrameLinear(SoundFrameRing &ring, int16_t *samples);

}  // namespace nw
