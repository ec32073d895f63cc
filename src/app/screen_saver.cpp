/*
 * Holds one X connection for the object's life: the constructor suspends the screen saver over it,
 * and the destructor resumes it before closing the connection.
 */
#include "app/screen_saver.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>

namespace nw {
namespace {

class XScreenSaverBlock : public ScreenSaverBlock {
public:
    explicit XScreenSaverBlock(Display *display) : display_(display) {
        int eventBase = 0, errorBase = 0;
        if (display_ != nullptr && XScreenSaverQueryExtension(display_, &eventBase, &errorBase)) {
            XScreenSaverSuspend(display_, True);
            // Xlib buffers requests; without the flush this one could wait there, as nothing else
            // uses the connection until it closes.
            XFlush(display_);
            active_ = true;
        }
    }
    ~XScreenSaverBlock() override {
        if (display_ == nullptr) return;
        if (active_) XScreenSaverSuspend(display_, False);
        XCloseDisplay(display_);
    }
    bool active() const override { return active_; }

private:
    Display *display_;
    bool active_ = false;
};

}  // namespace

std::unique_ptr<ScreenSaverBlock> SuspendScreenSaver() {
    // Without a display the caller still gets an object, whose active() is false.
    Display *display = std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
    return std::make_unique<XScreenSaverBlock>(display);
}

}  // namespace nw
