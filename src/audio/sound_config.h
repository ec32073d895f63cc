// The recorder settings file "soundConfig<channel>": one value per line.
#pragma once

#include <array>
#include <string>

namespace nw {

struct SoundRecorderSettings {
    std::string device = "/dev/dsp";  // kept as read; the sound device layer has its own names
    std::string mixerDevice = "/dev/mixer";
    int motionThreshold = 128;
    int motionBuffer = 5;  // seconds, 0..60
    std::array<bool, 16> recordCameras{};
    bool recordMotion = true;
    bool recordContinuous = false;
};

// Reads the file in its line order ("dev: ", "mixer: ", "motion threshold: ",
// "motion buffer: ", "record cameras: ", "record motion: ", "record
// continuous: "); the first line that does not match leaves itself and the
// later values at their defaults. Prints "cont %d motion %d" when read, or
// "could not open %s". *found tells whether the file was there.
SoundRecorderSettings ReadSoundConfig(const std::string &path, bool *found = nullptr);

}  // namespace nw
