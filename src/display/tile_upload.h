// Upload of a decoded picture into a tile surface of the display's format.
#pragma once

#include <cstdint>
#include <memory>

#include "display/surface.h"

namespace nw {

struct CameraDisplay;

// Copies a picture of step bytes per pixel (3, or 4 with a fourth byte) into
// the surface, creating it, or re-creating it when its size differs. With
// rgbOrder the first source byte is red, else blue. Gives the (possibly new)
// surface; null when none could be created (the copy is skipped).
std::unique_ptr<Surface> copyToTileSurface(CameraDisplay &display, const uint8_t *pixels, int width,
                                           int height, std::unique_ptr<Surface> surface, int step,
                                           bool rgbOrder);

// The copy itself, into a surface of the picture's size.
void copyPictureRows(Surface &surface, const uint8_t *pixels, int width, int height, int step, bool rgbOrder);

}  // namespace nw
