/*
 * Reads a GIF into separate frames, each with palette indexes of one byte per pixel and its own
 * palette in blue, green, red order. Load collects the file's bytes and LoadBytes walks through
 * its blocks, keeping the latest control values for the image that follows. DecodeLzw fills the
 * rows of that image. Frames keep their own position and size and are not drawn over each other
 * here. Data that breaks off ends the walk, and the frames finished until then remain.
 */
#include "skinning/gif_reader.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/byte_io.h"

namespace nw {

namespace {

constexpr int kMaxCodes = 4096;

// Values waiting for the next image; they are reset once that image's data has been read.
struct ControlExtension {
    bool present = false;
    uint8_t packed = 0;
    int delay = 0;
    int transparent = 0;
};

// Reads data sub-blocks (size byte, that many bytes, until a size of 0) into
// out (when given). False when the file ends inside them.
bool ReadSubBlocks(ByteReader &in, std::vector<uint8_t> *out) {
    for (;;) {
        const uint8_t size = in.u8();
        if (!in.ok()) return false;
        if (size == 0) return true;
        // Tested before the buffer grows, so a block cut short adds nothing to it.
        if (in.remaining() < size) return false;
        if (out != nullptr) {
            const size_t at = out->size();
            out->resize(at + size);
            in.bytes(out->data() + at, size);
        } else {
            in.skip(size);
        }
    }
}

// Does not notice the end of the data itself; the callers test in.ok() afterwards.
void ReadColourTable(ByteReader &in, int entries, uint8_t *palette) {
    for (int i = 0; i < entries; ++i) {
        const uint8_t r = in.u8(), g = in.u8(), b = in.u8();
        palette[i * 4] = b;
        palette[i * 4 + 1] = g;
        palette[i * 4 + 2] = r;
        palette[i * 4 + 3] = 0;
    }
}

// The row of the n-th decoded row of an image.
class RowOrder {
public:
    RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}
    // The next row, or -1 when every row is done.
    int Next() {
        if (!interlaced_) return row_ < height_ ? row_++ : -1;
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        // Height 10 gives rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The loop is needed
        // because a pass can be empty: with height 3 the second pass would start at row 4 and is
        // skipped.
        while (pass_ < 4) {
            if (!started_) {
                row_ = kStart[pass_];
                started_ = true;
            } else {
                row_ += kStep[pass_];
            }
            if (row_ < height_) return row_;
            ++pass_;
            started_ = false;
        }
        return -1;
    }

private:
    int height_;
    bool interlaced_;
    int row_ = 0;
    int pass_ = 0;
    bool started_ = false;
};

}  // namespace

bool GifFrame::Init(int w, int h, int bits) {
    if (w <= 0 || h <= 0 || bits < 1 || bits > 8) return false;
    if (int64_t{w} * h > GifAnimation::kMaxFramePixels) return false;
    width = w;
    height = h;
    bitsPerPixel = bits;
    // Rows are padded to a multiple of four bytes, so a width of 5 takes 8. A pixel fills a whole
    // byte whatever bits says, which is why the header below states 8 bits.
    bytesPerRow = (w + 3) / 4 * 4;
    rows.assign(static_cast<size_t>(bytesPerRow) * h, 0);
    transparentIndex = -1;
    delay = 0;
    disposal = false;
    disposalMethod = 0;
    ByteWriter head;
    head.u32(kHeaderSize);
    head.i32(w);
    head.i32(-h);  // rows top to bottom
    head.u16(1);
    head.u16(8);
    head.u32(0);
    head.u32(0);
    head.i32(11811);
    head.i32(11811);
    head.u32(0);
    head.u32(0);
    header = head.take();
    // Makes room for all 256 palette entries behind the header, black until LoadBytes copies
    // colours in.
    header.resize(kHeaderSize + kPaletteEntries * 4, 0);
    return true;
}

void GifFrame::Colour(int index, uint8_t &red, uint8_t &green, uint8_t &blue) const {
    const uint8_t *e = palette() + (index & 0xFF) * 4;
    blue = e[0];
    green = e[1];
    red = e[2];
}

bool DecodeLzw(std::span<const uint8_t> data, uint8_t *rows, int minimumCodeSize, int bytesPerRow, int width,
               int height, bool interlaced) {
    if (minimumCodeSize < 1 || minimumCodeSize > 8 || width <= 0 || height <= 0) return false;
    // Codes below clear are plain pixel values; clear and end are the two codes after them, so new
    // strings start at clear + 2.
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    // A string is stored as the code of its beginning (prefix) plus its last pixel (suffix). Its
    // first pixel is kept as well, so that it can be had without walking the chain.
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{};
    std::array<uint8_t, kMaxCodes> first{};
    // One place more than there are codes, for the plain pixel pushed after the walk.
    std::array<uint8_t, kMaxCodes + 1> stack{};
    for (int i = 0; i < clear; ++i) {
        suffix[i] = static_cast<uint8_t>(i);
        first[i] = static_cast<uint8_t>(i);
    }

    RowOrder order(height, interlaced);
    int row = order.Next();
    int column = 0;
    auto put = [&](uint8_t pixel) {
        // Pixels beyond the last row are dropped; a single string can run past the end of the
        // image.
        if (row < 0) return;
        rows[static_cast<size_t>(row) * bytesPerRow + column] = pixel;
        if (++column == width) {
            column = 0;
            row = order.Next();
        }
    };

    int codeSize = minimumCodeSize + 1;
    int nextFree = clear + 2;
    int previous = -1;
    uint32_t bits = 0;
    int bitCount = 0;
    size_t at = 0;
    while (row >= 0) {
        while (bitCount < codeSize && at < data.size()) {
            // Codes are packed from the low bits up and may cross bytes. With 3-bit codes, byte
            // 0x44 gives 4, then 0, and leaves two bits for the next code.
            bits |= static_cast<uint32_t>(data[at++]) << bitCount;
            bitCount += 8;
        }
        if (bitCount < codeSize) break;  // the stream ended early: the rest stays 0
        const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;

        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            nextFree = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) break;
        // Right after a clear code there is no earlier string to extend, so this code must be a
        // plain pixel and adds no entry.
        if (previous < 0) {
            if (code >= clear) return false;
            put(static_cast<uint8_t>(code));
            previous = code;
            continue;
        }
        if (code > nextFree || (code == nextFree && nextFree >= kMaxCodes)) return false;
        // The string of the code, written backwards onto the stack.
        int depth = 0;
        int walk = code;
        // The code may name the entry that is only about to be added. Its string is the previous
        // one followed by that string's own first pixel: after pixel 1, code 6 with nextFree at 6
        // gives 1, 1. The extra pixel goes first, as the stack is emptied from the top.
        if (code == nextFree) {
            stack[depth++] = first[previous];
            walk = previous;
        }
        // A prefix is always an older, lower code than its entry, so the walk comes to an end.
        while (walk >= clear) {
            if (depth >= kMaxCodes) return false;
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        stack[depth++] = static_cast<uint8_t>(walk);
        const uint8_t head = static_cast<uint8_t>(walk);
        // A full table takes no more entries until the next clear code.
        if (nextFree < kMaxCodes) {
            prefix[nextFree] = static_cast<uint16_t>(previous);
            suffix[nextFree] = head;
            first[nextFree] = first[previous];
            ++nextFree;
            // Codes get wider as soon as the next free entry no longer fits: with a minimum size
            // of 2 they start at 3 bits and go to 4 when nextFree reaches 8.
            if (nextFree == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        while (depth > 0) put(stack[--depth]);
        previous = code;
    }
    return true;
}

void GifAnimation::AddFrame(std::unique_ptr<GifFrame> frame) {
    if (frame != nullptr) frames.push_back(std::move(frame));
}

void GifAnimation::Clear() {
    frames.clear();
    width = height = 0;
    repeatCount = 0;
}

int GifAnimation::Load(const std::string &path) {
    Clear();
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return 0;
    std::vector<uint8_t> bytes;
    char chunk[65536];
    // The last read usually fails for want of a full chunk but still delivers bytes, so gcount is
    // tested too.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        if (static_cast<int64_t>(bytes.size()) + file.gcount() > kMaxFileBytes) return 0;
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    }
    return LoadBytes(bytes);
}

int GifAnimation::LoadBytes(std::span<const uint8_t> bytes) {
    Clear();
    ByteReader in(bytes.data(), bytes.size());
    uint8_t signature[6];
    if (!in.bytes(signature, 6) || signature[0] != 'G' || signature[1] != 'I') return 0;
    width = in.u16();
    height = in.u16();
    const uint8_t packed = in.u8();
    in.skip(2);  // background index and aspect
    if (!in.ok()) {
        width = height = 0;
        return 0;
    }
    const int globalBits = (packed & 7) + 1;
    std::array<uint8_t, GifFrame::kPaletteEntries * 4> global{};
    if (packed & 0x80) {
        ReadColourTable(in, 1 << globalBits, global.data());
        if (!in.ok()) return 0;
    } else {
        // Without a global table the palette is a grey ramp, index 0 black and 255 white.
        for (int i = 0; i < GifFrame::kPaletteEntries; ++i) {
            global[i * 4] = global[i * 4 + 1] = global[i * 4 + 2] = static_cast<uint8_t>(i);
        }
    }

    ControlExtension control;
    int64_t totalPixels = 0;
    std::vector<uint8_t> data;
    while (in.remaining() > 0) {
        const uint8_t block = in.u8();
        if (block == 0x3B) break;
        if (block == 0x21) {
            const uint8_t label = in.u8();
            if (!in.ok()) break;
            if (label == 0xF9) {
                // Block size, packed, delay, transparent index, then the
                // terminator. A size other than 4 is read as sub-blocks.
                const uint8_t size = in.u8();
                // Five bytes are needed: packed, two for the delay, transparent index and
                // terminator.
                if (size == 4 && in.remaining() >= 5) {
                    control.present = true;
                    control.packed = in.u8();
                    control.delay = in.u16();
                    control.transparent = in.u8();
                    if (in.u8() != 0 && !ReadSubBlocks(in, nullptr)) break;
                } else {
                    if (in.remaining() < size) break;
                    in.skip(size);
                    if (!ReadSubBlocks(in, nullptr)) break;
                }
            } else if (!ReadSubBlocks(in, nullptr)) {
                break;
            }
            continue;
        }
        if (block != 0x2C) continue;  // anything else is ignored

        const int x = in.u16(), y = in.u16(), w = in.u16(), h = in.u16();
        const uint8_t imagePacked = in.u8();
        if (!in.ok()) break;
        const bool local = (imagePacked & 0x80) != 0;
        const int bits = local ? (imagePacked & 7) + 1 : globalBits;
        auto frame = std::make_unique<GifFrame>();
        // Init comes first, as it rejects bad sizes before they are added up. An image over a
        // limit is still read through below, so that the next block is found in the right place.
        const bool usable = frame->Init(w, h, bits) && totalPixels + int64_t{w} * h <= kMaxTotalPixels &&
                            frameCount() < kMaxFrames;
        if (usable) {
            frame->x = x;
            frame->y = y;
            if (control.present) {
                frame->transparentIndex = (control.packed & 1) ? control.transparent : -1;
                // Both fields come from the same three bits: packed 0x09 has a transparent index,
                // method 2 and disposal true.
                frame->disposal = (control.packed & 0x1C) != 0;
                frame->disposalMethod = (control.packed >> 2) & 7;
                // The file counts in hundredths of a second, so 5 becomes 50 milliseconds.
                frame->delay = control.delay * 10;
            }
            uint8_t *palette = frame->header.data() + GifFrame::kHeaderSize;
            std::copy(global.begin(), global.end(), palette);
        }
        if (local) {
            std::array<uint8_t, GifFrame::kPaletteEntries * 4> table{};
            ReadColourTable(in, 1 << bits, table.data());
            if (!in.ok()) break;
            if (usable) {
                uint8_t *palette = frame->header.data() + GifFrame::kHeaderSize;
                // Cleared first, so that no global colours remain behind a shorter local table:
                // with 3 bits only 8 entries, 32 bytes, are copied.
                std::fill(palette, palette + GifFrame::kPaletteEntries * 4, 0);
                std::copy(table.begin(), table.begin() + (4 << bits), palette);
            }
        }
        const int minimumCodeSize = in.u8();
        data.clear();
        if (!in.ok() || !ReadSubBlocks(in, &data)) break;  // cut inside the image: the frame is lost
        // Reset even when the image is skipped, so its values cannot reach a later one.
        control = ControlExtension{};
        if (!usable) continue;
        // An image that fails to decode is dropped without counting towards the pixel total, and
        // reading goes on with the next block.
        if (DecodeLzw(data, frame->rows.data(), minimumCodeSize, frame->bytesPerRow, w, h,
                      (imagePacked & 0x40) != 0)) {
            totalPixels += int64_t{w} * h;
            AddFrame(std::move(frame));
        }
    }
    return frameCount();
}

}  // namespace nw
