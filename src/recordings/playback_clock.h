// The wall clock of local playback: the current time and short sleeps. The
// system clock in the program; tests use a fake that advances on every sleep.
#pragma once

#include <atomic>
#include <cstdint>

#include "connection/timeval.h"

namespace nw {

class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    virtual Timeval Now() = 0;
    // Sleeps about this long (0: just yields).
    virtual void SleepMicroseconds(int64_t us) = 0;
};

class SystemPlaybackClock : public PlaybackClock {
public:
    Timeval Now() override;
    void SleepMicroseconds(int64_t us) override;
};

// Waits n microseconds of the clock's time in 1 ms sleeps (a yield when less
// than a millisecond is left), or until the abort flag is raised; the flag is
// cleared afterwards.
void WaitMicroseconds(PlaybackClock &clock, int64_t n, std::atomic<bool> &abort);

}  // namespace nw
