// Keeps the screen saver from starting while the program runs.
#pragma once

#include <memory>

namespace nw {

class ScreenSaverBlock {
public:
    virtual ~ScreenSaverBlock() = default;
    // True when the display has a screen saver that is now suspended.
    virtual bool active() const = 0;
};

// Suspends the X server's screen saver for the life of the returned object
// (and so of the program); without an X display or its screen-saver
// extension nothing is done.
std::unique_ptr<ScreenSaverBlock> SuspendScreenSaver();

}  // namespace nw
