// The state of the sixteen panes that other threads read: which panes an
// enlarged pane covers and which displays have a session running.
#pragma once

#include <array>
#include <atomic>

#include "app/pane_layout.h"

namespace nw {

struct PaneFlags {
    std::array<std::atomic<int>, kPaneCount> hidden{};
    // By display id: set while a display's session runs.
    std::array<std::atomic<int>, kPaneCount> sessionActive{};
};

}  // namespace nw
