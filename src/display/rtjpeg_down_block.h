// Decoding of one coded RTjpeg block into the layout the wide transform
// reads: coefficients by zigzag position from the last down (see
// kRTjpegDownSlots), with the block's last coded position.
#pragma once

#include "display/rtjpeg_tables.h"

#include <cstddef>
#include <cstdint>

namespace nw {

// Decodes the block at `stream` (`available` bytes) with the dequantisers of
// RTjpegQuantTables' ...DequantDown: the same bytes read and the same
// coefficients as RTjpegStreamToBlock, 0 for a block that runs past the
// bytes. `last` receives the last coded position; entries past it are zero.
int RTjpegStreamToDownBlock(int16_t down[kRTjpegDownSlots], const uint8_t *stream, size_t available,
                            const int16_t dequantDown[kRTjpegDownSlots], int &last);

// The block in natural order (8 * vertical frequency + horizontal frequency).
void RTjpegDownToNatural(const int16_t down[kRTjpegDownSlots], int16_t natural[64]);

}  // namespace nw
