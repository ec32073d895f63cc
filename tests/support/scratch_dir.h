// A temporary folder that becomes the current directory for one test and is
// removed afterwards; the program keeps its files in the start folder, so a
// test that touches files runs inside one of these.
#pragma once

#include <filesystem>
#include <string>

namespace nwtest {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Reads a whole file into a string of bytes ("" when it cannot be read).
std::string ReadFileBytes(const std::string &path);
void WriteFileBytes(const std::string &path, const std::string &bytes);

}  // namespace nwtest
