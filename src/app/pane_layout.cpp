/*
 * Works out every pane's rectangle at the three scales from the video area's edges, and turns a
 * scale into the index of the rectangle to use.
 */
#include "app/pane_layout.h"

namespace nw {

PaneLayouts BuildPanelLayouts(const VideoArea &area) {
    const int w = area.right - area.left - 3;
    const int h = area.bottom - area.top - 3;
    PaneLayouts layouts{};
    for (int i = 0; i < kPaneCount; ++i) {
        // Pane 6 gives gc 1 and gr 0, so column 2, row 1: each four panes fill one quarter.
        const int gc = (i / 4) % 2;
        const int gr = i / 8;
        const int c = (i % 4) % 2 + 2 * gc;
        const int r = (i % 4) / 2 + 2 * gr;
        layouts[i][0] = {area.left + c + w * c / 4, area.top + r + h * r / 4, w / 4, h / 4};
        layouts[i][1] = {gc == 0 ? area.left : area.left + w / 2 + 2,
                         gr == 0 ? area.top : area.top + h / 2 + 2, w / 2, h / 2};
        layouts[i][2] = {area.left + 1, area.top + 1, w, h};
    }
    return layouts;
}

int ScaleLevel(float scale) {
    if (scale == 0.5f) return 0;
    if (scale == 1.0f) return 1;
    return 2;
}

}  // namespace nw
