// The version thresholds by which the session protocol changes. S is the
// server's version, C the client's own (major * 1,000,000 + minor * 1,000 +
// patch); "both at least v" means S >= v and C >= v.
#pragma once

#include <cstdint>

namespace nw {

constexpr bool BothAtLeast(uint32_t s, uint32_t c, uint32_t v) { return s >= v && c >= v; }

// Servers that send the access masks and the users' rights.
constexpr bool IsRightsServer(uint32_t s) { return s >= 4005001 || (s >= 4004011 && s <= 4004999); }
// Servers whose schedules follow the access flag 0x8.
constexpr bool IsScheduleServer(uint32_t s) { return s >= 4005003 || (s >= 4004011 && s <= 4004999); }
// Whether user records carry the camera and audio masks and the privileges.
constexpr bool UserRightsOnWire(uint32_t c, uint32_t s) { return c >= 4005001 && IsRightsServer(s); }

// Rights given to users of servers that do not send them.
constexpr int32_t kAllRights = static_cast<int32_t>(0xFFFFFFFFu);
constexpr int32_t kUserRights = static_cast<int32_t>(0xFFFFF83Fu);
constexpr int32_t kGuestRights = 1;

}  // namespace nw
