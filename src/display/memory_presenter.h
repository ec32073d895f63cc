// A presenter that keeps the last presented picture in memory as 3-byte
// red, green, blue pixels: for tools that write the frames a user would see
// to files, and for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "display/presenter.h"

namespace nw {

class MemoryPresenter : public Presenter {
public:
    PresentResult present(const Surface &back, const Rect &source, const Rect &dest) override;
    bool restore() override { return true; }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t> &rgb() const { return rgb_; }
    const Rect &lastDest() const { return dest_; }
    int presentCount() const { return count_; }
    // Red, green, blue of the presented pixel (x, y).
    const uint8_t *pixel(int x, int y) const { return &rgb_[(static_cast<size_t>(y) * width_ + x) * 3]; }

private:
    int width_ = 0, height_ = 0, count_ = 0;
    Rect dest_;
    std::vector<uint8_t> rgb_;
    std::vector<uint32_t> argb_;  // reused between frames
};

}  // namespace nw
