// Where the sixteen video panes sit in the skin's video area at each scale.
#pragma once

#include <array>

namespace nw {

constexpr int kPaneCount = 16;

struct PaneRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PaneRect &) const = default;
};

// Level 0: one cell (scale 0.5); level 1: the quarter of the video area that
// holds the pane's 2 x 2 group (1.0); level 2: the whole area (2.0).
using PaneLayouts = std::array<std::array<PaneRect, 3>, kPaneCount>;

struct VideoArea {
    int left = 0, top = 0, right = 0, bottom = 0;
};

PaneLayouts BuildPanelLayouts(const VideoArea &area);

// Level of a scale: 0 for 0.5, 1 for 1.0, 2 for any other.
int ScaleLevel(float scale);

}  // namespace nw
