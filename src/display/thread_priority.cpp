#include "display/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace nw {
namespace {

constexpr int kBelowNormalNice = 5;
constexpr int kAboveNormalNice = -5;

// The calling thread's id, asked of the system once per thread.
id_t threadId() {
    thread_local const id_t id = static_cast<id_t>(syscall(SYS_gettid));
    return id;
}

int niceFor(ThreadPriority p) {
    switch (p) {
    case ThreadPriority::BelowNormal: return kBelowNormalNice;
    case ThreadPriority::AboveNormal: return kAboveNormalNice;
    case ThreadPriority::Normal: break;
    }
    return 0;
}

bool setNice(int value) { return setpriority(PRIO_PROCESS, threadId(), value) == 0; }

// Lowest nice value this process may set (RLIMIT_NICE, or any with the
// privilege to change priorities freely).
int lowestAllowedNice() {
    static int lowest = 20;
    static std::once_flag once;
    std::call_once(once, [] {
        struct rlimit rl {};
        if (getrlimit(RLIMIT_NICE, &rl) == 0) {
            long limit = rl.rlim_cur == RLIM_INFINITY ? 40 : static_cast<long>(rl.rlim_cur);
            lowest = static_cast<int>(20 - (limit > 40 ? 40 : limit));
        }
        // Privileged processes are not bound by the limit: probe once by
        // lowering and restoring the calling thread's nice value.
        int now = currentThreadNice();
        if (now > -20 && setNice(now - 1)) {
            setNice(now);
            lowest = -20;
        }
    });
    return lowest;
}

}  // namespace

int currentThreadNice() {
    errno = 0;
    int value = getpriority(PRIO_PROCESS, threadId());
    return errno == 0 ? value : 0;
}

ScopedThreadPriority::ScopedThreadPriority(ThreadPriority priority) {
    const int wanted = niceFor(priority);
    const int lowest = lowestAllowedNice();
    // Both the change and its undoing must be possible, else leave it; a
    // value below the lowest allowed is known impossible without asking the
    // system for the current one (the common case: one guard per frame).
    if (wanted < lowest) return;
    previous_ = currentThreadNice();
    if (wanted == previous_ || previous_ < lowest) return;
    changed_ = setNice(wanted);
}

ScopedThreadPriority::~ScopedThreadPriority() {
    if (changed_) setNice(previous_);
}

}  // namespace nw
