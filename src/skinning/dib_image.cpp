/*
 * Keeps a palette picture in one block: header, four-byte palette entries, then pixel rows with
 * the bottom one first. Create sets up the sizes and the block the other methods work on; before
 * it succeeds, and again after Release, they find no block or no palette entries and change
 * nothing. Draw unpacks the rows into a cached QImage of one byte per pixel and gives that to the
 * painter.
 */
#include "skinning/dib_image.h"

#include <QPainter>
#include <algorithm>

#include "platform/byte_io.h"

namespace nw {

uint8_t *CDibImage::Create(int width, int height, int bitsPerPixel) {
    Release();
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 8) return nullptr;
    // Rows are padded to whole 32-bit words: 10 pixels of 1 bit take 4 bytes, 33 take 8. The
    // 64-bit arithmetic keeps large sizes from overflowing before the limit below is tested.
    int64_t stride = (static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    int64_t imageSize = stride * height;
    if (imageSize > (int64_t{1} << 28)) return nullptr;
    width_ = width;
    height_ = height;
    bits_ = bitsPerPixel;
    stride_ = static_cast<int>(stride);
    colourCount_ = bitsPerPixel == 1 ? 2 : bitsPerPixel == 4 ? 16 : bitsPerPixel == 8 ? 256 : 0;
    ByteWriter header;
    header.u32(kHeaderSize);
    header.i32(width);
    header.i32(height);
    header.u16(1);
    header.u16(static_cast<uint16_t>(bitsPerPixel));
    header.u32(0);  // no compression
    header.u32(static_cast<uint32_t>(imageSize));
    header.zeros(16);
    block_ = header.take();
    // The added bytes are zero, so a new picture has a black palette and index 0 in every pixel.
    block_.resize(block_.size() + static_cast<size_t>(colourCount_) * 4 + static_cast<size_t>(imageSize), 0);
    return block_.data();
}

void CDibImage::Release() {
    block_.clear();
    section_ = QImage();
    width_ = height_ = bits_ = stride_ = 0;
    colourCount_ = 0;
}

uint8_t *CDibImage::GetBits() {
    if (block_.empty()) return nullptr;
    return block_.data() + kHeaderSize + static_cast<size_t>(colourCount_) * 4;
}

void CDibImage::SetPaletteEntry(int index, int red, int green, int blue) {
    // Indexes wrap at 256, so 256 means entry 0; a result past the palette is then ignored.
    index &= 0xFF;
    if (index >= colourCount_) return;
    uint8_t *entry = block_.data() + kHeaderSize + index * 4;
    entry[0] = static_cast<uint8_t>(blue);
    entry[1] = static_cast<uint8_t>(green);
    entry[2] = static_cast<uint8_t>(red);
    entry[3] = 0;
}

void CDibImage::BlendPalette(uint32_t colour, int percent) {
    percent = std::min(percent, 100);
    const int parts[3] = {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                          static_cast<int>(colour & 0xFF)};  // blue, green, red as stored
    for (int i = 0; i < colourCount_; ++i) {
        uint8_t *entry = block_.data() + kHeaderSize + i * 4;
        for (int k = 0; k < 3; ++k) {
            // A weighted mean in integers: a part of 200 at 25 percent over an old value of 100
            // gives (5000 + 7500) / 100 = 125.
            entry[k] = static_cast<uint8_t>((parts[k] * percent + entry[k] * (100 - percent)) / 100);
        }
    }
}

void CDibImage::Fill(uint8_t index) {
    uint8_t *bits = GetBits();
    if (bits == nullptr) return;
    // Packed pictures get the index in every pixel of each byte.
    uint8_t pattern = index;
    if (bits_ < 8) {
        const uint8_t value = static_cast<uint8_t>(index & ((1 << bits_) - 1));
        pattern = 0;
        // With 4 bits, index 0x1A is first cut to 0xA and then repeated as 0xAA.
        for (int shift = 0; shift < 8; shift += bits_)
            pattern = static_cast<uint8_t>(pattern | (value << shift));
    }
    std::fill(bits, bits + static_cast<size_t>(stride_) * height_, pattern);
}

void CDibImage::SetPixel(int x, int y, uint8_t index) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_ || colourCount_ == 0) return;
    uint8_t *row = GetBits() + static_cast<size_t>(height_ - 1 - y) * stride_;
    if (bits_ == 8) {
        row[x] = index;
        return;
    }
    // Packed pixels: the leftmost pixel sits in the high bits of its byte.
    const size_t bit = static_cast<size_t>(x) * bits_;
    // With 4 bits, x = 3 starts at bit 12, which is byte 1 with shift 0, the low half.
    const int shift = 8 - bits_ - static_cast<int>(bit % 8);
    const uint8_t mask = static_cast<uint8_t>(((1 << bits_) - 1) << shift);
    uint8_t &byte = row[bit / 8];
    byte = static_cast<uint8_t>((byte & ~mask) | ((index << shift) & mask));
}

int CDibImage::GetPixel(int x, int y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_ || colourCount_ == 0) return -1;
    const uint8_t *row = block_.data() + kHeaderSize + static_cast<size_t>(colourCount_) * 4 +
                         static_cast<size_t>(height_ - 1 - y) * stride_;
    const size_t bit = static_cast<size_t>(x) * bits_;
    // At 8 bits the shift is 0 and the mask 0xFF, so this formula needs no special case.
    const int shift = 8 - bits_ - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1 << bits_) - 1);
}

void CDibImage::Draw(QPainter &painter, int x, int y) {
    if (block_.empty()) return;
    // The image is kept between draws. Create calls Release, which drops it, so its size matches
    // the block.
    if (section_.isNull()) section_ = QImage(width_, height_, QImage::Format_Indexed8);
    QList<QRgb> table;
    // The whole table is set again on each draw, so palette changes show up; indexes past the
    // palette come out black.
    for (int i = 0; i < 256; ++i) {
        if (i < colourCount_) {
            const uint8_t *e = block_.data() + kHeaderSize + i * 4;
            table.push_back(qRgb(e[2], e[1], e[0]));
        } else {
            table.push_back(qRgb(0, 0, 0));
        }
    }
    section_.setColorTable(table);
    const uint8_t *bits = GetBits();
    for (int row = 0; row < height_; ++row) {
        const uint8_t *src = bits + static_cast<size_t>(height_ - 1 - row) * stride_;
        uint8_t *dst = section_.scanLine(row);
        for (int col = 0; col < width_; ++col) {
            int bit = col * bits_;
            int shift = 8 - bits_ - (bit % 8);
            dst[col] = static_cast<uint8_t>((src[bit / 8] >> shift) & ((1 << bits_) - 1));
        }
    }
    painter.drawImage(QPoint(x, y), section_);
}

}  // namespace nw
