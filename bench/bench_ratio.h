// Comparing two sides in one run: each is measured in batches, the sides
// alternating, in the CPU time of the thread doing the work. Each side's
// quickest batch stands for its cost, since other work on a shared machine
// only ever adds time to a batch.
#pragma once

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <limits>

namespace nwbench {

inline double CpuSeconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class QuickestBatches {
public:
    void note(double measured, double anchor) {
        measured_ = std::min(measured_, measured);
        anchor_ = std::min(anchor_, anchor);
    }
    // The measured side's cost over the anchor's (below 1: cheaper).
    double ratio() const { return anchor_ > 0 ? measured_ / anchor_ : 0; }
    double measured() const { return measured_; }
    double anchor() const { return anchor_; }

private:
    double measured_ = std::numeric_limits<double>::max();
    double anchor_ = std::numeric_limits<double>::max();
};

}  // namespace nwbench
