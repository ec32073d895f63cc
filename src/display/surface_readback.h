// Reading a surface's pixels back as 32-bit 0xFFRRGGBB values (the layout of
// a Qt RGB32 image row), for presenters that hand the picture on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/surface.h"

namespace nw {

// A colour channel of a pixel value widened to 8 bits, its top bits repeated
// into the low ones (5 bits 0x1F become 0xFF).
uint8_t ExpandChannel(uint32_t value, uint32_t mask);

// Copies the source rectangle of the surface into out, rows outStride pixels
// apart. The rectangle must lie inside the surface. 32-bit x,r,g,b surfaces
// are copied row by row; other formats pixel by pixel through their masks.
void ReadSurfaceRgb32(const Surface &surface, const Rect &source, uint32_t *out, size_t outStride);

// True when the rectangle is non-empty and lies inside the surface.
bool RectInsideSurface(const Surface &surface, const Rect &r);

}  // namespace nw
