// One detected moving region of a frame (20 bytes in movie files).
#pragma once

#include <cstdint>

namespace nw {

struct MotionBlob {
    int32_t reserved = 0;    // not carried on the session wire; readers ignore it
    int32_t pixelCount = 0;  // number of changed pixels
    int32_t sumX = 0;        // sum of their x coordinates
    int32_t sumY = 0;        // sum of their y coordinates
    uint8_t left = 0;        // box edges in units of 4 camera-image pixels
    uint8_t top = 0;
    uint8_t right = 0;
    uint8_t bottom = 0;
};

constexpr int kMaxBlobsPerFrame = 20;
constexpr int kMotionBlobFileSize = 20;

}  // namespace nw
