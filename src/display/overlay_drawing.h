// Pixel drawing of the pane overlays straight into a locked surface: the
// rectangle outlines of motion boxes and the current display's border, the
// mapping of motion boxes into output pixels, and the dimmed backdrop of the
// POS text.
#pragma once

#include <cstdint>

#include "connection/motion_blob.h"
#include "display/surface.h"

namespace nw {

// The outline of (x0, y0)-(x1, y1) into pixels of surface (locked by the
// caller): edges are half-open, so the top and bottom rows run from x0 up to
// but excluding x1 and the side columns from y0 up to but excluding y1. An
// edge whose row or column lies outside the surface is skipped, the others
// are clipped. 2-byte pixels take 5-6-5 colours, low byte first.
void drawOutline(Surface &surface, uint8_t *pixels, int x0, int y0, int x1, int y1, uint8_t red,
                 uint8_t green, uint8_t blue);

// The visible part of the picture, picture pixels.
struct VisibleWindow {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Output rectangle of a motion box (units of 4 picture pixels). False when
// the visible window is under one pixel wide or high (nothing to map onto).
bool mapMotionBox(const MotionBlob &blob, const VisibleWindow &view, int outputWidth, int outputHeight,
                  Rect *out);

// Darkens the top-left 200 x 132 pixels of surface (clipped to it) towards a
// dark blue-grey: each channel c becomes (c * 67 + k * 188) / 256 with
// k = 73 blue, 72 green, 67 red (scaled down for narrower channels).
void dimPosBackdrop(Surface &surface);

constexpr int kPosBackdropWidth = 200;
constexpr int kPosBackdropHeight = 132;

}  // namespace nw
