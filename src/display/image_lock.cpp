#include "display/image_lock.h"

#include <cstdio>

#include "connection/camera_display.h"
#include "connection/diagnostics.h"

namespace nw {

bool lockImages(CameraDisplay *display, int tag) {
    if (!display) return false;
    if (!display->imageMutex) return true;
    if (display->imageMutex->Lock(kLockWaitMs, tag)) return true;
    std::fprintf(stderr, "ERROR: image mutex failure in acquire lock (%d)\n", tag);
    return false;
}

void unlockImages(CameraDisplay *display, int tag) {
    if (!display || !display->imageMutex) return;
    if (!display->imageMutex->Unlock(tag)) debugNote("image mutex unlock failure");
}

}  // namespace nw
