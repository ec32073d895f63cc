// The picture-format window's logic: the five resolutions (divisors of the
// server's 640 x 480 picture), the sample decimated to one of them, its size
// once JPEG-coded, the size text, and whether the settings changed since the
// window opened.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nw {

constexpr int kSampleWidth = 640;
constexpr int kSampleHeight = 480;
constexpr size_t kSampleBytes = static_cast<size_t>(kSampleWidth) * kSampleHeight * 3;

struct ResolutionLine {
    const char *text;
    int hDivisor;
    int vDivisor;
};
constexpr int kResolutionLines = 5;
extern const std::array<ResolutionLine, kResolutionLines> kResolutions;

// The line with these divisors, -1 for none.
int ResolutionLineFor(int hDivisor, int vDivisor);

// The vqual byte of the picture-format command.
inline uint8_t VqualByte(int hDivisor, int vDivisor) {
    return static_cast<uint8_t>(vDivisor * 16 + hDivisor);
}

// A picture of 3-byte pixels, rows top to bottom.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The sample (640 x 480, blue, green, red per pixel, rows top to bottom)
// decimated by the divisors: output pixel (c, r) is sample pixel (c h, r v),
// red first. Empty for a sample of another size or divisors outside 1..640.
RgbPicture DecimateSample(const std::vector<uint8_t> &sampleBgr, int hDivisor, int vDivisor);

// "12.3 KB" and a line break: the byte count in thousands, one decimal.
std::string QualitySizeText(size_t bytes);

// The preview: the decimated sample coded at the quality (1..100; others are
// held there) in memory, and the coded bytes.
struct QualityPreview {
    std::vector<uint8_t> jpeg;
    RgbPicture decimated;
};
QualityPreview RenderQualityPreview(const std::vector<uint8_t> &sampleBgr, int hDivisor, int vDivisor,
                                    int quality);

struct QualitySettings {
    int hDivisor = 1;
    int vDivisor = 1;
    int quality = 0;
    bool operator==(const QualitySettings &) const = default;
};

}  // namespace nw
