// The fish-eye remap of a D1 picture (720 x 480) with its table cached,
// against the JPEG decode of the same frame, in one run. The remap is meant
// to cost no more than the decode.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "display/dewarp_mapping.h"
#include "display/jpeg_coding.h"
#include "support/test_helpers.h"

namespace {

constexpr int kW = 720, kH = 480;

// A picture with detail everywhere, so the decode has work in every block.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t *p = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
            p[0] = static_cast<uint8_t>(x * 3 + y);
            p[1] = static_cast<uint8_t>((x ^ y) * 5);
            p[2] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07));
        }
    return rgb;
}

void BM_DecodeD1(benchmark::State &state) {
    const auto jpeg = nwtest::JpegOfRgb(Picture(), kW, kH, 80);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        int w = 0, h = 0;
        nw::decodeJpegInto(jpeg.data(), jpeg.size(), out, &w, &h, false);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_FisheyeRemapD1(benchmark::State &state) {
    const auto rgb = Picture();
    nw::RemapCache cache;
    const nw::RemapParams params{360, 240, 240, 0.4, 0.7, 0.1, 0.8, 0.48};
    const nw::RemapSource src{rgb.data(), rgb.size(), kW, kH, 3, 0, 0};
    std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 3);
    for (auto _ : state) {
        nw::remapImage(out.data(), nw::kFisheyeGridStep, 3, kW, kH, src, 1, 1, params, cache, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["table builds"] = cache.builds;
}

}  // namespace

BENCHMARK(BM_DecodeD1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FisheyeRemapD1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
