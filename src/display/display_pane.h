// What a display needs of the video pane it is shown in. The GUI's pane
// implements it; calls come from the display's session thread.
#pragma once

#include "connection/motion_blob.h"

namespace nw {

class DisplayPane {
public:
    virtual ~DisplayPane() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The pane shows the recording statistics in place of video.
    virtual bool showsStatistics() const = 0;
    // The pane shows its AVI export buttons; the picture goes into an inset.
    virtual bool showsAviButtons() const = 0;
    // Repaint the whole pane, background erased.
    virtual void invalidate() = 0;
    // The current frame's motion blobs, kept for the overlays.
    virtual void setMotionBlobs(const MotionBlob *blobs, int count) = 0;
};

}  // namespace nw
