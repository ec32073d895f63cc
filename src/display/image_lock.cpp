/*
 * Both functions test for the mutex in the same way, so a display without one passes through a
 * lock and unlock pair untouched.
 */
#include "display/image_lock.h"

#include "connection/camera_display.h"

namespace nw {

bool lockImages(CameraDisplay *display, int tag) {
    if (!display) return false;
    if (!display->imageMutex) return true;
    return LockOrReport(*display->imageMutex, "image mutex failure in acquire lock", tag);
}

void unlockImages(CameraDisplay *display, int tag) {
    if (!display || !display->imageMutex) return;
    UnlockOrReport(*display->imageMutex, "image mutex unlock failure", tag);
}

}  // namespace nw
