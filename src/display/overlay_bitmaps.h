// The ten overlay bitmaps (record and status icons, POS font) shared by every
// display of one pixel format. They are loaded once and kept while any
// display holds them; when the last display lets go they are freed, and the
// next display to start loads them again.
#pragma once

#include <array>
#include <memory>

#include "display/picture_loader.h"
#include "display/surface.h"

namespace nw {

enum class OverlayBitmap {
    Record,
    Live,
    ServerRecording,
    LocalRecording,
    Play,
    Pause,
    Rewind,
    Fast,
    Stop,
    PosFont,
};
constexpr int kOverlayBitmapCount = 10;

// File of each bitmap, in the order of OverlayBitmap.
const char *overlayBitmapFile(OverlayBitmap which);

struct OverlayBitmaps {
    // Null where the file could not be loaded.
    std::array<std::unique_ptr<Surface>, kOverlayBitmapCount> surfaces;
    Surface *get(OverlayBitmap which) const { return surfaces[static_cast<int>(which)].get(); }
};

// The shared set for the format, loaded through the loader when no display
// holds one.
std::shared_ptr<const OverlayBitmaps> acquireOverlayBitmaps(PictureLoader &loader, const PixelFormat &format);

// A surface of the picture's size holding the picture; null when it cannot be
// loaded.
std::unique_ptr<Surface> loadPictureSurface(PictureLoader &loader, const std::string &fileName,
                                            const PixelFormat &format);

// Draws the part (x, y, width, height; 0 = the picture's full width or
// height) of the picture stretched over the whole surface.
SurfaceResult bitmapToSurface(Surface &surface, const LoadedPicture &picture, int x, int y, int width,
                              int height);

}  // namespace nw
