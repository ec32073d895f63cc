/*
 * Turns a raw sample picture into what a chosen resolution and quality would give. The table pairs
 * each resolution with its divisors, the sample is thinned by picking single pixels without
 * averaging, and the result is JPEG-coded in memory.
 */
#include "dialogs/quality_preview.h"

#include <algorithm>
#include <cstdio>

#include "display/jpeg_coding.h"

namespace nw {

const std::array<ResolutionLine, kResolutionLines> kResolutions = {{
    {"640X480", 1, 1},
    {"640X240", 1, 2},
    {"320X240", 2, 2},
    {"320X120", 2, 4},
    {"160X120", 4, 4},
}};

int ResolutionLineFor(int hDivisor, int vDivisor) {
    for (int i = 0; i < kResolutionLines; ++i)
        if (kResolutions[i].hDivisor == hDivisor && kResolutions[i].vDivisor == vDivisor) return i;
    return -1;
}

RgbPicture DecimateSample(const std::vector<uint8_t> &sample, int h, int v) {
    RgbPicture out;
    if (sample.size() != kSampleBytes || h < 1 || v < 1 || h > kSampleWidth || v > kSampleHeight) return out;
    out.width = kSampleWidth / h;
    out.height = kSampleHeight / v;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
    uint8_t *to = out.pixels.data();
    for (int r = 0; r < out.height; ++r) {
        // Output row r is sample row r * v: with v = 4, output row 2 starts at byte 2 * 4 * 640 *
        // 3 = 15360.
        const uint8_t *row = sample.data() + static_cast<size_t>(r) * v * kSampleWidth * 3;
        for (int c = 0; c < out.width; ++c, to += 3) {
            const uint8_t *from = row + static_cast<size_t>(c) * h * 3;
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return out;
}

std::string QualitySizeText(size_t bytes) {
    char text[64];
    // A KB is 1000 bytes here, not 1024, so 12345 bytes read "12.3 KB".
    std::snprintf(text, sizeof text, "%.1f KB\n", static_cast<double>(bytes) * 0.001);
    return text;
}

QualityPreview RenderQualityPreview(const std::vector<uint8_t> &sample, int h, int v, int quality) {
    QualityPreview p;
    p.decimated = DecimateSample(sample, h, v);
    // A refused sample leaves both parts empty, and the encoder is not called with a zero size.
    if (p.decimated.pixels.empty()) return p;
    p.jpeg = encodeJpeg(p.decimated.pixels.data(), p.decimated.width, p.decimated.height,
                        std::clamp(quality, 1, 100));
    return p;
}

}  // namespace nw
