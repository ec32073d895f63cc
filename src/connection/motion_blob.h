// One detected moving region of a frame (20 bytes in movie files).
#pragma once

#include <cstdint>

#include "platform/byte_io.h"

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

// The 20-byte file form: reserved, pixel count, sum of x, sum of y, then the
// four box edges.
inline void WriteMotionBlob(ByteWriter &w, const MotionBlob &b) {
    w.i32(b.reserved);
    w.i32(b.pixelCount);
    w.i32(b.sumX);
    w.i32(b.sumY);
    w.u8(b.left);
    w.u8(b.top);
    w.u8(b.right);
    w.u8(b.bottom);
}

// The 16-byte session-wire form: the file form without the reserved field,
// which is left as it is. False when the bytes ran out. Reader is a
// ByteReader or any reader with the same i32/u8/ok operations.
template <class Reader>
bool ReadMotionBlobBody(Reader &r, MotionBlob &b) {
    b.pixelCount = r.i32();
    b.sumX = r.i32();
    b.sumY = r.i32();
    b.left = r.u8();
    b.top = r.u8();
    b.right = r.u8();
    b.bottom = r.u8();
    return r.ok();
}

// Reads one blob; false when fewer than 20 bytes remain.
inline bool ReadMotionBlob(ByteReader &r, MotionBlob &b) {
    if (r.remaining() < static_cast<size_t>(kMotionBlobFileSize)) return false;
    b.reserved = r.i32();
    return ReadMotionBlobBody(r, b);
}

}  // namespace nw
