/*
 * Computes the chime once as fractions of full scale and writes the same wave in both sample
 * formats.
 */
#include "alarm_sounds.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace nwskin {

bool WriteAlarmSounds(const std::string &skinRoot) {
    // One second: 880 Hz, 660 Hz, each a quarter second, then quiet.
    constexpr int kRate = 8000;
    std::vector<double> wave(kRate, 0.0);
    for (int i = 0; i < kRate / 2; ++i) {
        const double hz = i < kRate / 4 ? 880.0 : 660.0;
        const int within = i % (kRate / 4);
        // Each tone fades in and out over 200 samples, 25 ms, so that it starts and stops without
        // a click.
        const double envelope = std::min(1.0, std::min(within, kRate / 4 - within) / 200.0);
        wave[i] = 0.6 * envelope * std::sin(2.0 * M_PI * hz * i / kRate);
    }
    std::ofstream eight(skinRoot + "/alarmSound8.raw", std::ios::binary);
    std::ofstream sixteen(skinRoot + "/alarmSound16.raw", std::ios::binary);
    for (double v : wave) {
        // Unsigned samples rest at 128, so silence is 128 here and 0 in the 16-bit file. The peak
        // of 0.6 keeps values within about 52 to 204.
        eight.put(static_cast<char>(static_cast<uint8_t>(std::lround(128 + 127 * v))));
        const auto s = static_cast<int16_t>(std::lround(32767 * v));
        sixteen.put(static_cast<char>(s & 0xFF));
        sixteen.put(static_cast<char>((s >> 8) & 0xFF));
    }
    return static_cast<bool>(eight) && static_cast<bool>(sixteen);
}

}  // namespace nwskin
