// The server's event list (logins, failed logins and the server's own
// events: network, password, time and schedule changes, upgrades, shutdowns,
// start-ups, lost cameras) as the markers a time ruler shows, each with its
// icon and tooltip.
#pragma once

#include <vector>

#include "connection/login_list.h"
#include "skinning/ruler_source.h"

namespace nw {

// One marker per entry with a time; entries of an unknown kind are left out.
// The four address or data bytes of an entry are its field a, lowest byte first.
std::vector<RulerEventMarker> EventMarkersOf(const std::vector<LoginRecord> &list);

}  // namespace nw
