/*
 * Collects the modes a driver reports, drops repeats and returns them sorted by size, colour depth
 * and refresh rate.
 */
#include "app/display_modes.h"

#include <algorithm>

namespace nw {

int CompareDisplayModes(const DisplayMode &a, const DisplayMode &b) {
    if (a.width != b.width) return a.width < b.width ? -1 : 1;
    if (a.height != b.height) return a.height < b.height ? -1 : 1;
    if (a.bitsPerPixel != b.bitsPerPixel) return a.bitsPerPixel < b.bitsPerPixel ? -1 : 1;
    if (a.refreshRate != b.refreshRate) return a.refreshRate < b.refreshRate ? -1 : 1;
    return 0;
}

std::vector<DisplayMode> CollectDisplayModes(DisplayModeDriver &driver) {
    std::vector<DisplayMode> modes;
    DisplayMode mode;
    // Skipped modes advance the number but do not count towards the limit.
    for (int number = 1; static_cast<int>(modes.size()) < kMaxDisplayModes; ++number) {
        if (!driver.enumerate(number, mode)) break;
        // Once two modes are kept, one that differs from the last kept mode only in refresh rate
        // is dropped, so the rate reported first stays.
        if (modes.size() >= 2) {
            const DisplayMode &last = modes.back();
            if (last.width == mode.width && last.height == mode.height &&
                last.bitsPerPixel == mode.bitsPerPixel)
                continue;
        }
        modes.push_back(mode);
    }
    std::sort(modes.begin(), modes.end(),
              [](const DisplayMode &a, const DisplayMode &b) { return CompareDisplayModes(a, b) < 0; });
    return modes;
}

}  // namespace nw
