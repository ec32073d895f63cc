// The motion editor's geometry at its worst: a full set of 100 regions of 10
// rectangles each (locked, so none merge away), and one mouse step on it,
// which merges and recomputes every outline. A step should take well under
// a millisecond so that drags follow the pointer.
#include <benchmark/benchmark.h>

#include "dialogs/motion_region_geometry.h"

namespace {

nw::MotionRegionSet FullSet() {
    nw::MotionRegionSet set;
    for (int r = 0; r < nw::kMaxRegionsInSet; ++r) {
        nw::MotionRegion region;
        const int x0 = (r % 10) * 64, y0 = (r / 10) * 48;
        for (int k = 0; k < 10; ++k) nw::AddRect(region, x0 + k * 3, y0 + k * 2, 30, 20);
        region.locked = true;
        set.regions.push_back(region);
    }
    nw::ComputeAllOutlines(set);
    return set;
}

void MoveOneRectangle(benchmark::State &state) {
    nw::MotionRegionSet set = FullSet();
    nw::RectRef ref{50, 5};
    int dx = 1;
    for (auto _ : state) {
        ref = nw::MoveRect(set, ref, dx, 0);
        dx = -dx;
        benchmark::DoNotOptimize(ref);
    }
}
BENCHMARK(MoveOneRectangle)->Unit(benchmark::kMicrosecond);

void HitTestAPoint(benchmark::State &state) {
    nw::MotionRegionSet set = FullSet();
    for (auto _ : state) benchmark::DoNotOptimize(nw::HitTestRegions(333, 222, set, nullptr, nullptr));
}
BENCHMARK(HitTestAPoint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
