// The GIF reader of the animated pictures (GIF87a and GIF89a): every image of
// the file as one byte per pixel with its palette, position, delay,
// transparent index and disposal method. The file is untrusted: sizes, code
// sizes and frame counts are bounded, and a file that lies ends the reading
// with the frames that decoded whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nw {

class GifFrame {
public:
    static constexpr int kHeaderSize = 40;
    static constexpr int kPaletteEntries = 256;

    // New rows (zero) and header for the size: transparent index -1, delay 0.
    // False when the size is not usable.
    bool Init(int width, int height, int bitsPerPixel);

    int width = 0, height = 0, bitsPerPixel = 0;
    // One byte per pixel, rows top to bottom, each padded to 4 bytes.
    std::vector<uint8_t> rows;
    int bytesPerRow = 0;
    int transparentIndex = -1;
    int x = 0, y = 0;
    int delay = 0;           // milliseconds
    bool disposal = false;   // the frame asked for a disposal method
    int disposalMethod = 0;  // 0-7 as the file gives it
    // A bitmap header (top-down, 8 bits) followed by 256 blue, green, red, 0 entries.
    std::vector<uint8_t> header;

    const uint8_t *palette() const { return header.data() + kHeaderSize; }
    // The palette entry of an index as red, green, blue.
    void Colour(int index, uint8_t &red, uint8_t &green, uint8_t &blue) const;
    uint8_t Pixel(int px, int py) const { return rows[static_cast<size_t>(py) * bytesPerRow + px]; }
};

class GifAnimation {
public:
    // Bounds on what a file may make us hold.
    static constexpr int64_t kMaxFramePixels = int64_t{4096} * 4096;
    static constexpr int64_t kMaxTotalPixels = int64_t{64} << 20;
    static constexpr int kMaxFrames = 4096;
    static constexpr int64_t kMaxFileBytes = int64_t{64} << 20;

    // Reads the file; the number of frames (0 when it is not a GIF).
    int Load(const std::string &path);
    int LoadBytes(std::span<const uint8_t> bytes);
    void AddFrame(std::unique_ptr<GifFrame> frame);
    void Clear();

    int width = 0, height = 0;  // the logical screen
    int repeatCount = 0;        // 0: repeat until stopped
    std::vector<std::unique_ptr<GifFrame>> frames;
    int frameCount() const { return static_cast<int>(frames.size()); }
};

// Decodes a GIF LZW stream into rows (bytesPerRow apart, width x height
// pixels, interlaced in the four passes when asked). False when the stream
// uses a code that is not yet in its table or the code size is not 1..8.
bool DecodeLzw(std::span<const uint8_t> data, uint8_t *rows, int minimumCodeSize, int bytesPerRow, int width,
               int height, bool interlaced);

}  // namespace nw
