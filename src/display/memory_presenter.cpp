/*
 * Reads the source part of the back surface as 32-bit pixels and unpacks them into the 3-byte
 * buffer that the accessors hand out; a successful call replaces the previous picture.
 */
#include "display/memory_presenter.h"

#include "display/surface_readback.h"

namespace nw {

PresentResult MemoryPresenter::present(const Surface &back, const Rect &source, const Rect &dest) {
    // Checked before any member changes, so a refused call keeps the previous picture and count.
    if (!RectInsideSurface(back, source)) return PresentResult::Failed;
    width_ = source.width();
    height_ = source.height();
    dest_ = dest;
    rgb_.resize(static_cast<size_t>(width_) * height_ * 3);
    argb_.resize(static_cast<size_t>(width_) * height_);
    ReadSurfaceRgb32(back, source, argb_.data(), static_cast<size_t>(width_));
    for (size_t i = 0; i < argb_.size(); ++i) {
        uint8_t *p = &rgb_[i * 3];
        p[0] = static_cast<uint8_t>(argb_[i] >> 16);
        p[1] = static_cast<uint8_t>(argb_[i] >> 8);
        p[2] = static_cast<uint8_t>(argb_[i]);
    }
    ++count_;
    return PresentResult::Ok;
}

}  // namespace nw
