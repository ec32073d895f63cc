// Motion data on the session socket: the blobs a frame carries and the
// motion-detection region set the region editor exchanges with the DVR.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "connection/motion_blob.h"
#include "connection/socket_helpers.h"

namespace nw {

// int32 count, then per blob int32 pixel count, int32 sum of x, int32 sum
// of y, u8 left, top, right, bottom. At most 20 are kept (blobCount = the
// number kept; the reserved field is left as it is); further blobs are read
// and dropped; a negative count is an empty list. False when a field did not
// arrive whole.
bool ReceiveMotionBlobs(SocketHandle s, std::array<MotionBlob, kMaxBlobsPerFrame> &blobs, int &blobCount);

struct WireMotionRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const WireMotionRect &, const WireMotionRect &) = default;
};

struct WireMotionRegion {
    int32_t size = 0;
    uint8_t locked = 0;
    uint8_t sensitivity = 0;
    std::vector<WireMotionRect> rects;
    friend bool operator==(const WireMotionRegion &, const WireMotionRegion &) = default;
};

// The region set as it travels: int32 region count, int32 selected index
// (-1 = none), then per region int32 rectangle count m, int32 size, u8
// locked, u8 sensitivity, m rectangles of four int32 (x, y, width, height).
struct WireMotionRegionSet {
    int32_t selected = -1;
    std::vector<WireMotionRegion> regions;
    friend bool operator==(const WireMotionRegionSet &, const WireMotionRegionSet &) = default;
};

constexpr int kMaxMotionRegions = 100;
// The rectangles a read set keeps in all; further ones are read and dropped.
constexpr int kMaxMotionRectsRead = 1000;

// Reads a set. Regions beyond the 100 a set holds, and rectangles beyond the
// 1000 it keeps, are read and dropped (a selected index that named a dropped
// region becomes -1). A negative count or a field
// that does not arrive whole fails the read and leaves out untouched.
bool ReadRegionSet(SocketHandle s, WireMotionRegionSet &out);
std::vector<uint8_t> EncodeRegionSet(const WireMotionRegionSet &set);
bool WriteRegionSet(SocketHandle s, const WireMotionRegionSet &set);

}  // namespace nw
