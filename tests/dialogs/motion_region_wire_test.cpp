#include <gtest/gtest.h>

#include "dialogs/motion_region_wire.h"

namespace nw {
namespace {

TEST(MotionRegionWire, TheSetFromTheDvrIsKeptAsSentWithinBounds) {
    WireMotionRegionSet wire;
    wire.selected = 1;
    wire.regions.push_back({8, 0, 128, {{0, 0, 10, 10}}});
    wire.regions.push_back({4, 1, 30, {{5, 5, 10, 10}, {INT32_MAX, INT32_MIN, -3, INT32_MAX}}});
    const MotionRegionSet set = RegionSetFromWire(wire);
    // Overlapping regions from the DVR are not merged on arrival.
    ASSERT_EQ(set.regions.size(), 2u);
    EXPECT_EQ(set.selected, 1);
    EXPECT_EQ(set.regions[0].size, 8);
    EXPECT_EQ(set.regions[0].sensitivity, 128);
    EXPECT_FALSE(set.regions[0].locked);
    EXPECT_TRUE(set.regions[1].locked);
    EXPECT_EQ(set.regions[1].rects[1],
              (MotionRect{kMaxRegionCoordinate, -kMaxRegionCoordinate, -3, kMaxRegionCoordinate}));
    // The outlines are there: the later region cuts the first one's bottom and right.
    EXPECT_EQ(set.regions[0].edges.size(), 4u);
    EXPECT_EQ(set.regions[0].edges[2].to, 5);

    // And back the same way, field for field.
    WireMotionRegionSet back = RegionSetToWire(set);
    wire.regions[1].rects[1] = {kMaxRegionCoordinate, -kMaxRegionCoordinate, -3, kMaxRegionCoordinate};
    EXPECT_EQ(back, wire);

    // A selected index naming no region is none; rectangles beyond the cap are dropped.
    wire.selected = 2;
    wire.regions.assign(2, {0, 0, 0, std::vector<WireMotionRect>(600, {1, 1, 1, 1})});
    const MotionRegionSet capped = RegionSetFromWire(wire);
    EXPECT_EQ(capped.selected, -1);
    EXPECT_EQ(RectCount(capped), kMaxRectsInSet);
}

}  // namespace
}  // namespace nw
