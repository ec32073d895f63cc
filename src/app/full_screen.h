// Entering and leaving full screen: the screen mode switch and the window
// placement that goes with it.
#pragma once

#include "app/display_modes.h"

namespace nw {

// The main window as full-screen switching sees it.
class FullScreenWindow {
public:
    virtual ~FullScreenWindow() = default;
    virtual void place(int x, int y, int width, int height) = 0;
    // Size of the whole screen in its present mode.
    virtual void screenSize(int &width, int &height) = 0;
    virtual void setMinimizeEnabled(bool enabled) = 0;
    virtual void setMaximizeChecked(bool checked) = 0;
};

class FullScreenSwitch {
public:
    FullScreenSwitch(DisplayModeDriver &driver, FullScreenWindow &window)
        : driver_(driver), window_(window) {}

    // The mode to return to when leaving full screen (saved at start-up).
    void saveStartMode(const DisplayMode &mode) { saved_ = mode; }
    const DisplayMode &startMode() const { return saved_; }

    // Enter (with the mode's size and depth; 0 = keep) or leave full screen.
    void set(bool enter, int width, int height, int bitsPerPixel);
    bool active() const { return fullScreen_; }

private:
    DisplayModeDriver &driver_;
    FullScreenWindow &window_;
    DisplayMode saved_;
    bool fullScreen_ = false;
};

}  // namespace nw
