/*
 * Switches the screen mode through the driver and fits the window to the resulting screen;
 * saveStartMode() must come before leaving, because set() returns to that mode.
 */
#include "app/full_screen.h"

namespace nw {

void FullScreenSwitch::set(bool enter, int width, int height, int bitsPerPixel) {
    const DisplayMode present = driver_.current();
    window_.place(0, 0, width, height);
    if (enter && !fullScreen_) {
        window_.setMinimizeEnabled(false);
        if (width != 0 && height != 0) {
            DisplayMode wanted{width, height, bitsPerPixel, 0};
            bool possible = driver_.test(wanted);
            if (!possible && bitsPerPixel != 0) {
                // A refused depth is tried once more at the present one: 1024x768 at 16 bits on a
                // 32-bit screen is tested again at 32.
                wanted.bitsPerPixel = present.bitsPerPixel;
                possible = driver_.test(wanted);
            }
            if (possible && driver_.set(wanted)) fullScreen_ = true;
        }
        int screenWidth = 0, screenHeight = 0;
        window_.screenSize(screenWidth, screenHeight);
        window_.place(0, 0, screenWidth, screenHeight);
    } else if (!enter && fullScreen_) {
        window_.setMinimizeEnabled(true);
        if (driver_.set(saved_)) {
            window_.place(0, 0, width, height);
            fullScreen_ = false;
        }
    }
    window_.setMaximizeChecked(fullScreen_);
}

}  // namespace nw
