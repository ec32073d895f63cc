// Where each block of a picture lies: 16x16 macroblocks row by row, and in
// each Y(x, y), Y(x + 8, y), Y(x, y + 8), Y(x + 8, y + 8), U(x / 2, y / 2),
// V(x / 2, y / 2).
#pragma once

namespace nw {

struct BlockPlace {
    int plane;  // 0 Y, 1 U, 2 V
    int x, y;   // in the plane
};

// The six blocks of the macroblock at luma (x, y).
inline BlockPlace blockPlace(int b, int x, int y) {
    switch (b) {
    case 0: return {0, x, y};
    case 1: return {0, x + 8, y};
    case 2: return {0, x, y + 8};
    case 3: return {0, x + 8, y + 8};
    case 4: return {1, x / 2, y / 2};
    default: return {2, x / 2, y / 2};
    }
}

}  // namespace nw
