/*
 * Starts from a default DialUpSettings and hands each field's own value to ReadSetting as the
 * fallback for its key.
 */
#include "connection/dialup_settings.h"

#include "platform/settings_file.h"

namespace nw {

DialUpSettings LoadDialUpSettings(const std::string &settingsPath) {
    DialUpSettings s;
    s.dvrAddress = ReadSetting("dialUpAddress", s.dvrAddress, settingsPath);
    s.user = ReadSetting("dialUpUser", s.user, settingsPath);
    s.password = ReadSetting("dialUpPassword", s.password, settingsPath);
    s.modem = ReadSetting("dialUpModem", s.modem, settingsPath);
    return s;
}

}  // namespace nw
