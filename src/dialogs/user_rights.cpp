/*
 * Turns an account's level and ticked boxes into camera, audio and privilege masks, and turns
 * stored masks back into boxes. The privilege table drives both directions, so a bit missing from
 * it is neither granted to a Custom user nor shown.
 */
#include "dialogs/user_rights.h"

#include <algorithm>

namespace nw {

const std::array<PrivilegeBox, kPrivilegeCount> kPrivileges = {{
    {0x001, "Playback Video"},
    {0x002, "Control PTZ Cameras"},
    {0x004, "View System Logs"},
    {0x008, "Edit Schedule"},
    {0x010, "Edit Quality"},
    {0x020, "Edit Motion"},
    {0x040, "Edit Network"},
    {0x080, "Delete Files"},
    {0x100, "Change System Time"},
    {0x200, "Add/Del Users"},
    {0x400, "Update Firmware"},
    {0x800, "Trigger Alarm"},
}};

UserRights RightsForLevel(int32_t level, const std::string &name, const RightsBoxes &boxes, int cameraCount,
                          int audioCount) {
    if (level == kLevelGuest) return {kAllRights, kAllRights, kPrivilegePlayback};
    // The name comparison is exact, so an Admin called "Admin" gets the reduced set.
    if (level == kLevelAdmin) return {kAllRights, kAllRights, name == "admin" ? kAllRights : kAdminRights};
    UserRights r;
    // The clamp keeps the loops inside the box arrays; with a count of 4, a ticked box 5 adds no
    // bit.
    const int cameras = std::clamp(cameraCount, 0, kRightsBoxes);
    const int audio = std::clamp(audioCount, 0, kRightsBoxes);
    for (int i = 0; i < cameras; ++i)
        if (boxes.cameras[i]) r.cameraMask |= 1u << i;
    for (int i = 0; i < audio; ++i)
        if (boxes.audio[i]) r.audioMask |= 1u << i;
    for (const PrivilegeBox &p : kPrivileges)
        if (boxes.privileges & p.bit) r.privileges |= p.bit;
    return r;
}

RightsBoxes BoxesForRights(uint32_t cameraMask, uint32_t audioMask, uint32_t privileges) {
    RightsBoxes b;
    // Mask 0x5 ticks boxes 0 and 2; bits 16 and up have no box and are dropped.
    for (int i = 0; i < kRightsBoxes; ++i) {
        b.cameras[i] = (cameraMask >> i) & 1u;
        b.audio[i] = (audioMask >> i) & 1u;
    }
    for (const PrivilegeBox &p : kPrivileges)
        if (privileges & p.bit) b.privileges |= p.bit;
    return b;
}

}  // namespace nw
