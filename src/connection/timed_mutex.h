// The client's lock: a recursive mutex whose acquisition gives up after a
// fixed wait instead of blocking for ever. The thread that holds it may take
// it again; each take needs its own release. A release by a thread that does
// not hold the lock (for instance a caller whose wait ran out) is refused and
// changes nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace nw {

constexpr int kLockWaitMs = 5000;

class CTimedMutex {
public:
    explicit CTimedMutex(std::chrono::milliseconds wait = std::chrono::milliseconds(kLockWaitMs))
        : wait_(wait) {}
    CTimedMutex(const CTimedMutex &) = delete;
    CTimedMutex &operator=(const CTimedMutex &) = delete;

    // True when the lock was taken, false when the wait ran out. The timeout
    // argument is accepted for the callers' sake; the wait is always the
    // object's own. The tag names the call site and changes nothing.
    bool Lock(int timeoutMs = kLockWaitMs, int tag = 0);
    // True when the calling thread held the lock and released one take of it.
    bool Unlock(int tag = 0);

    bool HeldByCurrentThread() const { return owner_.load() == std::this_thread::get_id(); }
    // Whether any thread holds the lock now (those that must never wait for
    // it give way while it is held).
    bool HeldByAnyThread() const { return owner_.load() != std::thread::id(); }
    std::chrono::milliseconds wait() const { return wait_; }

private:
    std::recursive_timed_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // touched only by the owner
    std::chrono::milliseconds wait_;
};

// Takes the lock for a scope and releases it only when it was obtained, so a
// caller whose wait ran out can go on without it.
class TimedLock {
public:
    explicit TimedLock(CTimedMutex *m, int tag = 0) : m_(m), tag_(tag) {
        held_ = m_ != nullptr && m_->Lock(kLockWaitMs, tag_);
    }
    ~TimedLock() { release(); }
    TimedLock(const TimedLock &) = delete;
    TimedLock &operator=(const TimedLock &) = delete;

    bool held() const { return held_; }
    void release() {
        if (held_) m_->Unlock(tag_);
        held_ = false;
    }

private:
    CTimedMutex *m_;
    int tag_;
    bool held_ = false;
};

// The two program-wide locks, owned by the application and handed to the
// code that needs them: the image lock guards decoded pictures, surfaces and
// the drawing of all panes; the data lock guards the time-navigation lists,
// the ruler, skin picture loading and the dial-up manager.
struct ProgramLocks {
    CTimedMutex imageMutex;
    CTimedMutex dataMutex;
};

// The lock policy of the view-parameter setters and the PTZ sender: a wait
// that runs out, or a release that fails, ends the program through fatalError
// with the caller's text.
void LockOrExit(CTimedMutex &m, const char *failureText, int tag = 0);
void UnlockOrExit(CTimedMutex &m, const char *failureText, int tag = 0);

// The policy of the image lock's callers: a wait that runs out is reported
// with the text to debugNote and as an "ERROR:" line on the diagnostic
// stream, and the caller skips the step that needed the lock. True when the
// lock was taken.
bool LockOrReport(CTimedMutex &m, const char *failureText, int tag = 0);
// Releases the lock; a failed release is reported the same way.
bool UnlockOrReport(CTimedMutex &m, const char *failureText, int tag = 0);

}  // namespace nw
