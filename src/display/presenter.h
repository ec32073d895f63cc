// Where a display's finished back surface goes: the pane window on screen
// (the GUI implements this with a widget) or an image in memory.
#pragma once

#include "display/surface.h"

namespace nw {

enum class PresentResult {
    Ok,
    SurfaceLost,   // the target went away (screen mode change); restore() brings it back
    StillDrawing,  // the target is busy; try again
    Failed,
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the source rectangle of the back surface at the destination
    // rectangle, in pane coordinates (top-left of the pane's client area at 0, 0).
    virtual PresentResult present(const Surface &back, const Rect &source, const Rect &dest) = 0;
    // After SurfaceLost: true when the target is usable again.
    virtual bool restore() = 0;
};

}  // namespace nw
