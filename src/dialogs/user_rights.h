// What a DVR user account may do: its level, the privilege bits with the
// captions of their check boxes, and the masks and privileges each level
// stands for.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nw {

enum UserLevel : int32_t { kLevelGuest = 0, kLevelAdmin = 1, kLevelCustom = 2 };

constexpr int kPrivilegeCount = 12;
struct PrivilegeBox {
    uint32_t bit;
    const char *caption;
};
// In bit order.
extern const std::array<PrivilegeBox, kPrivilegeCount> kPrivileges;

constexpr uint32_t kPrivilegePlayback = 0x001;
constexpr uint32_t kPrivilegeUpdateFirmware = 0x400;
constexpr uint32_t kAllRights = 0xFFFFFFFFu;
// Every privilege but network, file deletion, system time, users and firmware.
constexpr uint32_t kAdminRights = 0xFFFFF83Fu;

// The editor's sixteen camera and sixteen audio boxes.
constexpr int kRightsBoxes = 16;

struct UserRights {
    uint32_t cameraMask = 0;
    uint32_t audioMask = 0;
    uint32_t privileges = 0;
    bool operator==(const UserRights &) const = default;
};

// The boxes of the user editor: camera i, audio channel i and the privileges.
struct RightsBoxes {
    std::array<bool, kRightsBoxes> cameras{};
    std::array<bool, kRightsBoxes> audio{};
    uint32_t privileges = 0;
};

// A Guest may see and hear everything and play back; the Admin named exactly
// "admin" may do everything, any other Admin all but the five system
// privileges; a Custom user has what the boxes say, counting only the camera
// and audio boxes below the display's counts.
UserRights RightsForLevel(int32_t level, const std::string &name, const RightsBoxes &boxes, int cameraCount,
                          int audioCount);

// The boxes that show rights (the inverse of the masks for the first sixteen).
RightsBoxes BoxesForRights(uint32_t cameraMask, uint32_t audioMask, uint32_t privileges);

}  // namespace nw
