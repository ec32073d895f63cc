// The default skin's alarm sounds: a two-tone chime as raw 8-bit unsigned and
// 16-bit signed little-endian samples at 8000 samples a second.
#pragma once

#include <string>

namespace nwskin {

bool WriteAlarmSounds(const std::string &skinRoot);

}  // namespace nwskin
