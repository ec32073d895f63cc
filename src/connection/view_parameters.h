// The view of a display as the user changes it from the user-interface
// thread: the magnify box, the dewarp rotation, the zoom, pan and tilt
// values, the layout of the picture in the pane, and the PTZ command. The
// view values are guarded by the display's param lock; a setter that cannot
// take or release it ends the program with its own text.
#pragma once

#include <cstdint>
#include <string>

#include "connection/display_host.h"

namespace nw {

struct CameraDisplay;

// zoom = value, under the param lock.
void setZoom(CameraDisplay *display, double value);

// The PTZ packet 'Z', code, first, second (three little-endian int32), under
// the param lock and then the command lock. False when it was not sent.
bool PtzAction(CameraDisplay *display, int32_t code, int32_t first, int32_t second);

// Every ':' becomes ';'.
std::string replaceColons(std::string text);

class ViewParameters {
public:
    explicit ViewParameters(const DisplayContext &context) : context_(context) {}

    // Recomputes the magnify rectangle from boxSize, boxPan and boxTilt over
    // the output's first tile; boxPan and boxTilt are kept inside the picture.
    void updateMagnBox(CameraDisplay &display, bool repaint) const;
    // Centres the magnify box on a pane point (-1, -1 keeps its centre) and
    // derives the view angles and direction.
    void calcMagnBox(int id, int x, int y) const;
    void setMagnBox(int id, int left, int top, int right, int bottom) const;
    void setRotation(int id, double rotation) const;
    void setBoxSize(int id, double size) const;
    void setPhi(int id, double value) const;
    void setTheta(int id, double value) const;
    void setZoomTo(int id, double value) const;
    // The picture rectangle in the pane: full width at 4:3, square with the
    // fish-eye flag, centred.
    void layoutDisplay(CameraDisplay &display) const;
    void setDisplayScale(CameraDisplay &display, double scale) const;

private:
    CameraDisplay *find(int id, const char *missingFormat) const;

    DisplayContext context_;
};

}  // namespace nw
