// Best-effort thread priorities. Rendering runs above normal and JPEG decoding
// below normal; each restores the priority it found. On Linux a thread priority
// is the nice value of the calling thread; a change that could not be undone
// (an unprivileged thread cannot lower its nice value again) is not made.
#pragma once

namespace nw {

enum class ThreadPriority { BelowNormal, Normal, AboveNormal };

// Nice value of the calling thread.
int currentThreadNice();

// Sets the calling thread's priority for the lifetime of the guard and puts
// back the nice value it found.
class ScopedThreadPriority {
public:
    explicit ScopedThreadPriority(ThreadPriority priority);
    ~ScopedThreadPriority();
    ScopedThreadPriority(const ScopedThreadPriority &) = delete;
    ScopedThreadPriority &operator=(const ScopedThreadPriority &) = delete;

private:
    int previous_ = 0;
    bool changed_ = false;
};

}  // namespace nw
