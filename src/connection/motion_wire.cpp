/*
 * Carries motion blobs and motion-region sets over the session socket. Both readers go through
 * everything the sender announced, even what exceeds the limits, so that the next message starts
 * at the right byte. Region sets are read into a local object and handed over at the end; blobs go
 * straight into the caller's array.
 */
#include "connection/motion_wire.h"

#include "connection/wire_fields.h"
#include "platform/byte_io.h"

namespace nw {

bool ReceiveMotionBlobs(SocketHandle s, std::array<MotionBlob, kMaxBlobsPerFrame> &blobs, int &blobCount) {
    FieldReader r(s);
    int32_t n = r.i32();
    if (!r.ok()) return false;
    int kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        MotionBlob b;
        if (!ReadMotionBlobBody(r, b)) {
            blobCount = kept;
            return false;
        }
        if (kept < kMaxBlobsPerFrame) {
            // b is a fresh object, so the caller's reserved value is copied in before the whole
            // blob is overwritten.
            b.reserved = blobs[kept].reserved;
            blobs[kept++] = b;
        }
    }
    blobCount = kept;
    return true;
}

bool ReadRegionSet(SocketHandle s, WireMotionRegionSet &out) {
    FieldReader r(s);
    WireMotionRegionSet set;
    int32_t n = r.i32();
    set.selected = r.i32();
    if (!r.ok() || n < 0) return false;
    int kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        WireMotionRegion region;
        int32_t m = r.i32();
        region.size = r.i32();
        region.locked = r.u8();
        region.sensitivity = r.u8();
        if (!r.ok() || m < 0) return false;
        for (int32_t k = 0; k < m; ++k) {
            WireMotionRect rect;
            rect.x = r.i32();
            rect.y = r.i32();
            rect.width = r.i32();
            rect.height = r.i32();
            if (!r.ok()) return false;
            // The rectangle limit counts over the whole set, not per region. Once it is reached,
            // later regions are still kept, but without further rectangles.
            if (i < kMaxMotionRegions && kept < kMaxMotionRectsRead) {
                region.rects.push_back(rect);
                ++kept;
            }
        }
        if (i < kMaxMotionRegions) set.regions.push_back(std::move(region));
    }
    // Tested against the regions kept, not the count announced: with 150 announced and 120
    // selected, 100 remain and the selection becomes -1.
    if (set.selected < -1 || set.selected >= static_cast<int32_t>(set.regions.size())) set.selected = -1;
    out = std::move(set);
    return true;
}

// Field order must match ReadRegionSet. No limits are applied here; counts come from the vectors.
std::vector<uint8_t> EncodeRegionSet(const WireMotionRegionSet &set) {
    ByteWriter w;
    w.i32(static_cast<int32_t>(set.regions.size()));
    w.i32(set.selected);
    for (const WireMotionRegion &region : set.regions) {
        w.i32(static_cast<int32_t>(region.rects.size()));
        w.i32(region.size);
        w.u8(region.locked);
        w.u8(region.sensitivity);
        for (const WireMotionRect &rect : region.rects) {
            w.i32(rect.x);
            w.i32(rect.y);
            w.i32(rect.width);
            w.i32(rect.height);
        }
    }
    return w.take();
}

bool WriteRegionSet(SocketHandle s, const WireMotionRegionSet &set) {
    return SendBytes(s, EncodeRegionSet(set));
}

}  // namespace nw
