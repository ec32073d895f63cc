// YUV 4:2:0 test pictures and helpers shared by the RTjpeg tests.
#pragma once

#include "display/rtjpeg_context.h"
#include "display/rtjpeg_delta.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace nwtest {

struct Yuv {
    int width, height;
    std::vector<uint8_t> bytes;  // Y, then U, then V
    Yuv(int w, int h, uint8_t y = 16, uint8_t c = 128) : width(w), height(h), bytes(w * h * 3 / 2, c) {
        std::fill(bytes.begin(), bytes.begin() + w * h, y);
    }
    uint8_t *y() { return bytes.data(); }
    uint8_t *u() { return bytes.data() + width * height; }
    uint8_t *v() { return bytes.data() + width * height * 5 / 4; }
};

// A smooth picture with some texture, seeded.
inline Yuv texturedPicture(int w, int h, unsigned seed) {
    Yuv p(w, h);
    std::mt19937 rng(seed);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            p.y()[r * w + c] = static_cast<uint8_t>(40 + (r * 3 + c * 2) % 160 + rng() % 24);
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w / 2; ++c) {
            p.u()[r * w / 2 + c] = static_cast<uint8_t>(90 + (c * 5) % 70 + rng() % 8);
            p.v()[r * w / 2 + c] = static_cast<uint8_t>(100 + (r * 7) % 60 + rng() % 8);
        }
    return p;
}

// Paints a luma square of side 8 at (x, y), so exactly one Y block changes.
inline void paintLumaBlock(Yuv &p, int x, int y, uint8_t value) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) p.y()[(y + r) * p.width + x + c] = value;
}

// The index of the Y block at luma (x, y), x and y multiples of 8.
inline int lumaBlockIndex(int width, int x, int y) {
    const int mb = (y / 16) * (width / 16) + x / 16;
    return mb * 6 + ((y % 16) ? 2 : 0) + ((x % 16) ? 1 : 0);
}

inline std::unique_ptr<nw::RTjpegContext> makeEncoder(int w, int h, int quality, int lumaThreshold,
                                                      int chromaThreshold, int keyRate = 50) {
    auto c = nw::RTjpegInit();
    int q = quality, key = keyRate, lt = lumaThreshold, ct = chromaThreshold;
    nw::RTjpegSetQuality(*c, q);
    nw::RTjpegSetIntra(*c, key, lt, ct);
    nw::RTjpegSetSize(*c, w, h);
    return c;
}

inline bool blockAbsent(const std::vector<uint8_t> &frame, int k) {
    return (frame[nw::kRTjpegHeaderBytes + k / 8] >> (k % 8)) & 1;
}

inline int codedBlocks(const std::vector<uint8_t> &frame, int n) {
    int count = 0;
    for (int k = 0; k < n; ++k) count += blockAbsent(frame, k) ? 0 : 1;
    return count;
}

inline unsigned u16At(const std::vector<uint8_t> &f, size_t at) { return f[at] | (f[at + 1] << 8); }

}  // namespace nwtest
