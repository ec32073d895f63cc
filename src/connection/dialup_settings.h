// The dial-up settings of the display set-up: the address the DVR has on its
// dial-up link and the account the link logs in with. They are read from the
// program's settings file; the password is never logged.
#pragma once

#include <string>

#include "platform/settings_file.h"

namespace nw {

constexpr int kDialUpPort = 5005;

struct DialUpSettings {
    std::string dvrAddress = "10.0.0.1";
    std::string user = "pppclient";
    std::string password = "quorlimba";
    std::string modem;  // the modem device ("" the first one found)
};

// Lines "dialUpAddress=...", "dialUpUser=...", "dialUpPassword=...",
// "dialUpModem=..." of the settings file replace the defaults; a missing file
// or line keeps them.
DialUpSettings LoadDialUpSettings(const std::string &settingsPath = kSettingsFileName);

}  // namespace nw
