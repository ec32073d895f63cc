// Deterministic test signals of 16-bit samples at 8000 Hz.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace nw::test {

struct TestSignal {
    std::string name;
    std::vector<int16_t> samples;
};

// A linear congruential generator supplies the noise, and its unsigned arithmetic wraps at 32
// bits, so the same count and seed repeat the same samples.
inline std::vector<int16_t> SpeechLike(int count, uint32_t seed = 1) {
    std::vector<int16_t> out(count);
    uint32_t noise = seed;
    for (int i = 0; i < count; ++i) {
        double t = i / 8000.0;
        double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * t);  // syllables
        double voiced = std::sin(2 * M_PI * 140 * t) + 0.6 * std::sin(2 * M_PI * 700 * t) +
                        0.3 * std::sin(2 * M_PI * 1900 * t);
        noise = noise * 1664525u + 1013904223u;
        // The upper 16 bits run from 0 to 65535, which maps to -1 up to just under 1, so the hiss
        // stays within 0.1 either way.
        double hiss = ((noise >> 16) / 32768.0 - 1.0) * 0.1;
        // The three tones sum to at most 1.9 and the hiss adds 0.1, so the peak is below 9000 *
        // 2.0 = 18000 and the cast cannot overflow.
        out[i] = static_cast<int16_t>(9000 * envelope * (voiced + hiss));
    }
    return out;
}

// Silence, a 1 kHz tone, white noise, a full-scale square wave and speech-like
// sound, each count samples long.
inline std::vector<TestSignal> StandardSignals(int count) {
    std::vector<TestSignal> signals;
    signals.push_back({"silence", std::vector<int16_t>(count, 0)});
    std::vector<int16_t> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * i / 8000.0));
    signals.push_back({"tone", v});
    uint32_t x = 12345;
    for (int i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<int16_t>(x >> 16);
    }
    signals.push_back({"noise", v});
    // The level flips every 20 samples, giving a 40-sample period, or 200 Hz, that starts at the
    // negative extreme.
    for (int i = 0; i < count; ++i) v[i] = (i / 20) % 2 ? 32767 : -32768;
    signals.push_back({"square", v});
    signals.push_back({"speech", SpeechLike(count)});
    return signals;
}

}  // namespace nw::test
