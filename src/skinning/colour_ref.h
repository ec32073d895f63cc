// Colour values as skins and control settings store them: red in the low
// byte, green in the second, blue in the third.
#pragma once

#include <cstdint>

namespace nw {

using ColourRef = uint32_t;

constexpr ColourRef MakeColourRef(int red, int green, int blue) {
    return static_cast<ColourRef>(red & 0xFF) | (static_cast<ColourRef>(green & 0xFF) << 8) |
           (static_cast<ColourRef>(blue & 0xFF) << 16);
}
constexpr int RedOf(ColourRef c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(ColourRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(ColourRef c) { return static_cast<int>((c >> 16) & 0xFF); }

}  // namespace nw
