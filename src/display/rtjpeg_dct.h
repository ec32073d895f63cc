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

}  // namespace nw
