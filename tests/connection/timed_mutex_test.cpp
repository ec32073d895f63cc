/*
 * Checks a mutex that its holder may take again and whose wait for another thread is limited,
 * together with the scope object TimedLock. Since the holding thread succeeds at once, contention
 * has to come from a second thread, started with std::async. Short waits of 20 to 50 ms keep the
 * failing attempts quick.
 */
#include "connection/timed_mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace nw {
namespace {

using namespace std::chrono_literals;

// Tries the lock once from a new thread and waits for the answer. A lock that was obtained is
// released on that same thread, so the mutex is left as it was found.
bool LockFromOtherThread(CTimedMutex &m) {
    return std::async(std::launch::async,
                      [&m] {
                          bool got = m.Lock(kLockWaitMs, 1);
                          if (got) m.Unlock(1);
                          return got;
                      })
        .get();
}

TEST(CTimedMutex, HolderTakesItAgainAndNeedsAReleaseForEachTake) {
    CTimedMutex m(50ms);
    ASSERT_TRUE(m.Lock(kLockWaitMs, 1));
    ASSERT_TRUE(m.Lock(kLockWaitMs, 2));
    EXPECT_TRUE(m.HeldByCurrentThread());
    EXPECT_TRUE(m.Unlock(2));
    // Two takes and one release leave a count of one, so the other thread waits its 50 ms and
    // gives up.
    EXPECT_FALSE(LockFromOtherThread(m));  // still held once
    EXPECT_TRUE(m.Unlock(1));
    EXPECT_FALSE(m.HeldByCurrentThread());
    EXPECT_TRUE(LockFromOtherThread(m));
}

TEST(CTimedMutex, WaitRunsOutAndAReleaseWithoutTheLockIsRefused) {
    CTimedMutex m(30ms);
    ASSERT_TRUE(m.Lock());
    auto start = std::chrono::steady_clock::now();
    auto other = std::async(std::launch::async, [&m] {
        bool got = m.Lock(kLockWaitMs, 7);
        // A caller that goes on without the lock and then releases it must
        // not release the holder's lock.
        bool released = m.Unlock(7);
        return std::make_pair(got, released);
    });
    // Waits for the other thread to finish, so the time measured below includes its whole wait.
    auto [got, released] = other.get();
    EXPECT_FALSE(got);
    EXPECT_FALSE(released);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_TRUE(m.HeldByCurrentThread());
    EXPECT_TRUE(m.Unlock());
    EXPECT_FALSE(m.Unlock());  // nothing left to release
}

TEST(CTimedMutex, DefaultWaitIsFiveSeconds) {
    CTimedMutex m;
    EXPECT_EQ(m.wait(), 5000ms);
}

TEST(TimedLock, ReleasesOnlyWhatItTook) {
    CTimedMutex m(20ms);
    {
        TimedLock scope(&m);
        EXPECT_TRUE(scope.held());
        auto inner = std::async(std::launch::async, [&m] {
            TimedLock other(&m);
            return other.held();  // its destructor must not release ours
        });
        EXPECT_FALSE(inner.get());
        EXPECT_TRUE(m.HeldByCurrentThread());
    }
    EXPECT_FALSE(m.HeldByCurrentThread());
    EXPECT_TRUE(LockFromOtherThread(m));
    // A null mutex is accepted and simply counts as not held.
    TimedLock none(nullptr);
    EXPECT_FALSE(none.held());
}

}  // namespace
}  // namespace nw
