// Editing panorama views with the mouse in a base view that shows the whole
// circular picture with its further views' outlines. Points are pixels of
// the dewarped output picture (the pane's picture). Moving over the picture
// picks what a press would grab: the lens circle (its ring resizes it, its
// inside moves it) while the base view is selected, else a further view's
// outline (an edge zooms, a corner rotates, the inside aims the view).
#pragma once

#include "connection/pano_settings.h"

namespace nw {

enum class PanoCursor { Arrow, Move, Rotate, SizeHorizontal, SizeVertical, SizeDiagonalDown, SizeDiagonalUp };

enum PanoDragMode { kPanoNoDrag = 0, kPanoResize = 1, kPanoMove = 2, kPanoRotate = 3 };

// Starts a drag at (x, y): selects the hovered view and remembers what the
// drag starts from. False when nothing is grabbed there.
bool panoMouseDown(PanoSettings &p, int x, int y);
// While dragging: edits the selected view and returns 1 (the selected view
// changed; the caller sends it and saves the file). Without a drag: the hit
// test, which sets the hover index and the cursor to show, and returns 0.
int panoMouseMove(PanoSettings &p, int x, int y, PanoCursor *cursor);
void panoMouseUp(PanoSettings &p);

}  // namespace nw
