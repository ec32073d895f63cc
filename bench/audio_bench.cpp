// Coding speed of every sound codec type against spandsp (and plain libgsm
// for GSM) on one second of speech-like sound, and mixing 16 sources.
#include <benchmark/benchmark.h>

#include <vector>

extern "C" {
#include <gsm.h>
}

#include "audio/g711.h"
#include "audio/sound_frame_ring.h"
#include "audio/sound_mixer.h"
#include "audio/spandsp_oracle.h"
#include "audio/test_signals.h"
#include "bench_ratio.h"
#include "platform/byte_io.h"

namespace {

using namespace nw;

// At 8000 samples a second this is also the sample count of every run. It divides evenly into
// frames of 160 and of 320, so no tail is dropped.
constexpr int kSecond = 8000;

struct Adpcm {
    int type, bitRate, encoding;
};
// The rows must stay in order of type from 1 without gaps, because the spandsp runs look up a
// type's row at index type - 1.
constexpr Adpcm kAdpcm[] = {{1, 32000, G726_ENCODING_ULAW},
                            {2, 24000, G726_ENCODING_ULAW},
                            {3, 40000, G726_ENCODING_ULAW},
                            {4, 32000, G726_ENCODING_ALAW},
                            {5, 32000, G726_ENCODING_LINEAR}};

// One second of input in the frames' own coding: 25 frames of 320 law bytes,
// or 50 frames of 160 little-endian samples.
std::vector<std::vector<uint8_t>> SecondOfInput(int type) {
    std::vector<int16_t> speech = test::SpeechLike(kSecond);
    std::vector<std::vector<uint8_t>> frames;
    // Types 0 and 5 take 16-bit linear input and the rest take law bytes. Either way a frame fills
    // 320 bytes: 160 samples of two bytes, or 320 of one.
    const bool linear = type == 0 || type == 5;
    const int perFrame = linear ? 160 : 320;
    for (int k = 0; k < kSecond / perFrame; ++k) {
        std::vector<uint8_t> in(kSoundInputBytes);
        for (int i = 0; i < perFrame; ++i) {
            // Frames follow each other without overlap. For law input the last one, k = 24, ends
            // at 24 * 320 + 319 = 7999, the last sample.
            int16_t s = speech[k * perFrame + i];
            if (linear)
                StoreU16(&in[2 * i], static_cast<uint16_t>(s));
            else
                in[i] = type == 4 ? LinearToAlaw(s) : LinearToUlaw(s);
        }
        frames.push_back(std::move(in));
    }
    return frames;
}

void OursEncode(benchmark::State &state) {
    const int type = static_cast<int>(state.range(0));
    auto input = SecondOfInput(type);
    // Created once outside the timed loop, so set-up is not counted and the same ring carries on
    // from one pass over the second to the next.
    auto ring = CreateSoundFrameRing(type);
    for (auto _ : state)
        for (const auto &frame : input)
            benchmark::DoNotOptimize(EncodeSoundFrame(*ring, frame.data(), {}).data());
    // An item is one sample, so the reported rate divided by 8000 tells how many times faster than
    // real time the codec runs.
    state.SetItemsProcessed(state.iterations() * kSecond);
}

void OursDecode(benchmark::State &state) {
    const int type = static_cast<int>(state.range(0));
    auto input = SecondOfInput(type);
    auto coder = CreateSoundFrameRing(type);
    std::vector<std::vector<uint8_t>> coded;
    for (const auto &frame : input) {
        auto c = EncodeSoundFrame(*coder, frame.data(), {});
        // The coded bytes are copied out, so the timed loop reads its own buffers and no longer
        // needs the ring that coded them.
        coded.emplace_back(c.begin(), c.end());
    }
    // Decoding gets its own ring, which has taken no part in the encoding above.
    auto ring = CreateSoundFrameRing(type);
    uint8_t out[kMaxDecodedBytes];
    for (auto _ : state) {
        for (const auto &frame : coded) {
            // Each push is paired with one decode, so the figure covers storing a frame as well as
            // decoding it.
            PushSoundFrame(*ring, frame.data());
            benchmark::DoNotOptimize(DecodeSoundFrame(*ring, out));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSecond);
}

void SpandspAdpcmEncode(benchmark::State &state) {
    // The range must be 1 to 5: an argument of 0 would index before the table.
    const Adpcm a = kAdpcm[state.range(0) - 1];
    auto input = SecondOfInput(a.type);
    auto ref = test::MakeRefG726(a.bitRate, a.encoding);
    // spandsp counts samples, not bytes. A law frame holds 320 of them, a linear frame 160.
    const int samples = a.type == 5 ? 160 : 320;
    std::vector<std::vector<int16_t>> linear;
    for (const auto &f : input) {
        std::vector<int16_t> v(160);
        // Builds host-order samples from the little-endian bytes before timing starts. Only type 5
        // encodes from these copies.
        for (int i = 0; i < 160; ++i) v[i] = static_cast<int16_t>(LoadU16(&f[2 * i]));
        linear.push_back(v);
    }
    // Room for the largest packed frame: 320 samples at 40000 bit/s take 5 bits each, 1600 bits or
    // 200 bytes.
    uint8_t code[200];
    for (auto _ : state) {
        for (size_t k = 0; k < input.size(); ++k) {
            // For law codings spandsp reads the buffer as bytes despite the int16_t pointer type,
            // so the cast passes the law codes through unconverted.
            const int16_t *in =
                a.type == 5 ? linear[k].data() : reinterpret_cast<const int16_t *>(input[k].data());
            benchmark::DoNotOptimize(g726_encode(ref.get(), code, in, samples));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSecond);
}

void SpandspAdpcmDecode(benchmark::State &state) {
    const Adpcm a = kAdpcm[state.range(0) - 1];
    auto input = SecondOfInput(a.type);
    auto coder = CreateSoundFrameRing(a.type);
    std::vector<std::vector<uint8_t>> coded;
    for (const auto &frame : input) {
        auto c = EncodeSoundFrame(*coder, frame.data(), {});
        coded.emplace_back(c.begin(), c.end());
    }
    auto ref = test::MakeRefG726(a.bitRate, a.encoding);
    // For type 5 the length is worked out from the samples: 160 at 4 bits each make 80 bytes. The
    // other types use the ring's own frame size.
    const int codeBytes = a.type == 5 ? 80 : coder->frameBytes();
    int16_t out[kMaxDecodedSamples];
    for (auto _ : state)
        for (const auto &frame : coded)
            benchmark::DoNotOptimize(g726_decode(ref.get(), out, frame.data(), codeBytes));
    state.SetItemsProcessed(state.iterations() * kSecond);
}

std::vector<std::vector<int16_t>> SecondOfSamples() {
    std::vector<int16_t> speech = test::SpeechLike(kSecond);
    std::vector<std::vector<int16_t>> frames;
    // Gives 50 frames of 160 host-order samples, the frame length GSM full rate works on.
    for (int k = 0; k < kSecond / 160; ++k)
        frames.emplace_back(speech.begin() + k * 160, speech.begin() + (k + 1) * 160);
    return frames;
}

void LibgsmEncode(benchmark::State &state) {
    auto frames = SecondOfSamples();
    gsm g = gsm_create();
    gsm_frame out;
    // gsm_encode returns nothing, so the output array itself is handed to DoNotOptimize to keep
    // the encoding from being dropped.
    for (auto _ : state)
        for (auto &f : frames) gsm_encode(g, f.data(), out), benchmark::DoNotOptimize(out);
    gsm_destroy(g);
    state.SetItemsProcessed(state.iterations() * kSecond);
}

void LibgsmDecode(benchmark::State &state) {
    auto frames = SecondOfSamples();
    gsm g = gsm_create();
    std::vector<std::vector<uint8_t>> coded;
    for (auto &f : frames) {
        gsm_frame c;
        gsm_encode(g, f.data(), c);
        coded.emplace_back(c, c + 33);
    }
    // A libgsm handle carries state from frame to frame, so the decoder starts with a new one
    // rather than the encoder's.
    gsm_destroy(g);
    g = gsm_create();
    gsm_signal out[160];
    for (auto _ : state)
        for (auto &c : coded) benchmark::DoNotOptimize(gsm_decode(g, c.data(), out));
    gsm_destroy(g);
    state.SetItemsProcessed(state.iterations() * kSecond);
}

void SpandspGsmEncode(benchmark::State &state) {
    auto frames = SecondOfSamples();
    auto ref = test::MakeRefGsm();
    uint8_t out[33];
    for (auto _ : state)
        for (auto &f : frames) benchmark::DoNotOptimize(gsm0610_encode(ref.get(), out, f.data(), 160));
    state.SetItemsProcessed(state.iterations() * kSecond);
}

void SpandspGsmDecode(benchmark::State &state) {
    auto frames = SecondOfSamples();
    // The frames to decode come from our own type 0 coder, and each must hold the 33 bytes that
    // the timed call passes on.
    auto coder = CreateSoundFrameRing(0);
    std::vector<std::vector<uint8_t>> coded;
    for (auto &f : frames) {
        uint8_t in[kSoundInputBytes];
        for (int i = 0; i < 160; ++i) StoreU16(in + 2 * i, static_cast<uint16_t>(f[i]));
        auto c = EncodeSoundFrame(*coder, in, {});
        coded.emplace_back(c.begin(), c.end());
    }
    auto ref = test::MakeRefGsm();
    int16_t out[160];
    for (auto _ : state)
        for (auto &c : coded) benchmark::DoNotOptimize(gsm0610_decode(ref.get(), out, c.data(), 33));
    state.SetItemsProcessed(state.iterations() * kSecond);
}

// Sixteen sources each add one second of sound while the reader drains it.
void Mix16Sources(benchmark::State &state) {
    auto frames = SecondOfSamples();
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    SoundMixer::PlayedSlot slot;
    for (auto _ : state) {
        // The writers start afresh on every pass, while the mixer lives on across passes.
        MixerWriter writers[16];
        for (auto &w : writers) StartMixerWriter(*mixer, w);
        for (auto &f : frames) {
            // All sixteen writers add their frame before one slot is taken, so a pass makes 800
            // mixing calls and 50 takes.
            for (auto &w : writers) MixSoundFrame(*mixer, f.data(), w, {});
            benchmark::DoNotOptimize(mixer->TakeSlot(slot));
        }
    }
    // Counts source samples, 16 * 8000 = 128000 a pass, so the rate is per sample mixed in, not
    // per sample played.
    state.SetItemsProcessed(state.iterations() * kSecond * 16);
}

}  // namespace

// G.711 alone, ours against spandsp's, in alternating batches of one second
// of sound each; ratio: our CPU time over spandsp's. range(0): 0 mu-law
// encode, 1 mu-law decode, 2 A-law encode, 3 A-law decode.
void G711ToSpandsp(benchmark::State &state) {
    const int which = static_cast<int>(state.range(0));
    const std::vector<int16_t> speech = test::SpeechLike(kSecond);
    std::vector<uint8_t> codes(kSecond);
    // Only the decode cases read these codes. They are made by our encoder for both sides, so both
    // decode identical bytes.
    for (int i = 0; i < kSecond; ++i)
        codes[static_cast<size_t>(i)] = which < 2 ? LinearToUlaw(speech[static_cast<size_t>(i)])
                                                  : LinearToAlaw(speech[static_cast<size_t>(i)]);
    std::vector<uint8_t> encoded(kSecond);
    std::vector<int16_t> decoded(kSecond);
    // The switch sits outside the sample loops, so choosing the case costs once per second of
    // sound. The other side has the same shape and shares the buffers.
    auto ours = [&] {
        switch (which) {
        case 0:
            for (int i = 0; i < kSecond; ++i) encoded[i] = LinearToUlaw(speech[i]);
            break;
        case 1:
            for (int i = 0; i < kSecond; ++i) decoded[i] = UlawToLinear(codes[i]);
            break;
        case 2:
            for (int i = 0; i < kSecond; ++i) encoded[i] = LinearToAlaw(speech[i]);
            break;
        default:
            for (int i = 0; i < kSecond; ++i) decoded[i] = AlawToLinear(codes[i]);
            break;
        }
    };
    auto theirs = [&] {
        switch (which) {
        case 0:
            for (int i = 0; i < kSecond; ++i) encoded[i] = linear_to_ulaw(speech[i]);
            break;
        case 1:
            for (int i = 0; i < kSecond; ++i) decoded[i] = ulaw_to_linear(codes[i]);
            break;
        case 2:
            for (int i = 0; i < kSecond; ++i) encoded[i] = linear_to_alaw(speech[i]);
            break;
        default:
            for (int i = 0; i < kSecond; ++i) decoded[i] = alaw_to_linear(codes[i]);
            break;
        }
    };
    nwbench::QuickestBatches quickest;
    // A batch is 20 * 8000 = 160000 samples, which keeps the two clock reads small beside the work
    // they enclose.
    constexpr int kBatch = 20;
    for (auto _ : state) {
        double start = nwbench::CpuSeconds();
        for (int i = 0; i < kBatch; ++i) {
            ours();
            // Makes the compiler assume memory is read and changed here, so repeated passes over
            // the same buffers are not folded into one.
            benchmark::ClobberMemory();
        }
        const double mine = nwbench::CpuSeconds() - start;
        start = nwbench::CpuSeconds();
        for (int i = 0; i < kBatch; ++i) {
            theirs();
            benchmark::ClobberMemory();
        }
        // Each side keeps its own minimum, so the ratio may pair batches from different
        // iterations: (10, 8) then (9, 12) gives 9 / 8 = 1.125.
        quickest.note(mine, nwbench::CpuSeconds() - start);
    }
    benchmark::DoNotOptimize(encoded.data());
    benchmark::DoNotOptimize(decoded.data());
    state.counters["ratio"] = quickest.ratio();
    // Turns seconds per batch into nanoseconds per sample: a quickest batch of 0.00016 s is 1 ns.
    state.counters["ours_ns/sample"] = quickest.measured() * 1e9 / (kBatch * kSecond);
    state.counters["spandsp_ns/sample"] = quickest.anchor() * 1e9 / (kBatch * kSecond);
}

// The fixed count gives 200 pairs of batches to pick the quickest from. The benchmark's own time
// column covers both sides together, so the counters are the figures to compare.
BENCHMARK(G711ToSpandsp)->DenseRange(0, 3)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursEncode)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursDecode)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
// Starts at 1 because type 0 has no row in the ADPCM table. The libgsm and spandsp GSM runs are
// its counterparts.
BENCHMARK(SpandspAdpcmEncode)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpandspAdpcmDecode)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibgsmEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibgsmDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpandspGsmEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpandspGsmDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(Mix16Sources)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
