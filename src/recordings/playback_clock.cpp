/*
 * Supplies wall-clock time and an abortable wait built from short sleeps.
 */
#include "recordings/playback_clock.h"

#include <chrono>
#include <thread>

#include "recordings/time_arith.h"

namespace nw {

Timeval SystemPlaybackClock::Now() {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return FromMicroseconds(us);
}

void SystemPlaybackClock::SleepMicroseconds(int64_t us) {
    if (us <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void WaitMicroseconds(PlaybackClock &clock, int64_t n, std::atomic<bool> &abort) {
    const Timeval begin = clock.Now();
    while (!abort.load()) {
        // What is left is measured afresh from the start each round, so long sleeps do not add up.
        // For n = 2500 with exact sleeps: two of 1000, then yields for the last 500.
        int64_t left = n - DiffMicroseconds64(clock.Now(), begin);
        if (left <= 0) break;
        clock.SleepMicroseconds(left >= 1000 ? 1000 : 0);
    }
    abort = false;
}

}  // namespace nw
