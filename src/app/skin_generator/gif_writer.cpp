/*
 * Writes frames as a looping GIF with one fixed palette. Each pixel is mapped to a palette entry
 * by arithmetic, the entries become LZW codes of constant width, and the codes are packed into
 * bytes and cut into blocks. The palette's order and the index formula must match, or the colours
 * come out wrong.
 */
#include "gif_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace nwskin {
namespace {

// Palette: 216 colour cube entries, then 40 greys.
void Palette(uint8_t out[256][3]) {
    int n = 0;
    // Blue runs fastest, so a cube colour stands at r * 36 + g * 6 + b, as Index computes it.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b, ++n) {
                out[n][0] = static_cast<uint8_t>(r * 51);
                out[n][1] = static_cast<uint8_t>(g * 51);
                out[n][2] = static_cast<uint8_t>(b * 51);
            }
    for (int i = 0; n < 256; ++i, ++n) {
        const uint8_t v = static_cast<uint8_t>(i * 255 / 39);
        out[n][0] = out[n][1] = out[n][2] = v;
    }
}

uint8_t Index(QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    // Near-greys use the finer grey ramp: 128 gives 216 + 19 = 235, a grey of 124, where the
    // cube's nearest would be 153.
    if (std::abs(r - g) < 8 && std::abs(g - b) < 8)
        return static_cast<uint8_t>(216 + (r + g + b) / 3 * 39 / 255);
    // Rounds to the nearest multiple of 51. The colour 250, 190, 40 gives levels 5, 4, 1 and so
    // entry 205.
    auto level = [](int v) { return (v + 25) / 51; };
    return static_cast<uint8_t>(level(r) * 36 + level(g) * 6 + level(b));
}

class BitSink {
public:
    void put(unsigned code, int bits) {
        // Codes are packed from the lowest bit up, as GIF requires. At most 7 bits wait between
        // calls, so a 9-bit code always fits. The first clear code, 256, puts out a zero byte and
        // leaves a single 1 bit waiting.
        acc_ |= code << used_;
        used_ += bits;
        while (used_ >= 8) {
            bytes.push_back(static_cast<uint8_t>(acc_ & 0xFF));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    void flush() {
        if (used_ > 0) bytes.push_back(static_cast<uint8_t>(acc_ & 0xFF));
        acc_ = 0;
        used_ = 0;
    }
    std::vector<uint8_t> bytes;

private:
    unsigned acc_ = 0;
    int used_ = 0;
};

// Pixels as 9-bit literal codes with a clear code often enough that the code
// width never grows: a valid LZW stream that every decoder reads.
std::vector<uint8_t> Encode(const std::vector<uint8_t> &pixels) {
    constexpr unsigned kClear = 256, kEnd = 257;
    BitSink sink;
    int sinceClear = 0;
    sink.put(kClear, 9);
    for (uint8_t p : pixels) {
        // A decoder adds one table entry for each literal after the first. After 254 literals its
        // entries run from 258 to 510, still below 512, where codes would become 10 bits wide.
        if (sinceClear == 254) {
            sink.put(kClear, 9);
            sinceClear = 0;
        }
        sink.put(p, 9);
        ++sinceClear;
    }
    sink.put(kEnd, 9);
    sink.flush();
    return sink.bytes;
}

void U16(std::FILE *f, int v) {
    std::fputc(v & 0xFF, f);
    std::fputc((v >> 8) & 0xFF, f);
}

}  // namespace

bool WriteAnimatedGif(const std::string &path, const std::vector<QImage> &frames, int delayMs) {
    if (frames.empty()) return false;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const int w = frames[0].width(), h = frames[0].height();
    std::fwrite("GIF89a", 1, 6, f);
    U16(f, w);
    U16(f, h);
    std::fputc(0xF7, f);  // global table of 256 entries
    std::fputc(0, f);
    std::fputc(0, f);
    uint8_t palette[256][3];
    Palette(palette);
    std::fwrite(palette, 1, sizeof palette, f);
    // Loop forever.
    const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                            'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    std::fwrite(loop, 1, sizeof loop, f);
    for (const QImage &frame : frames) {
        // Every frame is brought to the first one's size, which the header declares, and to 32-bit
        // pixels, so that a row can be read as QRgb.
        const QImage img = frame.convertToFormat(QImage::Format_RGB32).scaled(w, h);
        const uint8_t control[] = {0x21, 0xF9, 0x04, 0x04, 0, 0, 0x00, 0x00};
        // Just the first four bytes of the array are written; the delay and the two closing zeros
        // follow separately.
        std::fwrite(control, 1, 4, f);
        // GIF counts delays in hundredths of a second: 60 ms is written as 6.
        U16(f, delayMs / 10);
        std::fputc(0, f);
        std::fputc(0, f);
        std::fputc(0x2C, f);
        U16(f, 0);
        U16(f, 0);
        U16(f, w);
        U16(f, h);
        std::fputc(0, f);
        std::vector<uint8_t> pixels;
        pixels.reserve(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) pixels.push_back(Index(row[x]));
        }
        std::fputc(8, f);  // minimum code size
        const std::vector<uint8_t> data = Encode(pixels);
        // Image data goes out in blocks of at most 255 bytes, each led by its length, and a zero
        // length ends it. A 228 by 14 frame makes 3206 codes or 3607 bytes: 14 full blocks and one
        // of 37.
        for (size_t off = 0; off < data.size(); off += 255) {
            const size_t n = std::min<size_t>(255, data.size() - off);
            std::fputc(static_cast<int>(n), f);
            std::fwrite(data.data() + off, 1, n, f);
        }
        std::fputc(0, f);
    }
    std::fputc(0x3B, f);
    // Closing writes out what is still buffered, so its result also shows a failure at that point.
    return std::fclose(f) == 0;
}

}  // namespace nwskin
