#include "audio/sound_config.h"

#include <cstdio>
#include <cstring>

#include "audio/sound_file_format.h"

namespace nw {

SoundRecorderSettings ReadSoundConfig(const std::string &path, bool *found) {
    SoundRecorderSettings s;
    FileHandle f(std::fopen(path.c_str(), "r"));
    if (found) *found = f != nullptr;
    if (!f) {
        std::fprintf(stderr, "could not open %s\n", path.c_str());
        return s;
    }
    char line[1024];
    char text[400];
    int value = 0;
    auto next = [&]() { return std::fgets(line, sizeof line, f.get()) != nullptr; };
    // Each step reads one line; a line that does not match ends the reading.
    [&] {
        if (!next() || std::sscanf(line, "dev: %399s", text) != 1) return;
        s.device = text;
        if (!next() || std::sscanf(line, "mixer: %399s", text) != 1) return;
        s.mixerDevice = text;
        if (!next() || std::sscanf(line, "motion threshold: %d", &value) != 1) return;
        s.motionThreshold = value;
        if (!next() || std::sscanf(line, "motion buffer: %d", &value) != 1) return;
        s.motionBuffer = value < 0 ? 0 : value > 60 ? 60 : value;
        if (!next() || std::sscanf(line, "record cameras: %16s", text) != 1) return;
        for (size_t i = 0; i < s.recordCameras.size() && text[i]; ++i) s.recordCameras[i] = text[i] == '1';
        if (!next() || std::sscanf(line, "record motion: %d", &value) != 1) return;
        s.recordMotion = value != 0;
        if (!next() || std::sscanf(line, "record continuous: %d", &value) != 1) return;
        s.recordContinuous = value != 0;
    }();
    std::fprintf(stderr, "cont %d motion %d\n", s.recordContinuous ? 1 : 0, s.recordMotion ? 1 : 0);
    return s;
}

}  // namespace nw
