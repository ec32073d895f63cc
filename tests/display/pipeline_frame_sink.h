// Hands the frames a session receives to the display pipeline, as a pane's
// display does, and keeps a copy of every picture the pane's presenter held
// after each frame.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "connection/camera_display.h"
#include "connection/session_interfaces.h"
#include "display/display_pipeline.h"
#include "display/memory_presenter.h"
#include "display/video_output.h"

namespace nwtest {

class PipelineFrameSink : public nw::FrameSink {
public:
    explicit PipelineFrameSink(const nw::MemoryPresenter &presenter) : presenter_(presenter) {}

    void showNextFrame(nw::CameraDisplay &d) override {
        nw::showNextFrame(d);
        presented.push_back(presenter_.rgb());
        presentCounts.push_back(presenter_.presentCount());
    }

    // One tile over the whole picture.
    void resetViewRegion(nw::CameraDisplay &d, int width, int height) override {
        regionResets.emplace_back(width, height);
        nw::VideoOutput *vo = d.videoOutput;
        if (!vo) return;
        vo->tiles.resize(1);
        vo->currentTile = 0;
        vo->tiles[0].x1 = width;
        vo->tiles[0].y1 = height;
    }

    std::vector<std::vector<uint8_t>> presented;  // red, green, blue per pixel
    std::vector<int> presentCounts;
    std::vector<std::pair<int, int>> regionResets;

private:
    const nw::MemoryPresenter &presenter_;
};

}  // namespace nwtest
