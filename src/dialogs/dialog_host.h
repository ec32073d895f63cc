// What the settings windows use of the main window, behind one interface:
// the panes' displays under the image lock (a display is not released while
// the lock is held), the current pane, the client's version, closing a pane's
// display and the picture-format command.
#pragma once

#include <cstdint>
#include <functional>

class QRect;

namespace nw {

struct CameraDisplay;

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Runs use with the connected display of the pane (null when it has none
    // or the pane is not connected) while holding the image lock; when the
    // lock cannot be had, use is not run and the result is false.
    virtual bool WithDisplay(int pane, const std::function<void(CameraDisplay *)> &use) = 0;
    virtual int CurrentPane() const = 0;
    virtual uint32_t ClientVersion() const = 0;
    // Ends the pane's display (after the window's own questions).
    virtual void CloseDisplay(int pane) = 0;
    // 'C' 9.0 with the divisors and quality (or the dial-up form).
    virtual void SetQuality(CameraDisplay &display, int hDivisor, int vDivisor, int quality) = 0;
};

}  // namespace nw
