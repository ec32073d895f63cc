// A small device-independent bitmap of 8 bits per pixel or fewer: a 40-byte
// bitmap header, the palette and the pixel rows (bottom-up) in one block.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

class QPainter;

namespace nw {

class CDibImage {
public:
    static constexpr int kHeaderSize = 40;

    virtual ~CDibImage() = default;

    // Returns the block, or null when the size is not usable.
    uint8_t *Create(int width, int height, int bitsPerPixel);
    void Release();

    uint8_t *GetBits();
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetStride() const { return stride_; }
    int16_t colourCount() const { return colourCount_; }
    const std::vector<uint8_t> &block() const { return block_; }

    void SetPaletteEntry(int index, int red, int green, int blue);
    void BlendPalette(uint32_t colour, int percent);  // colour: red in the low byte
    // Every pixel becomes the index.
    void Fill(uint8_t index);
    // Packed pictures (1 and 4 bits) are written in place, leftmost pixel in
    // the high bits; an index wider than the pixel keeps its low bits.
    void SetPixel(int x, int y, uint8_t index);
    // The index at a pixel, or -1 outside the picture or without a palette.
    int GetPixel(int x, int y) const;
    void Draw(QPainter &painter, int x, int y);

private:
    std::vector<uint8_t> block_;
    int width_ = 0;
    int height_ = 0;
    int bits_ = 0;
    int stride_ = 0;
    int16_t colourCount_ = 0;
    QImage section_;
};

}  // namespace nw
