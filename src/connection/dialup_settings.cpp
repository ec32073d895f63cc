#include "connection/dialup_settings.h"

#include <fstream>

namespace nw {

DialUpSettings LoadDialUpSettings(const std::string &settingsPath) {
    DialUpSettings s;
    std::ifstream in(settingsPath);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "dialUpAddress") s.dvrAddress = value;
        else if (name == "dialUpUser") s.user = value;
        else if (name == "dialUpPassword") s.password = value;
    }
    return s;
}

}  // namespace nw
