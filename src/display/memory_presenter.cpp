#include "display/memory_presenter.h"

#include <bit>

namespace nw {
namespace {

// A channel widened to 8 bits, its top bits repeated into the low ones.
uint8_t expand(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    const int bits = std::popcount(mask);
    const uint32_t v = (value & mask) >> std::countr_zero(mask);
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    uint32_t out = v << (8 - bits);
    if (2 * bits >= 8) out |= v >> (2 * bits - 8);
    return static_cast<uint8_t>(out);
}

}  // namespace

PresentResult MemoryPresenter::present(const Surface &back, const Rect &source, const Rect &dest) {
    if (source.left < 0 || source.top < 0 || source.right > back.width() ||
        source.bottom > back.height() || source.width() <= 0 || source.height() <= 0)
        return PresentResult::Failed;
    width_ = source.width();
    height_ = source.height();
    dest_ = dest;
    rgb_.resize(static_cast<size_t>(width_) * height_ * 3);
    const PixelFormat &f = back.format();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            uint32_t v = back.pixelValue(source.left + x, source.top + y);
            uint8_t *p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
            p[0] = expand(v, f.redMask);
            p[1] = expand(v, f.greenMask);
            p[2] = expand(v, f.blueMask);
        }
    ++count_;
    return PresentResult::Ok;
}

}  // namespace nw
