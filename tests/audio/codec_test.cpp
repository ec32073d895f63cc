/*
 * Runs the sound codecs side by side with an independent reference and requires identical bytes
 * and samples, then checks the frame ring and the format check around them. EncodeSoundFrame codes
 * a frame and also stores it in the ring it is given, while PushSoundFrame stores one that is
 * already coded; DecodeSoundFrame and DecodeSoundFrameLinear take the frames out again in order.
 * The ADPCM and GSM codecs carry state from frame to frame, so both sides have to see the same
 * frames in the same order, and encoding and decoding of a stream use separate rings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/bit_packing.h"
#include "audio/g711.h"
#include "audio/sound_frame_ring.h"
#include "platform/byte_io.h"
#include "spandsp_oracle.h"
#include "test_signals.h"

namespace nw {
namespace {

TEST(G711, EveryLinearValueAndEveryCodeMatchesTheReference) {
    // The counter is an int because an int16_t could never exceed 32767 and the loop would not
    // end.
    for (int x = -32768; x <= 32767; ++x) {
        ASSERT_EQ(LinearToUlaw(x), linear_to_ulaw(x)) << x;
        ASSERT_EQ(LinearToAlaw(x), linear_to_alaw(x)) << x;
    }
    for (int c = 0; c < 256; ++c) {
        ASSERT_EQ(UlawToLinear(static_cast<uint8_t>(c)), ulaw_to_linear(static_cast<uint8_t>(c))) << c;
        ASSERT_EQ(AlawToLinear(static_cast<uint8_t>(c)), alaw_to_linear(static_cast<uint8_t>(c))) << c;
    }
}

TEST(BitPacking, CodesGoInLeastSignificantBitsFirst) {
    struct Case {
        int n;
        std::vector<int> codes;
        std::vector<uint8_t> bytes;
    };
    // Second row: the codes 1, 2 and 3 land at bits 0, 3 and 6, giving 1 + 16 + 192 = 0xD1, and
    // the top bit of the 3 opens the next byte. The rows hold 8, 24 and 40 bits, whole bytes
    // throughout, which is why the accumulator must end with a count of 0.
    const Case cases[] = {
        {4, {0xF, 0x1}, {0x1F}},
        {3, {1, 2, 3, 4, 5, 6, 7, 0}, {0xD1, 0x58, 0x1F}},
        {5, {1, 2, 3, 4, 5, 6, 7, 8}, {0x41, 0x0C, 0x52, 0xCC, 0x41}},
    };
    for (const Case &c : cases) {
        uint8_t frame[8] = {};
        int position = 0;
        BitAccumulator acc;
        for (int code : c.codes) PackBits(acc, frame, position, code, c.n);
        EXPECT_EQ(acc.count, 0);
        ASSERT_EQ(position, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(frame, frame + position), c.bytes);

        // Reading needs an accumulator of its own, starting empty. The loop stops when the bytes
        // up to position are used up, so a code too many or too few shows in the comparison.
        BitAccumulator in;
        int readPos = 0, code = 0;
        std::vector<int> back;
        while (UnpackBits(in, frame, readPos, position, code, c.n)) back.push_back(code);
        EXPECT_EQ(back, c.codes);
    }
}

struct OracleCodec {
    int type;
    int bitRate;
    int encoding;
};
// At 8000 samples a second the bit rate gives the bits per code: 24000 is 3, 32000 is 4 and 40000
// is 5. Types 1 and 4 differ only in the law of their input, and type 5 takes linear samples.
constexpr OracleCodec kAdpcmTypes[] = {
    {1, 32000, G726_ENCODING_ULAW}, {2, 24000, G726_ENCODING_ULAW},   {3, 40000, G726_ENCODING_ULAW},
    {4, 32000, G726_ENCODING_ALAW}, {5, 32000, G726_ENCODING_LINEAR},
};

// The 320 input bytes of frame k of a signal: law bytes (one sample each) or
// 160 little-endian samples.
std::vector<uint8_t> FrameInput(const std::vector<int16_t> &signal, int type, int k) {
    std::vector<uint8_t> in(kSoundInputBytes);
    // Type 5 moves on by 160 samples a frame and the others by 320, so a signal of 320 samples per
    // frame is long enough for both; type 5 uses just its first half.
    if (type == 5) {
        for (int i = 0; i < 160; ++i) StoreU16(&in[2 * i], static_cast<uint16_t>(signal[k * 160 + i]));
    } else {
        for (int i = 0; i < 320; ++i) {
            int16_t s = signal[k * 320 + i];
            in[i] = type == 4 ? linear_to_alaw(s) : linear_to_ulaw(s);
        }
    }
    return in;
}

TEST(AdpcmFrames, CodesAndDecodedSamplesEqualTheReferenceAcrossAStream) {
    constexpr int kFrames = 60;
    for (const OracleCodec &oc : kAdpcmTypes) {
        for (const test::TestSignal &signal : test::StandardSignals(kFrames * 320)) {
            SCOPED_TRACE("type " + std::to_string(oc.type) + " " + signal.name);
            auto encoder = CreateSoundFrameRing(oc.type);
            auto decoder = CreateSoundFrameRing(oc.type);
            test::RefG726 refEncoder = test::MakeRefG726(oc.bitRate, oc.encoding);
            test::RefG726 refDecoder = test::MakeRefG726(oc.bitRate, oc.encoding);
            g726_state_t *refEnc = refEncoder.get();
            g726_state_t *refDec = refDecoder.get();
            const int F = encoder->frameBytes();
            // A type 5 frame is 160 bytes long, but its 160 samples at 4 bits fill only 80 of
            // them. The other types fill their whole frame.
            const int codeBytes = oc.type == 5 ? 80 : F;
            const int samples = oc.type == 5 ? 160 : 320;
            for (int k = 0; k < kFrames; ++k) {
                std::vector<uint8_t> in = FrameInput(signal.samples, oc.type, k);
                std::span<const uint8_t> ours = EncodeSoundFrame(*encoder, in.data(), {k, 0});
                ASSERT_EQ(static_cast<int>(ours.size()), F);

                std::vector<int16_t> linearIn(samples);
                std::vector<uint8_t> refCodes(F, 0);
                // The reference takes an int16_t pointer for all encodings but reads single bytes
                // through it when the encoding is u-law or A-law, so the law bytes go in as they
                // are. Only type 5 needs real samples, loaded byte by byte so that the host's byte
                // order does not matter.
                const int16_t *refInput = reinterpret_cast<const int16_t *>(in.data());
                if (oc.type == 5) {
                    for (int i = 0; i < 160; ++i) linearIn[i] = static_cast<int16_t>(LoadU16(&in[2 * i]));
                    refInput = linearIn.data();
                }
                ASSERT_EQ(g726_encode(refEnc, refCodes.data(), refInput, samples), codeBytes);
                ASSERT_EQ(std::vector<uint8_t>(ours.begin(), ours.begin() + codeBytes),
                          std::vector<uint8_t>(refCodes.begin(), refCodes.begin() + codeBytes))
                    << "frame " << k;
                // The unused tail of a type 5 frame has to be zero; for the other types this loop
                // has nothing to check.
                for (int i = codeBytes; i < F; ++i) ASSERT_EQ(ours[i], 0);

                PushSoundFrame(*decoder, ours.data());
                uint8_t out[kMaxDecodedBytes];
                ASSERT_EQ(DecodeSoundFrame(*decoder, out), 1);
                std::vector<uint8_t> refOut(kMaxDecodedBytes);
                ASSERT_EQ(
                    g726_decode(refDec, reinterpret_cast<int16_t *>(refOut.data()), ours.data(), codeBytes),
                    samples);
                if (oc.type == 5) {
                    for (int i = 0; i < 160; ++i)
                        ASSERT_EQ(static_cast<int16_t>(LoadU16(out + 2 * i)),
                                  reinterpret_cast<int16_t *>(refOut.data())[i])
                            << "frame " << k << " sample " << i;
                } else {
                    // Law types decode to law bytes, one per sample, so the 320 samples are 320
                    // bytes and fill refOut exactly.
                    ASSERT_EQ(std::vector<uint8_t>(out, out + 320), refOut) << "frame " << k;
                }
            }
        }
    }
}

TEST(AdpcmFrames, DecodersFollowTheReferenceOnArbitraryCodes) {
    // Random code bytes reach predictor states that coded sound rarely does.
    for (const OracleCodec &oc : kAdpcmTypes) {
        SCOPED_TRACE("type " + std::to_string(oc.type));
        auto decoder = CreateSoundFrameRing(oc.type);
        test::RefG726 refState = test::MakeRefG726(oc.bitRate, oc.encoding);
        g726_state_t *ref = refState.get();
        const int F = decoder->frameBytes();
        const int codeBytes = oc.type == 5 ? 80 : F;
        uint32_t x = 99;
        for (int k = 0; k < 200; ++k) {
            std::vector<uint8_t> frame(F);
            for (uint8_t &b : frame) {
                // A fixed seed makes a failure repeatable. The byte comes from bits 23 to 30
                // because the low bits of such a generator repeat after a short period.
                x = x * 1103515245u + 12345u;
                b = static_cast<uint8_t>(x >> 23);
            }
            PushSoundFrame(*decoder, frame.data());
            uint8_t out[kMaxDecodedBytes];
            ASSERT_EQ(DecodeSoundFrame(*decoder, out), 1);
            std::vector<uint8_t> refOut(kMaxDecodedBytes);
            int n = g726_decode(ref, reinterpret_cast<int16_t *>(refOut.data()), frame.data(), codeBytes);
            // n counts samples: two bytes each for linear output, one each for law output.
            ASSERT_EQ(std::memcmp(out, refOut.data(), oc.type == 5 ? 2 * n : n), 0) << "frame " << k;
        }
    }
}

TEST(SoundFrameRing, FrameSizesAndDecodedLengthsOfEveryType) {
    struct Row {
        int type, frameBytes, decodedSamples;
    };
    // The ADPCM sizes follow from samples times bits per code: type 2 has 320 * 3 / 8 = 120 bytes
    // and type 3 has 320 * 5 / 8 = 200. Type 5 has half the samples in a frame as long as that of
    // type 1.
    const Row rows[] = {{0, 33, 160},  {1, 160, 320}, {2, 120, 320},
                        {3, 200, 320}, {4, 160, 320}, {5, 160, 160}};
    std::vector<int16_t> speech = test::SpeechLike(320);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        auto ring = CreateSoundFrameRing(r.type);
        ASSERT_TRUE(ring);
        EXPECT_EQ(ring->frameBytes(), r.frameBytes);
        EXPECT_EQ(ring->rate(), 8000);
        EXPECT_EQ(ring->channels(), 1);
        EXPECT_EQ(ring->bits(), 16);
        // Type 0 takes 160 linear samples just as type 5 does, so its input is built with that
        // layout.
        std::vector<uint8_t> in = FrameInput(speech, r.type == 0 ? 5 : r.type, 0);
        EXPECT_EQ(static_cast<int>(EncodeSoundFrame(*ring, in.data(), {}).size()), r.frameBytes);
        int16_t samples[kMaxDecodedSamples];
        EXPECT_EQ(DecodeSoundFrameLinear(*ring, samples), r.decodedSamples);
        // Encoding left one frame in the ring and the first decode took it, so a second one
        // reports 0 samples.
        EXPECT_EQ(DecodeSoundFrameLinear(*ring, samples), 0);
    }
    EXPECT_EQ(CreateSoundFrameRing(6), nullptr);
    EXPECT_EQ(CreateSoundFrameRing(-1), nullptr);
}

TEST(SoundFrameRing, LinearAdpcmFrameDecodesOnlyTheCodesItCarries) {
    // A full 160-byte frame of non-zero bytes: only its first 80 bytes hold codes.
    auto ring = CreateSoundFrameRing(5);
    std::vector<uint8_t> frame(160, 0x77);
    PushSoundFrame(*ring, frame.data());
    // The buffer is twice the size a frame may decode to, and the 0xEE filling shows a write past
    // that size.
    std::vector<uint8_t> out(2 * kMaxDecodedBytes, 0xEE);
    ASSERT_EQ(DecodeSoundFrame(*ring, out.data()), 1);
    for (size_t i = kMaxDecodedBytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;

    // The frame decoder is also called directly with the full length of 160. Its 80 code bytes
    // hold 160 codes of two output bytes each, which makes 320; taking all 160 bytes as codes
    // would give 640 and overrun the buffer.
    G72xState state(4);
    uint8_t direct[kMaxDecodedBytes];
    EXPECT_EQ(DecodeG72xFrame(frame.data(), 160, direct, 5, state), 320);
}

TEST(SoundFrameRing, IndexesWrapAndStoredStopsAtTheRingSize) {
    auto ring = CreateSoundFrameRing(1);
    std::vector<uint8_t> frame(160);
    for (int i = 0; i < 250; ++i) PushSoundFrame(*ring, frame.data());
    // After 250 pushes into 200 places the count stays at 200, while the write index has wrapped
    // to 250 - 200 = 50.
    EXPECT_EQ(ring->stored.load(), 200);
    EXPECT_EQ(ring->writeIndex.load(), 50);

    // Three frames in a fresh ring: two decodes, the third gives the third
    // frame, the fourth finds nothing.
    auto fresh = CreateSoundFrameRing(5);
    std::vector<uint8_t> frames[3];
    for (int k = 0; k < 3; ++k) {
        frames[k].assign(160, 0);
        for (int i = 0; i < 80; ++i) frames[k][i] = static_cast<uint8_t>(k * 37 + i);
        PushSoundFrame(*fresh, frames[k].data());
    }
    // One state serves all three frames, because the ring's decoder also carries its state on; a
    // new state per frame would give other samples from the second frame on.
    G72xState reference(4);
    uint8_t out[kMaxDecodedBytes], want[kMaxDecodedBytes];
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(DecodeSoundFrame(*fresh, out), 1);
        DecodeG72xFrame(frames[k].data(), 160, want, 5, reference);
        EXPECT_EQ(std::memcmp(out, want, sizeof out), 0) << k;
    }
    EXPECT_EQ(DecodeSoundFrame(*fresh, out), 0);
    EXPECT_EQ(fresh->readIndex.load(), 3);
}

TEST(GsmFrames, OurFramesAreWhatTheReferenceCodesAndDecodes) {
    constexpr int kFrames = 50;
    std::vector<int16_t> speech = test::SpeechLike(kFrames * 160, 7);
    auto encoder = CreateSoundFrameRing(0);
    auto decoder = CreateSoundFrameRing(0);
    test::RefGsm refEncoder = test::MakeRefGsm();
    test::RefGsm refDecoder = test::MakeRefGsm();
    gsm0610_state_t *refEnc = refEncoder.get();
    gsm0610_state_t *refDec = refDecoder.get();
    for (int k = 0; k < kFrames; ++k) {
        uint8_t in[kSoundInputBytes];
        for (int i = 0; i < 160; ++i) StoreU16(in + 2 * i, static_cast<uint16_t>(speech[k * 160 + i]));
        std::span<const uint8_t> ours = EncodeSoundFrame(*encoder, in, {});
        ASSERT_EQ(ours.size(), 33u);
        // The high nibble 0xD marks a GSM frame; the decoder looks for it.
        EXPECT_EQ(ours[0] >> 4, 0xD);
        uint8_t refFrame[33];
        ASSERT_EQ(gsm0610_encode(refEnc, refFrame, &speech[k * 160], 160), 33);
        ASSERT_EQ(std::memcmp(ours.data(), refFrame, 33), 0) << "frame " << k;

        PushSoundFrame(*decoder, ours.data());
        int16_t out[kMaxDecodedSamples];
        ASSERT_EQ(DecodeSoundFrameLinear(*decoder, out), 160);
        int16_t refOut[160];
        ASSERT_EQ(gsm0610_decode(refDec, refOut, ours.data(), 33), 160);
        ASSERT_EQ(std::memcmp(out, refOut, sizeof refOut), 0) << "frame " << k;
    }
}

TEST(GsmFrames, AFrameWithoutTheGsmMarkDecodesToSilence) {
    auto ring = CreateSoundFrameRing(0);
    std::vector<uint8_t> bad(33, 0x55);  // high nibble 5, not a GSM frame
    PushSoundFrame(*ring, bad.data());
    uint8_t out[kMaxDecodedBytes];
    // The filling proves that the silence is really written. The result is still 1: a frame
    // without the mark is taken from the ring like a good one, not reported as missing.
    std::memset(out, 0xAB, sizeof out);
    ASSERT_EQ(DecodeSoundFrame(*ring, out), 1);
    for (uint8_t b : out) ASSERT_EQ(b, 0);
}

TEST(SoundStreamFormat, AnnouncedFormatsAreCheckedBeforeUse) {
    struct Case {
        SoundStreamFormat format;
        bool ok;
    };
    // The rejected rows spoil one field at a time: a codec type outside 0 to 5, a frame size that
    // is not the codec's own (34 for 33, or 160 for type 2), a rate of 159 or 0, and a zero in the
    // second field. An empty message means the format is accepted, and creating a ring must agree
    // with that.
    const Case cases[] = {
        {{0, 1, 8000, 16, 33}, true},   {{5, 1, 8000, 16, 160}, true},      {{3, 1, 8000, 16, 200}, true},
        {{6, 1, 8000, 16, 33}, false},  {{-1, 1, 8000, 16, 33}, false},     {{0, 1, 8000, 16, 34}, false},
        {{2, 1, 8000, 16, 160}, false}, {{0, 1, 159, 16, 33}, false},       {{0, 1, 0, 16, 33}, false},
        {{0, 0, 8000, 16, 33}, false},  {{1, 1, 8000, 16, 1 << 30}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CheckSoundStreamFormat(c.format).empty(), c.ok)
            << c.format.codecType << " " << c.format.rate << " " << c.format.frameBytes;
        EXPECT_EQ(CreateSoundFrameRing(c.format) != nullptr, c.ok);
    }
    EXPECT_TRUE(CheckSoundStreamFormat({0, 1, 8000, 16, 33}, 10).empty());
    EXPECT_FALSE(CheckSoundStreamFormat({0, 1, 8000, 16, 33}, 0).empty());
    // A frame lasts its samples divided by the rate: 160 / 8000 s is 20000 microseconds and 320 /
    // 8000 s is 40000.
    EXPECT_EQ(SoundFrameDurationUs(0, 8000), 20000);
    EXPECT_EQ(SoundFrameDurationUs(5, 8000), 20000);
    EXPECT_EQ(SoundFrameDurationUs(1, 8000), 40000);
    // A rate of 100, below the 159 refused above, gives 0 and not the 1600000 that the division
    // would yield.
    EXPECT_EQ(SoundFrameDurationUs(0, 100), 0);
}

}  // namespace
}  // namespace nw
