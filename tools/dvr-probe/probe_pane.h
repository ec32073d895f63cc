#pragma once
// The pane a probe shows its pictures in: 640x480, no window behind it, no
// statistics or AVI buttons drawn.

#include "display/display_pane.h"

namespace nwprobe {

class ProbePane : public nw::DisplayPane {
public:
    int width() const override { return 640; }
    int height() const override { return 480; }
    bool showsStatistics() const override { return false; }
    bool showsAviButtons() const override { return false; }
    void invalidate() override {}
    void setMotionBlobs(const nw::MotionBlob *, int) override {}
};

}  // namespace nwprobe
