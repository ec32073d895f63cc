// One scratch folder per fuzzing process: the current directory of every
// run of a target that reads files by their path, emptied before each run.
#pragma once

#include <stdlib.h>

#include <filesystem>

namespace nwfuzz {

inline void EnterEmptyScratchFolder() {
    static char name[] = "/tmp/nwfuzz-XXXXXX";
    static const std::filesystem::path folder = [] {
        std::filesystem::path p = ::mkdtemp(name);
        std::filesystem::current_path(p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::current_path("/tmp", ec);
            std::filesystem::remove_all(name, ec);
        });
        return p;
    }();
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace nwfuzz
