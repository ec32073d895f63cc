/*
 * Works out the window's title, the jog knob's steps, the server list's lines and the pane border
 * without touching a widget; only the jog keeps state between calls, its running sum.
 */
#include "app/main_window_logic.h"

#include <cmath>
#include <cstdio>

#include "connection/version_number.h"

namespace nw {

std::string MainWindowTitle(uint32_t version) {
    char text[64];
    std::snprintf(text, sizeof text, "Nightwarden %d.%d.%d", VersionMajor(version), VersionMinor(version),
                  VersionPatch(version));
    return text;
}

FrameJog::Step FrameJog::turn(int amount) {
    total_ += amount;
    // From a sum of 9, a turn of 3 makes 12, gives one fast-forward and leaves 2. One call gives
    // at most one step: a turn of 25 from 0 leaves 15.
    if (total_ > 9) {
        total_ -= 10;
        return Step::FastForward;
    }
    if (total_ < -9) {
        total_ += 10;
        return Step::Rewind;
    }
    return Step::None;
}

ServerComboLines FillServerComboLines(const std::vector<std::string> &serverNames,
                                      const std::string &previouslySelected) {
    ServerComboLines combo;
    combo.lines.push_back("");
    combo.lines.insert(combo.lines.end(), serverNames.begin(), serverNames.end());
    for (size_t i = 1; i < combo.lines.size(); ++i) {
        if (combo.lines[i] == previouslySelected) {
            combo.selected = static_cast<int>(i);
            return combo;
        }
    }
    combo.selected = static_cast<int>(combo.lines.size()) - 1;
    return combo;
}

int PaneBorderThickness(float scale) {
    if (scale >= 2.0f) return 0;
    // 0.5 gives 1 pixel, 1.0 gives ceil(1.5) = 2.
    return static_cast<int>(std::ceil(scale + 0.5f));
}

}  // namespace nw
