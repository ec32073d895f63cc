// Recording fakes for the interfaces the recordings side calls.
#pragma once

#include <sys/resource.h>
#include <csignal>

#include "recordings/recordings_observer.h"

namespace nwtest {

class CountingObserver : public nw::RecordingsObserver {
public:
    void LocalRecordingsChanged() override { ++changes; }
    int changes = 0;
};

// While it lives, files of this process may grow to the given size only (a
// write beyond fails as on a full disk).
struct FileSizeLimit {
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
};

}  // namespace nwtest
