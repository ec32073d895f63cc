// spandsp, the reference the audio tests and bench compare our codecs with.
#pragma once

#include <cmath>
#include <cstdint>

extern "C" {
// telephony.h must come first: the other headers use its macros.
// clang-format off
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/bitstream.h>
#include <spandsp/g711.h>
#include <spandsp/g726.h>
#include <spandsp/gsm0610.h>
// clang-format on
}

#include <memory>

namespace nw::test {

struct G726Free {
    void operator()(g726_state_t *s) const { g726_free(s); }
};
struct Gsm0610Free {
    void operator()(gsm0610_state_t *s) const { gsm0610_free(s); }
};
using RefG726 = std::unique_ptr<g726_state_t, G726Free>;
using RefGsm = std::unique_ptr<gsm0610_state_t, Gsm0610Free>;

inline RefG726 MakeRefG726(int bitRate, int encoding) {
    return RefG726(g726_init(nullptr, bitRate, encoding, G726_PACKING_RIGHT));
}
inline RefGsm MakeRefGsm() { return RefGsm(gsm0610_init(nullptr, GSM0610_PACKING_VOIP)); }

}  // namespace nw::test
