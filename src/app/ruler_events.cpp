/*
 * Turns login records into ruler markers in list order. The field a is split into bytes once, and
 * the name decides how it is read: as an address, camera flags, a version, a camera index or a
 * time. Two leading stars make the name an event keyword, one star marks a failed login, and no
 * star means a user who logged in.
 */
#include "app/ruler_events.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "skinning/ruler_tips.h"

namespace nw {

namespace {

std::string Title(const std::string &title) {
    return "<al_c><ct=0xFF0000><b>" + title + "</b><ct=0x00C000><br><hr=100%><br></ct></al>";
}

std::string Label(const char *label) { return std::string("<ct=0x990000>") + label + "</ct>"; }

std::string Address(const uint8_t b[4]) {
    char text[20];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

}  // namespace

std::vector<RulerEventMarker> EventMarkersOf(const std::vector<LoginRecord> &list) {
    std::vector<RulerEventMarker> markers;
    for (const LoginRecord &r : list) {
        // A record without a time has no place on the ruler, so it is dropped first.
        if (r.loginTime == 0) continue;
        // One byte longer than the field and zeroed, so a name that fills the whole field still
        // ends in a zero.
        char name[sizeof r.name + 1] = {};
        std::memcpy(name, r.name, sizeof r.name);
        const uint32_t a = static_cast<uint32_t>(r.a);
        // Shifts give the same order on every machine: 0x0100A8C0 becomes 192, 168, 0, 1.
        const uint8_t bytes[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                                  static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 24)};
        const Timeval when{r.loginTime, 0};
        const std::string time = TipStartText(when);
        RulerEventMarker m;
        m.time = when;
        // Two stars are tested first, since the single-star test below would also match them and
        // show an event as a failed login.
        if (name[0] == '*' && name[1] == '*') {
            const std::string keyword = name + 2;
            if (keyword == "net") {
                m.icon = "networkIcon.bmp";
                m.tip = Title("Network Change") + Label("New IP:") + " " + Address(bytes) + "<br>" +
                        Label("Time:") + " " + time;
            } else if (keyword == "pass") {
                m.icon = "passwordIcon.bmp";
                // An a of zero is shown as a local change instead of the address 0.0.0.0.
                const bool local = a == 0;
                m.tip = Title("Password Change") + Label("Change Made From:") + " " +
                        (local ? std::string("Local Display") : Address(bytes)) + "<br>" + Label("Time:") +
                        " " + time;
            } else if (keyword == "time") {
                m.icon = "timeIcon.bmp";
                // Here a is read whole, as the clock before the change; the record's own time is
                // the one after it.
                m.tip = Title("Time Change") + Label("Time Before Change:") + " " +
                        TipStartText(Timeval{r.a, 0}) + "<br>" + Label("Time After Change:") + " " + time;
            } else if (keyword == "sched") {
                m.icon = "recordIcon.bmp";
                std::string cameras;
                int count = 0;
                for (int i = 0; i < 4; ++i) {
                    // Each nonzero byte stands for one camera: 1, 0, 1, 0 gives "1, 3" and the
                    // plural label.
                    if (bytes[i] == 0) continue;
                    if (count++ > 0) cameras += ", ";
                    cameras += std::to_string(i + 1);
                }
                m.tip = Title("Record Schedule Change") +
                        (count == 1 ? Label(" Affected Camera: ") : Label(" Affected Cameras: ")) + cameras +
                        "<br>" + Label("Time:") + " " + time;
            } else if (keyword == "update") {
                m.icon = "upgradeIcon.bmp";
                char version[40];
                std::snprintf(version, sizeof version, "%d.%d.%d", bytes[0], bytes[1], bytes[2]);
                m.tip = Title("Server Upgrade") + Label("New Version:") + " " + version + "<br>" +
                        Label("Time:") + " " + time;
            } else if (keyword == "shut") {
                m.icon = "shutdownIcon.bmp";
                m.tip = Title("Server Shutdown") + Label("Time:") + " " + time;
            } else if (keyword == "start") {
                m.icon = "startupIcon.bmp";
                m.tip = Title("Server Started") + Label("Time:") + " " + time;
            } else if (keyword == "source") {
                // The first byte counts cameras from zero, so 2 is shown as Camera 3.
                m.icon = "disconnectIcon.bmp";
                m.tip = Title("Camera " + std::to_string(bytes[0] + 1) + " Disconnected") + Label("Time:") +
                        " " + time;
            } else {
                // Skips the push_back below, so an unknown keyword adds no half-filled marker.
                continue;
            }
        } else {
            const bool failed = name[0] == '*';
            m.icon = failed ? "failedIcon.bmp" : "loginIcon.bmp";
            m.tip = Title(failed ? "Failed User Login" : "User Login") + Label("User:") + " " +
                    (failed ? name + 1 : name) + "<br>" + Label("IP:") + " " + Address(bytes) + "<br>" +
                    Label("Time:") + " " + time;
        }
        markers.push_back(std::move(m));
    }
    return markers;
}

}  // namespace nw
