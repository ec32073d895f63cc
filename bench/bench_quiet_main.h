// A benchmark program's main with the error stream sent to /dev/null: the
// decoders write a diagnostic line per frame, which would drown the figures.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>

namespace nwbench {

inline int RunWithDiagnosticsMuted(int argc, char **argv) {
    if (!std::freopen("/dev/null", "w", stderr)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace nwbench
