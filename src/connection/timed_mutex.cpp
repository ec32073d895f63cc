/*
 * Implements the recursive timed lock and two ways of handling its failures: the exit pair passes
 * the text to fatalError, the report pair logs it and returns false. An owner id and a take count
 * are kept beside the mutex.
 */
#include "connection/timed_mutex.h"

#include "connection/diagnostics.h"

#include <cstdio>

namespace nw {

bool CTimedMutex::Lock(int /*timeoutMs*/, int /*tag*/) {
    if (!mutex_.try_lock_for(wait_)) return false;
    owner_.store(std::this_thread::get_id());
    ++depth_;
    return true;
}

bool CTimedMutex::Unlock(int /*tag*/) {
    if (owner_.load() != std::this_thread::get_id() || depth_ == 0) return false;
    // Cleared before the mutex is released; afterwards, it could erase the id of a thread that had
    // just taken the lock.
    if (--depth_ == 0) owner_.store(std::thread::id());
    mutex_.unlock();
    return true;
}

void LockOrExit(CTimedMutex &m, const char *failureText, int tag) {
    if (!m.Lock(kLockWaitMs, tag)) fatalError(failureText);
}

void UnlockOrExit(CTimedMutex &m, const char *failureText, int tag) {
    if (!m.Unlock(tag)) fatalError(failureText);
}

bool LockOrReport(CTimedMutex &m, const char *failureText, int tag) {
    if (m.Lock(kLockWaitMs, tag)) return true;
    debugNote("%s", failureText);
    std::fprintf(stderr, "ERROR: %s (%d)\n", failureText, tag);
    return false;
}

bool UnlockOrReport(CTimedMutex &m, const char *failureText, int tag) {
    if (m.Unlock(tag)) return true;
    debugNote("%s", failureText);
    std::fprintf(stderr, "ERROR: %s (%d)\n", failureText, tag);
    return false;
}

}  // namespace nw
