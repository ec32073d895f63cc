// Fixed-point fast DCT of 8x8 blocks as the RTjpeg codec does it: forward
// transform with quantisation (encoder) and inverse transform into a plane
// (decoder). Coefficients are in natural order, 8 * vertical frequency +
// horizontal frequency.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nw {

// Transforms the 8x8 samples at `samples` (row pitch `pitch`) and quantises
// them with `quant` (a table of RTjpegBuildTables) into `out`. The vector form
// gives the same coefficients as the plain one.
void RTjpegForwardDctQuant(const uint8_t *samples, size_t pitch, const int32_t quant[64], int16_t out[64]);
void RTjpegForwardDctQuantPlain(const uint8_t *samples, size_t pitch, const int32_t quant[64],
                                int16_t out[64]);

// Inverse-transforms the dequantised coefficients and writes the 8x8 result,
// clamped to 0..255, at `plane` with row pitch `pitch`. The vector form gives
// the same bytes as the plain one.
void RTjpegInverseDct(const int16_t coefficients[64], uint8_t *plane, size_t pitch);
void RTjpegInverseDctPlain(const int16_t coefficients[64], uint8_t *plane, size_t pitch);

// Two blocks at once, each to its own place: the same bytes as two calls of
// RTjpegInverseDct, with the 256-bit vector unit where the processor has it.
void RTjpegInverseDctTwo(const int16_t first[64], uint8_t *firstPlane, size_t firstPitch,
                         const int16_t second[64], uint8_t *secondPlane, size_t secondPitch);
// Whether RTjpegInverseDctTwoAvx2 may be called on this processor.
bool RTjpegHasAvx2Transform();
void RTjpegInverseDctTwoAvx2(const int16_t first[64], uint8_t *firstPlane, size_t firstPitch,
                             const int16_t second[64], uint8_t *secondPlane, size_t secondPitch);

// The same from blocks in the layout by zigzag position from the last down
// (kRTjpegDownSlots entries), each with its last coded position: the bytes
// of RTjpegInverseDct on the blocks in natural order.
void RTjpegInverseDctDown(const int16_t *down, uint8_t *plane, size_t pitch);
void RTjpegInverseDctTwoDownAvx2(const int16_t *first, int firstLast, uint8_t *firstPlane, size_t firstPitch,
                                 const int16_t *second, int secondLast, uint8_t *secondPlane,
                                 size_t secondPitch);

}  // namespace nw
