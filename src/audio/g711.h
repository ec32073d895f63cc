// G.711 companding: 16-bit linear samples to and from 8-bit A-law and mu-law.
#pragma once

#include <cstdint>

namespace nw {

uint8_t LinearToUlaw(int sample);
int16_t UlawToLinear(uint8_t code);
uint8_t LinearToAlaw(int sample);
int16_t AlawToLinear(uint8_t code);

}  // namespace nw
