/*
 * Loads a bitmap font from its text description and raw coverage file, then measures and draws
 * text with it. tryLoadFont reads the description strictly in order through one stream: header,
 * character line, then the column pairs, which it checks against the bitmap width. It gives every
 * one of the 256 byte values a glyph, so the width and drawing functions index the tables without
 * checks of their own. loadFont wraps it for callers that cannot go on without the font.
 */
#include "display/bitmap_font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nw {
namespace {

// Text beyond 1023 characters is cut off; snprintf still ends it with a zero.
std::string format(const char *fmt, auto... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// An absolute path, or any path when the folder is empty, comes back unchanged. "skin" and "a.txt"
// give "skin/a.txt".
std::string joined(const std::string &folder, const std::string &path) {
    if (path.empty() || path[0] == '/' || folder.empty()) return path;
    return folder.back() == '/' ? folder + path : folder + "/" + path;
}

// The trailing slash is kept so that a file name can be appended directly: "fonts/a.txt" gives
// "fonts/", and "a.txt" gives an empty string.
std::string folderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose, and
// each early return still closes the file.
struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads the rest of the current line (its end removed) into line, at most
// 255 characters kept.
bool readLine(FILE *f, std::array<char, 257> &line) {
    // At most 255 of the 257 bytes are overwritten, so the zero fill also ends the string.
    line.fill(0);
    int n = 0, c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c == '\r') continue;
        if (n < 255) line[n++] = static_cast<char>(c);
    }
    // An empty line counts as read; false means the file ended before a single byte.
    return any;
}

}  // namespace

std::unique_ptr<BitmapFont> tryLoadFont(const std::string &path, const std::string &startFolder,
                                        std::string *error) {
    auto fail = [&](std::string message) -> std::unique_ptr<BitmapFont> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    const std::string full = joined(startFolder, path);
    File desc(std::fopen(full.c_str(), "r"));
    if (!desc) return fail(format("Could not load font %s\n", path.c_str()));

    auto font = std::make_unique<BitmapFont>();
    char name[256] = {};
    int w = 0, h = 0;
    // The width in %255s leaves room for the closing zero in name. The size needs a capital X, as
    // in "512X16", and its line end stays unread.
    if (std::fscanf(desc.get(), "%255s", name) != 1 || std::fscanf(desc.get(), "%dX%d", &w, &h) != 2)
        return fail(format("Could not read font header in %s\n", path.c_str()));
    // The rest of the size line, then the character line (which may begin
    // with a blank).
    std::array<char, 257> rest{};
    // The two readLine calls must run in this order: the first uses up the size line, the second
    // gets the characters. The product is taken in 64 bits because two large int values would
    // overflow before the limit could refuse them.
    if (!readLine(desc.get(), rest) || !readLine(desc.get(), font->characters) || font->characters[0] == 0 ||
        w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxFontBitmapBytes)
        return fail(format("Could not read font header in %s\n", path.c_str()));
    font->width = w;
    font->height = h;

    // The bitmap is looked up beside the description: "fonts/a.txt" naming "a.raw" gives
    // "fonts/a.raw", to which the start folder is then added.
    const std::string bitmapPath = folderOf(path) + name;
    File bits(std::fopen(joined(startFolder, bitmapPath).c_str(), "rb"));
    if (!bits)
        return fail(format("Could not load font bitmap file %s in %s\n", bitmapPath.c_str(), path.c_str()));
    const size_t want = static_cast<size_t>(w) * static_cast<size_t>(h);
    uint8_t chunk[65536];
    // Reading in chunks lets the buffer grow only with data that is really there. A short file
    // ends the loop and is refused below; bytes past width x height are ignored.
    while (font->bitmap.size() < want) {
        const size_t n = std::fread(chunk, 1, std::min(sizeof chunk, want - font->bitmap.size()), bits.get());
        if (n == 0) break;
        font->bitmap.insert(font->bitmap.end(), chunk, chunk + n);
    }
    if (font->bitmap.size() < want)
        return fail(format("Could not read font bitmap %s in %s\n", bitmapPath.c_str(), path.c_str()));

    const char *line = font->characters.data();
    const int count = static_cast<int>(std::strlen(line));
    int blank = -1;
    for (int i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte == ' ') blank = i;
        // A character that appears twice in the line gets its last position.
        font->glyphIndex[byte] = i;
        int first = 0, last = 0;
        if (std::fscanf(desc.get(), "%d %d,", &first, &last) != 2)
            return fail(
                format("could not read the %dth character offset in %s <%s>\n", i + 1, path.c_str(), line));
        // Both columns are inclusive and must lie inside the bitmap, which keeps the source reads
        // of drawFontText within a row. A glyph needs at least two columns, since first == last is
        // refused.
        if (first < 0 || last >= w || first >= last)
            return fail(format("invalid %dth character offset %d %d in %s <%s>\n", i + 1, first, last,
                               path.c_str(), line));
        font->firstColumn[i] = first;
        font->lastColumn[i] = last;
        font->widestGlyph = std::max(font->widestGlyph, last - first + 1);
    }
    // Bytes not in the line take the blank's glyph (the first glyph without one).
    std::array<bool, 256> present{};
    // A separate table is needed because 0 in glyphIndex is also the valid index of the first
    // glyph.
    for (int i = 0; i < count; ++i) present[static_cast<unsigned char>(line[i])] = true;
    for (int b = 0; b < 256; ++b)
        if (!present[b]) font->glyphIndex[b] = blank >= 0 ? blank : 0;
    return font;
}

std::unique_ptr<BitmapFont> loadFont(const std::string &path, const std::string &startFolder) {
    std::string error;
    auto font = tryLoadFont(path, startFolder, &error);
    if (!font) {
        std::fputs(error.c_str(), stderr);
        std::fflush(stderr);
        std::exit(1);
    }
    return font;
}

// The columns are inclusive, so a glyph from column 3 to 7 is 5 pixels wide.
int glyphWidth(const BitmapFont &font, char c) {
    const int g = font.glyphIndex[static_cast<unsigned char>(c)];
    return font.lastColumn[g] - font.firstColumn[g] + 1;
}

int textWidth(const BitmapFont &font, const std::string &text, int length) {
    const size_t n = length < 0 ? text.size() : std::min(text.size(), static_cast<size_t>(length));
    int sum = 0;
    // An embedded zero byte ends the text here just as it does in drawFontText.
    for (size_t i = 0; i < n && text[i] != 0; ++i) sum += glyphWidth(font, text[i]);
    return sum;
}

void drawFontText(const BitmapFont &font, uint8_t *pixels, const std::string &text, int x, int y,
                  int surfaceWidth, int surfaceHeight, int bytesPerPixel, int widthMode, uint8_t red,
                  uint8_t green, uint8_t blue, bool flip, int pitch) {
    if (!pixels || bytesPerPixel < 2 || bytesPerPixel > 4 || surfaceWidth <= 0 || surfaceHeight <= 0) return;
    if (pitch <= 0) pitch = surfaceWidth * bytesPerPixel;
    const int fontH = font.height;
    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        const int g = font.glyphIndex[static_cast<unsigned char>(text[i])];
        const int first = font.firstColumn[g];
        const int o = font.lastColumn[g] - first + 1;
        // a is how far x moves on for this character, o the number of columns the glyph itself
        // has.
        const int a = widthMode <= kProportionalWidth  ? o
                      : widthMode == kWidestGlyphWidth ? font.widestGlyph
                                                       : widthMode;
        // In the fixed-width modes the glyph is centred in its cell: 6 columns in a cell of 10
        // start 2 pixels in. A glyph wider than the cell gets a negative shift and overlaps its
        // neighbours.
        const int left = widthMode <= kProportionalWidth ? x : x + (a - o) / 2;
        for (int r = 0; r < fontH; ++r) {
            const int dy = y + r;
            if (dy < 0 || dy >= surfaceHeight - 1) continue;
            const uint8_t *src =
                font.bitmap.data() + static_cast<size_t>(flip ? fontH - 1 - r : r) * font.width + first;
            uint8_t *dst = pixels + static_cast<size_t>(dy) * pitch;
            for (int col = 0; col < o; ++col) {
                const int c = src[col];
                const int dx = left + col;
                if (c == 0 || dx < 0 || dx > surfaceWidth - 2) continue;
                uint8_t *p = dst + static_cast<size_t>(dx) * bytesPerPixel;
                if (bytesPerPixel == 2) {
                    // The pixel is put together byte by byte, so neither the alignment of the row
                    // nor the byte order of the machine matters.
                    const unsigned v = p[0] | p[1] << 8;
                    const int b5 = v & 0x1F, g6 = (v >> 5) & 0x3F, r5 = (v >> 11) & 0x1F;
                    // The colour is cut to the channel's own 5 or 6 bits before blending. Results
                    // then stay within 31 or 63 and cannot spill into the next channel when
                    // packed.
                    const int nb = blendCoverage(blue >> 3, b5, c);
                    const int ng = blendCoverage(green >> 2, g6, c);
                    const int nr = blendCoverage(red >> 3, r5, c);
                    const unsigned out = nr << 11 | ng << 5 | nb;
                    p[0] = static_cast<uint8_t>(out);
                    p[1] = static_cast<uint8_t>(out >> 8);
                } else {
                    // With 4-byte pixels the fourth byte keeps its old value.
                    p[0] = blendCoverage(blue, p[0], c);
                    p[1] = blendCoverage(green, p[1], c);
                    p[2] = blendCoverage(red, p[2], c);
                }
            }
        }
        x += a;
    }
}

}  // namespace nw
