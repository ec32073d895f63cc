/*
 * Login records become markers with an icon and a formatted tip. The start of the record's name
 * selects the kind of event, and that kind decides how the number beside it is read: as an
 * address, a set of cameras, a version, a camera index or an earlier time. Records of an unknown
 * kind or without a time give no marker, so markers and records can't be matched by index.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/ruler_events.h"
#include "support/zone_scope.h"

namespace nw {
namespace {

// Copies at most one byte less than the name field holds, so a longer name is cut and the last
// byte is left alone.
LoginRecord Record(const char *name, int32_t a, int32_t time) {
    LoginRecord r;
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.a = a;
    r.loginTime = time;
    return r;
}

TEST(RulerEvents, EachKindHasItsIconAndText) {
    // Must be in force before the tips are built, since they contain local times.
    nwtest::ZoneScope zone("UTC");
    const int32_t t = 1086599100;  // Mon Jun 7 2004 09:05 UTC
    // Packed numbers are read from the low byte up: 0x00020104 gives 4, 1, 2, and 0x00010100 has
    // its second and third bytes set, which means cameras 2 and 3.
    const std::vector<LoginRecord> list = {
        Record("guard", 0x0401A8C0, t),      // 192.168.1.4
        Record("*intruder", 0x0100007F, t),  // 127.0.0.1
        Record("**pass", 0, t),              // from the DVR's own screen
        Record("**sched", 0x00010100, t),    // cameras 2 and 3
        Record("**sched", 0x00000001, t),    // camera 1
        Record("**time", 1086595500, t),     // an hour earlier
        Record("**update", 0x00020104, t),   // 4.1.2
        Record("**source", 2, t),            // camera 3
        Record("**what", 0, t),              // unknown: no marker
        Record("nobody", 0, 0),              // no time: no marker
    };
    const std::vector<RulerEventMarker> m = EventMarkersOf(list);
    // Ten records less the unknown one and the one without a time.
    ASSERT_EQ(m.size(), 8u);
    const std::string head = "<al_c><ct=0xFF0000><b>";
    const std::string rule = "</b><ct=0x00C000><br><hr=100%><br></ct></al>";
    const std::string time = "<ct=0x990000>Time:</ct> Mon Jun 7, 2004 9:05 AM";
    EXPECT_EQ(m[0].icon, "loginIcon.bmp");
    EXPECT_EQ(m[0].tip, head + "User Login" + rule +
                            "<ct=0x990000>User:</ct> guard<br><ct=0x990000>IP:</ct> "
                            "192.168.1.4<br>" +
                            time);
    EXPECT_EQ(m[1].icon, "failedIcon.bmp");
    EXPECT_EQ(m[1].tip, head + "Failed User Login" + rule +
                            "<ct=0x990000>User:</ct> intruder<br><ct=0x990000>IP:</ct> 127.0.0.1<br>" + time);
    EXPECT_EQ(m[2].tip, head + "Password Change" + rule +
                            "<ct=0x990000>Change Made From:</ct> Local Display<br>" + time);
    EXPECT_EQ(m[3].icon, "recordIcon.bmp");
    EXPECT_EQ(m[3].tip, head + "Record Schedule Change" + rule +
                            "<ct=0x990000> Affected Cameras: </ct>2, 3<br>" + time);
    EXPECT_EQ(m[4].tip,
              head + "Record Schedule Change" + rule + "<ct=0x990000> Affected Camera: </ct>1<br>" + time);
    // The number holds the time before the change, 3600 seconds less than the record's own time.
    EXPECT_EQ(m[5].tip, head + "Time Change" + rule +
                            "<ct=0x990000>Time Before Change:</ct> Mon Jun 7, 2004 8:05 AM<br>"
                            "<ct=0x990000>Time After Change:</ct> Mon Jun 7, 2004 9:05 AM");
    EXPECT_EQ(m[6].tip, head + "Server Upgrade" + rule + "<ct=0x990000>New Version:</ct> 4.1.2<br>" + time);
    EXPECT_EQ(m[7].icon, "disconnectIcon.bmp");
    // The stored index counts from 0, so 2 is shown as camera 3.
    EXPECT_EQ(m[7].tip, head + "Camera 3 Disconnected" + rule + time);
    EXPECT_EQ(m[7].time.seconds, t);
}

}  // namespace
}  // namespace nw
