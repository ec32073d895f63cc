#include "audio/sound_backend.h"

namespace nw {

SoundDeviceNames LoadSoundDeviceNames(const std::string &path) {
    SoundDeviceNames names;
    names.capture = ReadSetting(kCaptureDeviceSetting, names.capture, path);
    names.playback = ReadSetting(kPlaybackDeviceSetting, names.playback, path);
    return names;
}

}  // namespace nw
