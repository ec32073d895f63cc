/*
 * Copies motion region sets between the editor's form and the wire form, field by field and in the
 * same order. Reading caps the input and computes the outlines last, once the rectangles are in
 * place; writing applies no caps.
 */
#include "dialogs/motion_region_wire.h"

namespace nw {

MotionRegionSet RegionSetFromWire(const WireMotionRegionSet &wire) {
    MotionRegionSet set;
    int rects = 0;
    for (const WireMotionRegion &w : wire.regions) {
        if (static_cast<int>(set.regions.size()) >= kMaxRegionsInSet) break;
        MotionRegion region;
        region.size = w.size;
        region.locked = w.locked != 0;
        region.sensitivity = w.sensitivity;
        for (const WireMotionRect &r : w.rects) {
            // The count runs over the whole set, so once it is used up later regions are still
            // added, but without rectangles.
            if (rects >= kMaxRectsInSet) break;
            AddRect(region, r.x, r.y, r.width, r.height);
            ++rects;
        }
        set.regions.push_back(std::move(region));
    }
    const int32_t count = static_cast<int32_t>(set.regions.size());
    // Checked against the regions kept, not those received: with three kept, 2 stays and 3 becomes
    // -1.
    set.selected = wire.selected >= 0 && wire.selected < count ? wire.selected : -1;
    ComputeAllOutlines(set);
    return set;
}

WireMotionRegionSet RegionSetToWire(const MotionRegionSet &set) {
    WireMotionRegionSet wire;
    wire.selected = set.selected;
    for (const MotionRegion &region : set.regions) {
        WireMotionRegion w;
        w.size = region.size;
        w.locked = region.locked ? 1 : 0;
        w.sensitivity = region.sensitivity;
        for (const MotionRect &r : region.rects) w.rects.push_back({r.x, r.y, r.width, r.height});
        wire.regions.push_back(std::move(w));
    }
    return wire;
}

}  // namespace nw
