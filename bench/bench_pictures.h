// Pictures shared by the benchmarks: a camera-like scene as a JPEG file.
#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nwbench {

// Gradients with some texture and a chequer, JPEG 4:2:0 at the quality.
inline std::string CameraJpeg(int w, int h, int quality = 80) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint8_t noise = static_cast<uint8_t>((seed >> 16) & 15);
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / w + noise);
            p[1] = static_cast<uint8_t>(y * 255 / h + noise);
            p[2] = static_cast<uint8_t>(((x / 16 + y / 16) & 1) * 120 + noise);
        }
    tjhandle t = tjInitCompress();
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    tjCompress2(t, rgb.data(), w, 0, h, TJPF_RGB, &buf, &size, TJSAMP_420, quality, 0);
    std::string out(reinterpret_cast<char *>(buf), size);
    tjFree(buf);
    tjDestroy(t);
    return out;
}

}  // namespace nwbench
