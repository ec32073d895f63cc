// Conversion of YUV 4:2:0 pictures to 32-bit pixels (bytes B, G, R, x). The
// routine is chosen by the processor features: the multimedia-extension one
// (BT.601 studio range in 16-bit lanes, fourth byte 0) where the processor has
// MMX, the plain one (BT.709 studio range in 10-bit fixed point, fourth byte
// 255) elsewhere.
#pragma once

#include <cstdint>

namespace nw {

using YuvConverter = void (*)(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v, int width,
                              int height, int dstPitch, int yPitch, int chromaPitch);

// Every pixel of the picture; chroma sample (x / 2, y / 2) serves a 2x2 group.
void yuv420ToBgrx32Plain(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v, int width,
                         int height, int dstPitch, int yPitch, int chromaPitch);
// Eight pixels at a time: width / 8 groups per row (columns past the last
// whole group are left as they are).
void yuv420ToBgrx32Mmx(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v, int width,
                       int height, int dstPitch, int yPitch, int chromaPitch);
// The same bytes without the 256-bit vector unit (what runs where the
// processor lacks AVX2; the routine above uses it where it is there).
void yuv420ToBgrx32MmxNarrow(uint8_t *dst, const uint8_t *y, const uint8_t *u, const uint8_t *v, int width,
                             int height, int dstPitch, int yPitch, int chromaPitch);

// 32 bits per pixel with mode 2 is the only conversion there is; anything else
// gives none.
YuvConverter SelectYuvConverter(int bitsPerPixel, int mode, bool mmx);
// Chooses by the processor's features and makes the result the current routine.
YuvConverter InitYuvConverter(int bitsPerPixel, int mode);
// The routine chosen last (none before the first choice).
YuvConverter CurrentYuvConverter();

}  // namespace nw
