// The image lock of a display: guards decoded pictures, surfaces and drawing.
// Each call carries a tag naming its caller (12 the picture swap, 13 the
// render, 9 a tile blit, 16 surface re-creation).
#pragma once

namespace nw {

struct CameraDisplay;

enum ImageLockTag { kTagPictureSwap = 12, kTagRender = 13, kTagTileBlit = 9, kTagRecreate = 16 };

// True when the lock was taken. When the wait runs out an "ERROR:" line is
// written and the caller skips the step that needed the lock. A display
// without an image lock is taken as locked (single-threaded use).
bool lockImages(CameraDisplay *display, int tag);
// Releases a lock that lockImages took; nothing for a null display.
void unlockImages(CameraDisplay *display, int tag);

}  // namespace nw
