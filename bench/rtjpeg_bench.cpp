// RTjpeg decoding, encoding and YUV 4:2:0 to 32-bit conversion against
// libjpeg-turbo and libswscale on the same pictures: 704x480 and full HD.
// RTjpeg codes whole 16x16 macroblocks, so full HD is coded as 1920x1088
// (the 1080 visible rows plus 8), and both sides work on that picture.
// The RTjpeg quality 255 uses the JPEG example tables at half their size,
// which is what JPEG quality 75 uses; both sides code 4:2:0.
#include "display/rtjpeg_context.h"
#include "display/rtjpeg_delta.h"
#include "display/rtjpeg_frame_decoder.h"
#include "display/yuv_convert.h"

#include "bench_quiet_main.h"
#include "bench_ratio.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Builds synthetic pictures, codes them with RTjpeg and libjpeg-turbo, and times both codecs and
// the colour converters on the results. scene() and sceneWithObject() make the pixels, and coded()
// turns them into one cached set of streams per size, which the decoding and conversion benchmarks
// share; the delta encoder makes its own pair of pictures. Width and height come from range(0) and
// range(1). Setup goes before the state loop, because only the loop body is timed. Results go out
// through frameCounters(), except in the alternating comparison, which sets its own counters.
constexpr int kQuality = 255;
// Change this together with kQuality: the comparison holds only while both codecs quantise alike.
constexpr int kJpegQuality = 75;

// One planar 4:2:0 picture in a single buffer, luma first, then the two quarter-size chroma planes
// without padding. At 704x480, u starts at byte 337920, v at 422400, and the buffer ends at
// 506880. Width and height must be even for these offsets to meet.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> yuv;
    uint8_t *y() { return yuv.data(); }
    uint8_t *u() { return yuv.data() + width * height; }
    uint8_t *v() { return yuv.data() + width * height * 5 / 4; }
};

// A camera-like scene: shading, fine and coarse texture, edges and sensor noise.
Picture scene(int w, int h, int shift) {
    Picture p{w, h, std::vector<uint8_t>(w * h * 3 / 2)};
    // The fixed seed gives the same noise on every call of one size, so two pictures built with
    // the same shift differ only where an object is drawn. With a varying seed, the delta frame
    // would have to code noise everywhere.
    std::mt19937 rng(7);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Positions are scaled to a 704x480 grid, so full HD shows the same scene enlarged
            // rather than more of it. Column 960 of 1920 gives x = 352, the middle of the grid.
            const double x = (c + shift) * 704.0 / w, y = r * 480.0 / h;
            double v = 70 + 60.0 * r / h + 30 * std::sin(x / 23.0) * std::cos(y / 31.0) +
                       14 * std::sin((x + 2 * y) / 4.7) + 8 * std::sin(x / 2.1);
            // Brightens every third cell of a 96x80 grid, which leaves hard edges for the coders
            // to handle.
            if ((static_cast<int>(x) / 96 + static_cast<int>(y) / 80) % 3 == 0) v += 45;
            // The cast comes before the subtraction because rng() is unsigned: 0..8 becomes -4..4,
            // where an unsigned 0 - 4 would wrap to a huge value.
            v += static_cast<int>(rng() % 9) - 4;
            p.y()[r * w + c] = static_cast<uint8_t>(std::clamp(v, 16.0, 235.0));
        }
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w / 2; ++c) {
            const double x = (c + shift / 2) * 352.0 / (w / 2), y = r * 240.0 / (h / 2);
            // Needs no clamp: 118 plus or minus 14, plus noise of 0..4, stays within 104..136. The
            // v plane likewise stays within 118..146.
            p.u()[r * w / 2 + c] = static_cast<uint8_t>(118 + 14 * std::sin(x / 19.0) + rng() % 5);
            p.v()[r * w / 2 + c] = static_cast<uint8_t>(130 + 12 * std::cos(y / 13.0) + rng() % 5);
        }
    return p;
}

// The same scene with a moving object over about a tenth of the picture.
Picture sceneWithObject(int w, int h, int at) {
    Picture p = scene(w, h, 0);
    // Division binds tighter than &, so each side is a fraction of the picture rounded down to a
    // multiple of 16. At 704x480 the object is 176x192, a tenth of the luma; at 1920x1088 it is
    // 480x432. The caller must keep at + ow within w, or the rows run over into the next ones.
    const int ow = w / 4 & ~15, oh = h * 2 / 5 & ~15;
    for (int r = 0; r < oh; ++r)
        for (int c = 0; c < ow; ++c)
            p.y()[(h / 4 + r) * w + at + c] = static_cast<uint8_t>(30 + (r + c) % 90);
    return p;
}

struct Coded {
    Picture picture;
    std::vector<uint8_t> complete, delta;
    std::vector<uint8_t> jpeg;
};

// Codes a size on first use and hands out the stored result afterwards. The reference stays valid
// when other sizes are added, since std::map does not move its elements.
const Coded &coded(int w, int h) {
    static std::map<std::pair<int, int>, Coded> cache;
    auto it = cache.find({w, h});
    if (it != cache.end()) return it->second;
    Coded c;
    c.picture = sceneWithObject(w, h, 0);
    auto encoder = nw::RTjpegInit();
    // BM_RtjpegEncodeComplete and BM_RtjpegEncodeDelta repeat these settings; keep the three
    // alike, or the encoders are timed on other streams than the decoders.
    int q = kQuality, key = 50, lt = 1, ct = 1;
    nw::RTjpegSetQuality(*encoder, q);
    nw::RTjpegSetIntra(*encoder, key, lt, ct);
    nw::RTjpegSetSize(*encoder, w, h);
    // One store serves all four frames, because a delta is coded against what the earlier frames
    // left in it. Each frame takes two calls in this order: compress into the store, then write
    // the stream out of it.
    nw::RTjpegBlockStore store;
    Picture &p = c.picture;
    nw::RTjpegCompressYUV420(*encoder, p.y(), p.u(), p.v(), store);
    nw::RTjpegMakeDeltaFrame(*encoder, c.complete, store);
    // Two more frames of the same picture move past the full refresh.
    std::vector<uint8_t> scratch;
    for (int i = 0; i < 2; ++i) {
        nw::RTjpegCompressYUV420(*encoder, p.y(), p.u(), p.v(), store);
        nw::RTjpegMakeDeltaFrame(*encoder, scratch, store);
    }
    // Only luma moves. Shifting the 176-wide object by 32 touches columns 0..207 at 704x480: the
    // strip it uncovers, the one it newly covers, and the overlap, where its pattern has shifted.
    Picture moved = sceneWithObject(w, h, 32);
    nw::RTjpegCompressYUV420(*encoder, moved.y(), moved.u(), moved.v(), store);
    nw::RTjpegMakeDeltaFrame(*encoder, c.delta, store);

    tjhandle tj = tjInitCompress();
    // A null pointer with size 0 lets the library allocate the output, so the bytes are copied out
    // and the buffer goes back through tjFree.
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const unsigned char *planes[3] = {p.y(), p.u(), p.v()};
    // The null strides mean rows without padding, which is how Picture stores its planes.
    if (tjCompressFromYUVPlanes(tj, planes, w, nullptr, h, TJSAMP_420, &jpeg, &size, kJpegQuality, 0) != 0)
        throw std::runtime_error(tjGetErrorStr2(tj));
    c.jpeg.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return cache.emplace(std::make_pair(w, h), std::move(c)).first->second;
}

// The machine running this is shared: with repetitions, the fastest run is
// the figure least disturbed by other work.
void sizes(benchmark::internal::Benchmark *b) {
    b->Args({704, 480})->Args({1920, 1088})->Unit(benchmark::kMicrosecond);
    b->ComputeStatistics("min",
                         [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}

// The rate counter divides the iterations by the measured time, so 1000 iterations in 0.5 s show
// as 2000 fps. Call it after the loop, when the iteration count is final. For decoders and
// encoders bytes is the coded size, for converters the size of the 32-bit output.
void frameCounters(benchmark::State &state, size_t bytes) {
    state.counters["frame_bytes"] = static_cast<double>(bytes);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Decoding only, into the persistent YUV picture.
void RtjpegDecode(benchmark::State &state, bool delta) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Coded &c = coded(w, h);
    const std::vector<uint8_t> &frame = delta ? c.delta : c.complete;
    auto decoder = nw::RTjpegInit();
    std::vector<uint8_t> yuv(w * h * 3 / 2, 0);
    for (auto _ : state) {
        nw::RTjpegdecompressYUV420(*decoder, frame.data(), frame.size(), yuv);
        benchmark::DoNotOptimize(yuv.data());
    }
    frameCounters(state, frame.size());
}
void BM_RtjpegDecodeComplete(benchmark::State &s) { RtjpegDecode(s, false); }
void BM_RtjpegDecodeDelta(benchmark::State &s) { RtjpegDecode(s, true); }

// What the display pipeline does per frame: decode and convert to 32 bits.
void RtjpegDecodeToPixels(benchmark::State &state, bool delta) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Coded &c = coded(w, h);
    const std::vector<uint8_t> &frame = delta ? c.delta : c.complete;
    // The context, planes and size start empty and are passed to every call, so what the first
    // call sets up serves the later ones. Declared inside the loop, they would add that setup to
    // every frame.
    std::unique_ptr<nw::RTjpegContext> context;
    std::vector<uint8_t> yuv;
    int yw = 0, yh = 0;
    nw::RtjpegPicture picture;  // the pixel buffer is reused from frame to frame
    for (auto _ : state) {
        nw::decodeRtjpegFrame(context, yuv, yw, yh, frame.data(), frame.size(), picture);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    frameCounters(state, frame.size());
}
void BM_RtjpegDecodeCompleteToBgrx(benchmark::State &s) { RtjpegDecodeToPixels(s, false); }
void BM_RtjpegDecodeDeltaToBgrx(benchmark::State &s) { RtjpegDecodeToPixels(s, true); }

void BM_TurboJpegDecodeToBgrx(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Coded &c = coded(w, h);
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> out(w * h * 4);
    for (auto _ : state) {
        // The pitch is in bytes, four per pixel: 2816 for a 704-wide picture.
        tjDecompress2(tj, c.jpeg.data(), c.jpeg.size(), out.data(), w, w * 4, h, TJPF_BGRX, 0);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
    frameCounters(state, c.jpeg.size());
}

// What the display does with an RTjpeg frame (decode and convert to 32-bit
// pixels) against a JPEG decode of the same picture to 32-bit pixels, in
// alternating batches; ratio: the RTjpeg frame's CPU time over the JPEG's.
// range(2): 0 the complete frame, 1 the delta frame (about a tenth changed).
void BM_RtjpegToJpegDecode(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const bool delta = state.range(2) != 0;
    const Coded &c = coded(w, h);
    std::unique_ptr<nw::RTjpegContext> context;
    std::vector<uint8_t> yuv;
    int yw = 0, yh = 0;
    nw::RtjpegPicture picture;
    // The delta applies to the picture of the complete frame, as on a display.
    nw::decodeRtjpegFrame(context, yuv, yw, yh, c.complete.data(), c.complete.size(), picture);
    const std::vector<uint8_t> &frame = delta ? c.delta : c.complete;
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    nwbench::QuickestBatches quickest;
    // Both sides decode the same number of frames, so the ratio needs no scaling; only the
    // per-frame times below divide by it. The time the library reports per iteration covers both
    // batches, twenty decodes in all.
    constexpr int kBatch = 10;
    for (auto _ : state) {
        double start = nwbench::CpuSeconds();
        for (int i = 0; i < kBatch; ++i) {
            nw::decodeRtjpegFrame(context, yuv, yw, yh, frame.data(), frame.size(), picture);
            benchmark::DoNotOptimize(picture.pixels.data());
        }
        const double rtjpeg = nwbench::CpuSeconds() - start;
        start = nwbench::CpuSeconds();
        for (int i = 0; i < kBatch; ++i) {
            // The JPEG side decodes the whole picture in the delta case too, so that ratio sets a
            // partial update against a full JPEG.
            tjDecompress2(tj, c.jpeg.data(), c.jpeg.size(), out.data(), w, w * 4, h, TJPF_BGRX, 0);
            benchmark::DoNotOptimize(out.data());
        }
        // The RTjpeg time goes first, as the measured side, and the JPEG time second, as the
        // anchor; swapped, the ratio would turn over and the two time counters would trade places.
        quickest.note(rtjpeg, nwbench::CpuSeconds() - start);
    }
    tjDestroy(tj);
    state.counters["ratio"] = quickest.ratio();
    state.counters["rtjpeg_us"] = quickest.measured() * 1e6 / kBatch;
    state.counters["jpeg_us"] = quickest.anchor() * 1e6 / kBatch;
}

void BM_TurboJpegDecodeToYuv(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Coded &c = coded(w, h);
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> out(w * h * 3 / 2);
    unsigned char *planes[3] = {out.data(), out.data() + w * h, out.data() + w * h * 5 / 4};
    int strides[3] = {w, w / 2, w / 2};
    for (auto _ : state) {
        tjDecompressToYUVPlanes(tj, c.jpeg.data(), c.jpeg.size(), planes, w, strides, h, 0);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
    frameCounters(state, c.jpeg.size());
}

void convert(benchmark::State &state, nw::YuvConverter routine) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // A copy, because the plane accessors are not const while coded() returns a const reference.
    // It is made before timing starts.
    Picture p = coded(w, h).picture;
    std::vector<uint8_t> out(w * h * 4);
    for (auto _ : state) {
        routine(out.data(), p.y(), p.u(), p.v(), w, h, w * 4, w, w / 2);
        benchmark::DoNotOptimize(out.data());
    }
    frameCounters(state, out.size());
}
void BM_ConvertPlainBt709(benchmark::State &s) { convert(s, nw::yuv420ToBgrx32Plain); }
void BM_ConvertLanesBt601(benchmark::State &s) { convert(s, nw::yuv420ToBgrx32Mmx); }

void BM_ConvertSwscale(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Picture p = coded(w, h).picture;
    std::vector<uint8_t> out(w * h * 4);
    // Source and destination sizes are equal, so swscale only converts the format. BGR0 has the
    // same four-byte layout as the BGRX used on the JPEG side.
    SwsContext *sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);
    const uint8_t *src[3] = {p.y(), p.u(), p.v()};
    const int srcStride[3] = {w, w / 2, w / 2};
    uint8_t *dst[1] = {out.data()};
    const int dstStride[1] = {w * 4};
    for (auto _ : state) {
        sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(sws);
    frameCounters(state, out.size());
}

void BM_RtjpegEncodeComplete(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Picture p = coded(w, h).picture;
    auto encoder = nw::RTjpegInit();
    int q = kQuality, key = 50, lt = 1, ct = 1;
    nw::RTjpegSetQuality(*encoder, q);
    nw::RTjpegSetIntra(*encoder, key, lt, ct);
    nw::RTjpegSetSize(*encoder, w, h);
    std::vector<uint8_t> frame;
    for (auto _ : state) {
        nw::RTjpegBlockStore store;  // a fresh store codes every block
        // Together with the fresh store, this starts every iteration from the same state, so each
        // one codes the same complete frame and the last frame's size stands for all. Creating and
        // destroying the store is part of the measured time.
        nw::RTjpegReset(*encoder);
        nw::RTjpegCompressYUV420(*encoder, p.y(), p.u(), p.v(), store);
        nw::RTjpegMakeDeltaFrame(*encoder, frame, store);
        benchmark::DoNotOptimize(frame.data());
    }
    frameCounters(state, frame.size());
}

void BM_RtjpegEncodeDelta(benchmark::State &state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Picture a = sceneWithObject(w, h, 0), b = sceneWithObject(w, h, 32);
    auto encoder = nw::RTjpegInit();
    int q = kQuality, key = 50, lt = 1, ct = 1;
    nw::RTjpegSetQuality(*encoder, q);
    nw::RTjpegSetIntra(*encoder, key, lt, ct);
    nw::RTjpegSetSize(*encoder, w, h);
    nw::RTjpegBlockStore store;
    std::vector<uint8_t> frame;
    // Primes the store as coded() does, with one complete frame and two repeats, so the timed loop
    // begins past the full refresh.
    for (int i = 0; i < 3; ++i) {
        nw::RTjpegCompressYUV420(*encoder, a.y(), a.u(), a.v(), store);
        nw::RTjpegMakeDeltaFrame(*encoder, frame, store);
    }
    bool flip = false;
    size_t bytes = 0;
    for (auto _ : state) {
        // The priming ended on a, so the first timed frame is b, and the two alternate from there.
        // Each frame therefore differs from the one before by the 32-pixel move; coding one
        // picture repeatedly would leave no change to measure.
        Picture &p = flip ? a : b;
        flip = !flip;
        nw::RTjpegCompressYUV420(*encoder, p.y(), p.u(), p.v(), store);
        // The two directions of the move can give different sizes, so the sizes are summed here
        // and averaged after the loop.
        bytes += static_cast<size_t>(nw::RTjpegMakeDeltaFrame(*encoder, frame, store));
        benchmark::DoNotOptimize(frame.data());
    }
    frameCounters(state, state.iterations() ? bytes / state.iterations() : 0);
}

// Registered without sizes(), since it needs the third argument that picks the complete or delta
// frame. The fixed 100 iterations give 1000 decodes per side in each case.
BENCHMARK(BM_RtjpegToJpegDecode)
    ->Args({704, 480, 0})
    ->Args({704, 480, 1})
    ->Args({1920, 1088, 0})
    ->Args({1920, 1088, 1})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtjpegDecodeComplete)->Apply(sizes);
BENCHMARK(BM_RtjpegDecodeDelta)->Apply(sizes);
BENCHMARK(BM_RtjpegDecodeCompleteToBgrx)->Apply(sizes);
BENCHMARK(BM_RtjpegDecodeDeltaToBgrx)->Apply(sizes);
BENCHMARK(BM_TurboJpegDecodeToBgrx)->Apply(sizes);
BENCHMARK(BM_TurboJpegDecodeToYuv)->Apply(sizes);
BENCHMARK(BM_ConvertPlainBt709)->Apply(sizes);
BENCHMARK(BM_ConvertLanesBt601)->Apply(sizes);
BENCHMARK(BM_ConvertSwscale)->Apply(sizes);
BENCHMARK(BM_RtjpegEncodeComplete)->Apply(sizes);
BENCHMARK(BM_RtjpegEncodeDelta)->Apply(sizes);

}  // namespace

// The BENCHMARK lines above register during static initialisation, so the list is complete before
// main starts.
int main(int argc, char **argv) { return nwbench::RunWithDiagnosticsMuted(argc, argv); }
