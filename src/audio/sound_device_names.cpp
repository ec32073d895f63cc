/*
 * Reads the sound device names from a text file with one "capture device: name" style entry per
 * line; when the file can't be opened, the loop doesn't run and the default names are returned.
 */
#include <fstream>

#include "audio/sound_backend.h"

namespace nw {

SoundDeviceNames LoadSoundDeviceNames(const std::string &path) {
    SoundDeviceNames names;
    std::ifstream in(path);
    std::string line;
    auto valueAfter = [&](const std::string &key, std::string &out) {
        if (line.rfind(key, 0) != 0) return;
        std::string value = line.substr(key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        // A blank value leaves the name as it was; otherwise the last matching line wins.
        size_t first = value.find_first_not_of(' ');
        if (first != std::string::npos) out = value.substr(first);
    };
    while (std::getline(in, line)) {
        valueAfter("capture device:", names.capture);
        valueAfter("playback device:", names.playback);
    }
    return names;
}

}  // namespace nw
