// Anti-aliased bitmap fonts of the skin: a text description naming a raw
// 8-bit coverage bitmap that holds every glyph side by side, and the blending
// draw of a text into 16-, 24- or 32-bit pixel rows.
//
// Description file: the bitmap file name (relative to the description's
// folder), "<width>X<height>" and a line end, one line with the characters in
// bitmap order, then "<first> <last>," (glyph columns) per character.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nw {

struct BitmapFont {
    int32_t width = 0;                       // bitmap width in pixels
    int32_t height = 0;                      // bitmap height in pixels
    std::array<char, 257> characters{};      // the character line
    std::array<int32_t, 256> glyphIndex{};   // per byte value
    std::array<int32_t, 256> firstColumn{};  // per glyph
    std::array<int32_t, 256> lastColumn{};
    std::vector<uint8_t> bitmap;  // width x height coverage bytes, top row first
    int32_t widestGlyph = 0;
};

// Largest bitmap a font may have (bytes).
constexpr int64_t kMaxFontBitmapBytes = 16 * 1024 * 1024;

// Loads the font described by path (relative paths are taken from
// startFolder; the current folder is never changed). Null with the message in
// *error when the font cannot be loaded.
std::unique_ptr<BitmapFont> tryLoadFont(const std::string &path, const std::string &startFolder,
                                        std::string *error);

// As tryLoadFont, but a font that cannot be loaded ends the program with exit
// status 1 after its message on the error stream: the program cannot show its
// texts without it.
std::unique_ptr<BitmapFont> loadFont(const std::string &path, const std::string &startFolder);

// Width of the character's glyph (a character not in the font has the
// blank's glyph).
int glyphWidth(const BitmapFont &font, char c);
// Sum of the glyph widths of the first length characters (-1 = whole text).
int textWidth(const BitmapFont &font, const std::string &text, int length = -1);

// Width modes of drawFontText: proportional, the widest glyph, or (2 and
// above) that many pixels per character.
constexpr int kProportionalWidth = 0;
constexpr int kWidestGlyphWidth = 1;

// One channel blended towards colour by coverage c (0 leaves it, 255 gives
// the colour), rounded.
inline uint8_t blendCoverage(int colour, int d, int c) {
    return static_cast<uint8_t>((colour * c + d * (255 - c) + 127) / 255);
}

// Draws text at (x, y) into pixels of surfaceWidth x surfaceHeight whose rows
// are pitch bytes apart (0 = surfaceWidth x bytesPerPixel). 3- and 4-byte pixels hold blue,
// green, red first; 2-byte pixels are 5-6-5, low byte first. flip takes the
// glyph rows bottom to top (bottom-up pictures). Pixels outside the surface
// are skipped.
void drawFontText(const BitmapFont &font, uint8_t *pixels, const std::string &text, int x, int y,
                  int surfaceWidth, int surfaceHeight, int bytesPerPixel, int widthMode, uint8_t red,
                  uint8_t green, uint8_t blue, bool flip, int pitch = 0);

}  // namespace nw
