// Writes every presented back surface of a display as a PPM picture, so the
// picture a user would see can be looked at: "<dir>/frame-000000.ppm" is the
// empty pane the output starts with, then one file per presented frame.
#pragma once

#include <string>

#include "display/memory_presenter.h"

namespace nwprobe {

class FrameFilePresenter : public nw::MemoryPresenter {
public:
    explicit FrameFilePresenter(std::string folder) : folder_(std::move(folder)) {}
    nw::PresentResult present(const nw::Surface &back, const nw::Rect &source, const nw::Rect &dest) override;
    int filesWritten() const { return written_; }
    int failures() const { return failures_; }
    static std::string fileName(const std::string &folder, int frameNumber);

private:
    std::string folder_;
    int next_ = 0;
    int written_ = 0;
    int failures_ = 0;
};

// Writes 3-byte red-first pixels as a binary PPM; false when it failed.
bool WritePpm(const std::string &fileName, const uint8_t *rgb, int width, int height);

}  // namespace nwprobe
