/*
 * Checks the geometry under motion regions: merging of touching rectangles, outline edges, hit
 * tests, resizing, moving and removal. Small cases state exact results by hand, and the property
 * tests compare many seeded random sets with independent models, a union-find for the merging and
 * a cell raster for the outlines. ExpectInvariants ties the random edits together by checking a
 * whole set after a change, including that its stored edges equal freshly computed ones. Code that
 * builds a set by writing to its regions directly goes round the merging, so such a set needs its
 * outlines computed before its edges mean anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "dialogs/motion_region_geometry.h"

namespace nw {
namespace {

using Rects = std::vector<MotionRect>;

// Boundary-inclusive touch, written out apart from the code under test.
bool Touch(const MotionRect &a, const MotionRect &b) {
    // With <= a shared side or a single shared corner counts as touching: {0,0,10,10} and
    // {10,10,5,5} touch, while a second rectangle starting at x = 11 does not.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// The result is meant to be pushed straight into set.regions, which neither merges it nor selects
// it.
MotionRegion Locked(MotionRect r) {
    MotionRegion region = NewRegion(r.x, r.y, r.width, r.height, 100, 4);
    region.locked = true;
    return region;
}

// Returns what AddRegion returns: the index of the region that now holds the rectangle, which may
// be an older region it merged into, or -1 when the set is full.
int AddRect(MotionRegionSet &set, MotionRect r, uint8_t sensitivity = 128, int32_t size = 8) {
    return AddRegion(set, NewRegion(r.x, r.y, r.width, r.height, sensitivity, size));
}

// The line's own coordinate comes first here but fourth in OutlineEdge, after from and to. H(10,
// 0, 5, 0) is thus the stretch from x = 0 to 5 on the line y = 10, belonging to rectangle 0.
OutlineEdge H(int32_t y, int32_t from, int32_t to, int32_t rect, bool startCorner = true,
              bool endCorner = true) {
    return {false, from, to, y, rect, startCorner, endCorner};
}
OutlineEdge V(int32_t x, int32_t from, int32_t to, int32_t rect, bool startCorner = true,
              bool endCorner = true) {
    return {true, from, to, x, rect, startCorner, endCorner};
}

// The order is top, left, bottom, right. Edge lists are compared as vectors, so the tests fix this
// order too, not just the set of edges.
std::vector<OutlineEdge> SquareEdges(MotionRect r, int32_t index) {
    return {H(r.y, r.x, r.x + r.width, index), V(r.x, r.y, r.y + r.height, index),
            H(r.y + r.height, r.x, r.x + r.width, index), V(r.x + r.width, r.y, r.y + r.height, index)};
}

// The ASSERT macros leave only this helper when they fail, not the calling test. A caller that
// must stop has to ask HasFatalFailure itself.
void ExpectInvariants(const MotionRegionSet &set) {
    const int n = static_cast<int>(set.regions.size());
    ASSERT_LE(n, kMaxRegionsInSet);
    ASSERT_TRUE(set.selected == -1 || (set.selected >= 0 && set.selected < n)) << set.selected;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // Locked regions take no part in merging, so a pair with one locked member may touch
            // or overlap.
            if (set.regions[i].locked || set.regions[j].locked) continue;
            for (const MotionRect &a : set.regions[i].rects)
                for (const MotionRect &b : set.regions[j].rects) ASSERT_FALSE(Touch(a, b)) << i << " " << j;
        }
        for (const OutlineEdge &e : set.regions[i].edges) ASSERT_LT(e.from, e.to);
    }
    // The outlines are computed again on a copy, so a stale edge list in the original shows up as
    // a difference instead of being overwritten.
    MotionRegionSet fresh = set;
    ComputeAllOutlines(fresh);
    for (int i = 0; i < n; ++i) ASSERT_EQ(fresh.regions[i].edges, set.regions[i].edges) << i;
}

TEST(MotionRegionGeometry, SmallCases) {
    {  // Two regions touching along a side become one.
        MotionRegionSet set = NewRegionSet();
        EXPECT_EQ(AddRect(set, {0, 0, 10, 10}), 0);
        // The second rectangle starts at x = 10, exactly where the first ends. It joins region 0,
        // so the returned index stays 0 and its rectangle is appended after the existing one.
        EXPECT_EQ(AddRect(set, {10, 0, 10, 10}), 0);
        ASSERT_EQ(set.regions.size(), 1u);
        EXPECT_EQ(set.regions[0].rects, (Rects{{0, 0, 10, 10}, {10, 0, 10, 10}}));
        EXPECT_EQ(set.selected, 0);
        // One pixel apart they stay two.
        EXPECT_EQ(AddRect(set, {0, 11, 5, 5}), 1);
        EXPECT_EQ(set.selected, 1);
    }
    {  // A locked region keeps apart; the later region cuts its outline.
        MotionRegionSet set = NewRegionSet();
        set.regions.push_back(Locked({0, 0, 10, 10}));
        EXPECT_EQ(AddRect(set, {5, 5, 10, 10}), 1);
        ASSERT_EQ(set.regions.size(), 2u);
        // The later region spans 5 to 15 both ways. It hides the bottom side (y = 10) from x = 5
        // on and the right side (x = 10) from y = 5 on, so both stop at 5, and an end made by a
        // cut carries no corner mark.
        EXPECT_EQ(set.regions[0].edges,
                  (std::vector<OutlineEdge>{H(0, 0, 10, 0), V(0, 0, 10, 0), H(10, 0, 5, 0, true, false),
                                            V(10, 0, 5, 0, true, false)}));
        // Only later regions cut, so this one keeps its full square although it overlaps region 0.
        // The edge's index counts rectangles within the region, hence 0 and not 1.
        EXPECT_EQ(set.regions[1].edges, SquareEdges({5, 5, 10, 10}, 0));
    }
    {  // Two overlapping rectangles of one region: one outline, cut points are no corners.
        MotionRegionSet set = NewRegionSet();
        MotionRegion r = NewRegion(0, 0, 10, 10, 1, 1);
        AddRect(r, 5, 5, 10, 10);
        AddRegion(set, r);
        // Here the cutting goes both ways, unlike between regions. Rectangle 1's top side at y = 5
        // would run from x = 5 to 15, but 5 to 10 lies inside rectangle 0, leaving 10 to 15 with a
        // corner mark at its right end alone.
        EXPECT_EQ(set.regions[0].edges,
                  (std::vector<OutlineEdge>{H(0, 0, 10, 0), V(0, 0, 10, 0), H(10, 0, 5, 0, true, false),
                                            V(10, 0, 5, 0, true, false), H(5, 10, 15, 1, false, true),
                                            V(5, 10, 15, 1, false, true), H(15, 5, 15, 1), V(15, 5, 15, 1)}));
    }
    {  // An inner rectangle adds no edge, also when it touches the outer one's side.
        MotionRegionSet set = NewRegionSet();
        MotionRegion r = NewRegion(0, 0, 20, 20, 1, 1);
        AddRect(r, 5, 5, 5, 5);
        AddRegion(set, r);
        EXPECT_EQ(set.regions[0].edges, SquareEdges({0, 0, 20, 20}, 0));
        MotionRegion t = NewRegion(0, 0, 20, 20, 1, 1);
        AddRect(t, 10, 5, 10, 5);  // its right side lies on the outer right side
        MotionRegionSet other = NewRegionSet();
        AddRegion(other, t);
        // The loop accepts the shared stretch being listed for rectangle 1 or left out; what it
        // rules out is an empty edge or a piece of the inner rectangle's other three sides.
        for (const OutlineEdge &e : other.regions[0].edges) {
            EXPECT_LT(e.from, e.to);
            if (e.rect == 1) {
                EXPECT_TRUE(e.vertical && e.position == 20);  // only the shared stretch remains
            }
        }
    }
    {  // A region's bounding box starts from (10000, 10000, 0, 0).
        MotionRegion r;
        EXPECT_EQ(RegionBoundingBox(r), (RegionBox{10000, 10000, 0, 0}));
        r = NewRegion(5, 6, 10, 10, 0, 0);
        AddRect(r, 20, 1, 3, 3);
        // The box holds left, top, right and bottom, not a size. The right end is max(5 + 10, 20 +
        // 3) = 23 and the bottom is max(6 + 10, 1 + 3) = 16.
        EXPECT_EQ(RegionBoundingBox(r), (RegionBox{5, 1, 23, 16}));
    }
}

// The point handed back is snapped to what was hit. A corner replaces both coordinates, while a
// side replaces just the one across it: (105, 102) becomes (105, 100). On a miss the point comes
// back unchanged.
TEST(MotionRegionGeometry, HitTestTolerancesAndResults) {
    MotionRegionSet set = NewRegionSet();
    AddRect(set, {10, 10, 20, 20});
    AddRect(set, {100, 100, 10, 10});
    struct Case {
        int32_t x, y;
        int kind;
        CanvasPoint point;
        int region;
    };
    const Case cases[] = {
        {13, 10, kHitCornerFalling, {10, 10}, 0},   // 3 pixels from the top-left corner
        {14, 10, kHitHorizontalEdge, {14, 10}, 0},  // 4 pixels: the top edge, not the corner
        {7, 7, kHitCornerFalling, {10, 10}, 0},
        {6, 10, kHitNothing, {6, 10}, -1},
        {33, 13, kHitCornerRising, {30, 10}, 0},  // top-right
        {10, 30, kHitCornerRising, {10, 30}, 0},  // bottom-left
        {31, 31, kHitCornerFalling, {30, 30}, 0},
        {32, 20, kHitVerticalEdge, {30, 20}, 0},
        {34, 20, kHitNothing, {34, 20}, -1},
        {20, 20, kHitNothing, {20, 20}, 0},  // inside: selects without a hit
        {105, 102, kHitHorizontalEdge, {105, 100}, 1},
    };
    for (const Case &c : cases) {
        CanvasPoint p;
        RectRef ref;
        // Passing both outputs makes this a selecting call. It sets set.selected to the region hit
        // or entered, and to -1 for a point outside every region, so each row overwrites the
        // selection left by the row before.
        EXPECT_EQ(HitTestRegions(c.x, c.y, set, &p, &ref), c.kind) << c.x << "," << c.y;
        EXPECT_EQ(p, c.point) << c.x << "," << c.y;
        EXPECT_EQ(set.selected, c.region) << c.x << "," << c.y;
        if (c.region >= 0) {
            EXPECT_EQ(ref, (RectRef{c.region, 0}));
        }
    }
    // Without outputs the test only looks: the selection stays.
    set.selected = 1;
    EXPECT_EQ(HitTestRegions(13, 10, set, nullptr, nullptr), kHitCornerFalling);
    EXPECT_EQ(set.selected, 1);
    // RegionAt has no tolerance but includes the border: (30, 30) is the far corner of
    // {10,10,20,20} and belongs to it, (31, 30) does not.
    EXPECT_EQ(RegionAt(set, 20, 20), 0);
    EXPECT_EQ(RegionAt(set, 30, 30), 0);
    EXPECT_EQ(RegionAt(set, 31, 30), -1);
}

TEST(MotionRegionGeometry, DraggingTheRightSidePastTheLeftFlipsAndGoesOn) {
    MotionRegionSet set = NewRegionSet();
    AddRect(set, {10, 10, 20, 20});
    CanvasPoint anchor;
    RectRef ref;
    ASSERT_EQ(HitTestRegions(30, 20, set, &anchor, &ref), kHitVerticalEdge);
    // The start rectangle is a copy, and it goes into every step together with the same anchor.
    // Each expected rectangle therefore depends on the pointer alone. With the left side at 10, x
    // = 25 gives a width of 15, x = 5 gives the span 5 to 10, and x = 12 turns back to a width of
    // 2.
    MotionRect start = set.regions[0].rects[0];
    const std::pair<int32_t, MotionRect> steps[] = {
        {25, {10, 10, 15, 20}}, {5, {5, 10, 5, 20}},   {0, {0, 10, 10, 20}},
        {8, {8, 10, 2, 20}},    {12, {10, 10, 2, 20}}, {40, {10, 10, 30, 20}},
    };
    for (const auto &[x, want] : steps) {
        ref = ResizeRect(set, ref, start, anchor, x, 99);  // y plays no part on a side
        ASSERT_TRUE(ref) << x;
        EXPECT_EQ(set.regions[ref.region].rects[ref.rect], want) << x;
    }
    // A corner changes both; crossing the top flips the height.
    ASSERT_EQ(HitTestRegions(40, 30, set, &anchor, &ref), kHitCornerFalling);
    // A new drag needs a new start, because the last step left the rectangle at {10,10,30,20}. Its
    // lower right corner (40, 30) dragged to (45, 0) puts the right side at 45 and the bottom
    // above the top at 10, so the height spans 0 to 10.
    start = set.regions[0].rects[0];
    ref = ResizeRect(set, ref, start, anchor, 45, 0);
    EXPECT_EQ(set.regions[0].rects[0], (MotionRect{10, 0, 35, 10}));
    ref = ResizeRect(set, ref, start, anchor, 45, 5);
    EXPECT_EQ(set.regions[0].rects[0], (MotionRect{10, 5, 35, 5}));
}

TEST(MotionRegionGeometry, MovesMergeAndKeepTheSelectionOnItsRegion) {
    MotionRegionSet set = NewRegionSet();
    AddRect(set, {0, 0, 10, 10});
    AddRect(set, {50, 0, 10, 10});
    // The rectangle goes from x = 50 to 10 and meets region 0's right side. Its own region
    // disappears, so the old reference {1, 0} is no longer valid and callers must go on with the
    // returned one.
    RectRef moved = MoveRect(set, {1, 0}, -40, 0);  // now touches region 0
    ASSERT_EQ(set.regions.size(), 1u);
    EXPECT_EQ(moved, (RectRef{0, 1}));
    EXPECT_EQ(set.selected, 0);
    MoveRegion(set, 0, 5, 7);
    EXPECT_EQ(set.regions[0].rects, (Rects{{5, 7, 10, 10}, {15, 7, 10, 10}}));

    // Regions from the DVR may overlap; the first merge below the selected
    // region must move the selection down with it.
    MotionRegionSet wire;
    for (MotionRect r : {MotionRect{0, 0, 5, 5}, MotionRect{3, 3, 5, 5}, MotionRect{50, 50, 5, 5}})
        wire.regions.push_back(NewRegion(r.x, r.y, r.width, r.height, 1, 1));
    // Regions 0 and 1 overlap between 3 and 5 and become one, so the region at 50 slides from
    // index 2 to 1. A selection left at 2 would name no region.
    wire.selected = 2;
    MergeRegions(wire);
    ASSERT_EQ(wire.regions.size(), 2u);
    EXPECT_EQ(wire.selected, 1);
    EXPECT_EQ(wire.regions[1].rects, (Rects{{50, 50, 5, 5}}));
}

TEST(MotionRegionGeometry, EmptyRegionsFullSetsAndRemovals) {
    MotionRegionSet set = NewRegionSet();
    AddRect(set, {0, 0, 10, 10});
    AddRect(set, {50, 50, 10, 10});
    // The rectangle is looked up by its value, so a second call finds nothing and returns false.
    // The region itself stays in the set without rectangles, and later code has to cope with that.
    EXPECT_TRUE(DeleteRect(set, {0, 0, 10, 10}));
    EXPECT_FALSE(DeleteRect(set, {0, 0, 10, 10}));
    EXPECT_TRUE(set.regions[0].rects.empty());
    // Moving the emptied region to the top: it is added again and selected.
    std::optional<MotionRegion> r = RemoveRegionAt(set, 0);
    ASSERT_TRUE(r);
    // An empty region touches nothing and so cannot merge. It lands behind the remaining region,
    // at index 1.
    EXPECT_EQ(AddRegion(set, *r), 1);
    EXPECT_EQ(set.selected, 1);
    set.selected = 1;
    // Removing an entry below the selected one lowers the selection by one. Removing the selected
    // last entry clears it to -1, and removing from an empty set returns no value.
    RemoveRegionAt(set, 0);
    EXPECT_EQ(set.selected, 0);
    RemoveRegionAt(set, 0);
    EXPECT_EQ(set.selected, -1);
    EXPECT_FALSE(RemoveRegionAt(set, 0));

    // Rectangles 5 wide placed 20 apart cannot touch, so every one becomes its own region and the
    // set is filled to its cap. The next separate rectangle is then refused with -1.
    for (int i = 0; i < kMaxRegionsInSet; ++i) ASSERT_EQ(AddRect(set, {i * 20, 0, 5, 5}), i);
    EXPECT_EQ(AddRect(set, {0, 500, 5, 5}), -1);
    EXPECT_EQ(set.regions.size(), 100u);
    // Coordinates are held within bounds, so the sums never overflow.
    MotionRegion huge = NewRegion(INT32_MAX, INT32_MIN, INT32_MAX, -7, 0, 0);
    // The limit works on both signs and on sizes too. The height of -7 lies within bounds and
    // stays negative, so code reading a region must not assume positive sizes.
    EXPECT_EQ(huge.rects[0],
              (MotionRect{kMaxRegionCoordinate, -kMaxRegionCoordinate, kMaxRegionCoordinate, -7}));
}

// ---------------------------------------------------------------------------
// Properties over random rectangles.

MotionRect RandomRect(std::mt19937 &rng, int span = 60) {
    // Sizes start at 1, so no random rectangle is empty. Positions may repeat, which makes shared
    // sides and corners likely.
    std::uniform_int_distribution<int> pos(0, span), ext(1, 15);
    return {pos(rng), pos(rng), ext(rng), ext(rng)};
}

// The connected groups of rectangles (touch counts), by union-find.
std::set<std::multiset<std::tuple<int, int, int, int>>> Components(const Rects &rects) {
    std::vector<size_t> parent(rects.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Each step points i at its grandparent and moves there, which shortens the chain for later
    // lookups. A root is an index that is its own parent.
    auto find = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (Touch(rects[i], rects[j])) parent[find(i)] = find(j);
    std::map<size_t, std::multiset<std::tuple<int, int, int, int>>> groups;
    for (size_t i = 0; i < rects.size(); ++i)
        groups[find(i)].insert({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    std::set<std::multiset<std::tuple<int, int, int, int>>> out;
    for (auto &[k, g] : groups) out.insert(g);
    return out;
}

// Gives the set's regions in the same shape as Components, so the two can be compared directly.
std::set<std::multiset<std::tuple<int, int, int, int>>> Partition(const MotionRegionSet &set, bool locked) {
    std::set<std::multiset<std::tuple<int, int, int, int>>> out;
    for (const MotionRegion &region : set.regions) {
        if (region.locked != locked) continue;
        std::multiset<std::tuple<int, int, int, int>> g;
        for (const MotionRect &r : region.rects) g.insert({r.x, r.y, r.width, r.height});
        out.insert(g);
    }
    return out;
}

TEST(MotionRegionGeometryProperties, MergingDoesNotDependOnTheOrderAndSkipsLockedRegions) {
    std::mt19937 rng(2026);
    for (int round = 0; round < 40; ++round) {
        Rects rects(12);
        for (MotionRect &r : rects) r = RandomRect(rng);
        Rects locked(3);
        for (MotionRect &r : locked) r = RandomRect(rng);
        // Worked out once, before the shuffles: every order of adding must end in this same
        // grouping.
        const auto expected = Components(rects);
        for (int order = 0; order < 6; ++order) {
            std::shuffle(rects.begin(), rects.end(), rng);
            MotionRegionSet set = NewRegionSet();
            // The locked regions enter without computed edges. ExpectInvariants after the first
            // AddRect therefore also demands that adding one region brings the outlines of the
            // others up to date.
            for (const MotionRect &r : locked) set.regions.push_back(Locked(r));
            for (const MotionRect &r : rects) {
                ASSERT_GE(AddRect(set, r), 0);
                ExpectInvariants(set);
            }
            EXPECT_EQ(Partition(set, false), expected) << round;
            Rects stillLocked;
            for (const MotionRegion &region : set.regions)
                if (region.locked)
                    stillLocked.insert(stillLocked.end(), region.rects.begin(), region.rects.end());
            // A plain vector comparison: the locked rectangles must be unchanged and still in
            // their original order, even where unlocked ones overlap them.
            EXPECT_EQ(stillLocked, locked);
        }
    }
}

// Distinct coordinates for n rectangles in 0..span: no two sides share a line.
Rects GeneralPosition(std::mt19937 &rng, int n, int span) {
    // Each rectangle uses up two x and two y values, so 2 * n must not exceed span. As the values
    // are distinct, widths and heights are at least 1.
    std::vector<int> xs(span), ys(span);
    std::iota(xs.begin(), xs.end(), 0);
    std::iota(ys.begin(), ys.end(), 0);
    std::shuffle(xs.begin(), xs.end(), rng);
    std::shuffle(ys.begin(), ys.end(), rng);
    Rects out;
    for (int i = 0; i < n; ++i) {
        const auto [x0, x1] = std::minmax(xs[2 * i], xs[2 * i + 1]);
        const auto [y0, y1] = std::minmax(ys[2 * i], ys[2 * i + 1]);
        out.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return out;
}

// Unit stretches of the edges: (vertical, position, along).
using Units = std::multiset<std::tuple<bool, int, int>>;

// Cutting edges into unit pieces makes the comparison blind to where an outline is split, while
// the multiset still exposes a stretch listed twice. An edge from 2 to 5 gives the pieces 2, 3 and
// 4.
Units EdgeUnits(const MotionRegion &region) {
    Units u;
    for (const OutlineEdge &e : region.edges)
        for (int a = e.from; a < e.to; ++a) u.insert({e.vertical, e.position, a});
    return u;
}

// The raster oracle: unit stretches between a covered and an uncovered cell
// of the region, less those running through the inside of a later rectangle.
Units BoundaryUnits(const Rects &own, const Rects &later, int span) {
    // Cell (cx, cy) is the unit square from cx to cx + 1 and cy to cy + 1. It counts as covered
    // when one rectangle contains all of it.
    auto covered = [&](int cx, int cy) {
        for (const MotionRect &r : own)
            if (r.x <= cx && cx + 1 <= r.x + r.width && r.y <= cy && cy + 1 <= r.y + r.height) return true;
        return false;
    };
    auto hidden = [&](bool vertical, int p, int a) {
        for (const MotionRect &c : later) {
            // The comparisons across the line are strict, so a stretch lying on a later
            // rectangle's side stays visible and just those through its interior are hidden.
            if (!vertical && c.y < p && p < c.y + c.height && c.x <= a && a + 1 <= c.x + c.width) return true;
            if (vertical && c.x < p && p < c.x + c.width && c.y <= a && a + 1 <= c.y + c.height) return true;
        }
        return false;
    };
    Units u;
    // Lines run to span inclusive, since the far side of the last cell is a line too, while cells
    // stop at span - 1. The line p separates cell p - 1 from cell p.
    for (int p = 0; p <= span; ++p) {
        for (int a = 0; a < span; ++a) {
            if (covered(a, p - 1) != covered(a, p) && !hidden(false, p, a)) u.insert({false, p, a});
            if (covered(p - 1, a) != covered(p, a) && !hidden(true, p, a)) u.insert({true, p, a});
        }
    }
    return u;
}

TEST(MotionRegionGeometryProperties, OutlinesFollowTheUnionLessLaterRegions) {
    std::mt19937 rng(7);
    constexpr int kSpan = 40;
    for (int round = 0; round < 60; ++round) {
        // Both regions come from one draw, so no sides coincide between them either. On a shared
        // line the edge list could hold a stretch twice where the raster counts it once.
        const Rects all = GeneralPosition(rng, 8, kSpan);
        const Rects own(all.begin(), all.begin() + 5);
        const Rects later(all.begin() + 5, all.end());
        MotionRegionSet set = NewRegionSet();
        MotionRegion first;
        for (const MotionRect &r : own) AddRect(first, r.x, r.y, r.width, r.height);
        first.locked = true;
        MotionRegion second;
        for (const MotionRect &r : later) AddRect(second, r.x, r.y, r.width, r.height);
        second.locked = true;
        set.regions = {first, second};
        ComputeAllOutlines(set);
        EXPECT_EQ(EdgeUnits(set.regions[0]), BoundaryUnits(own, later, kSpan)) << round;
        // Nothing follows the second region, so its outline is whole even where it overlaps the
        // first.
        EXPECT_EQ(EdgeUnits(set.regions[1]), BoundaryUnits(later, {}, kSpan)) << round;
        // A corner mark is a corner of its own rectangle that nothing hides.
        for (const OutlineEdge &e : set.regions[0].edges) {
            const MotionRect &r = own[e.rect];
            for (auto [end, corner] : {std::pair{e.from, e.startCorner}, std::pair{e.to, e.endCorner}}) {
                if (!corner) continue;
                // An edge end becomes a canvas point: along a vertical edge the position is x and
                // the end is y, and the other way round for a horizontal one.
                const int px = e.vertical ? e.position : end;
                const int py = e.vertical ? end : e.position;
                EXPECT_TRUE((px == r.x || px == r.x + r.width) && (py == r.y || py == r.y + r.height));
                for (const MotionRect &c : all)
                    EXPECT_FALSE(c.x < px && px < c.x + c.width && c.y < py && py < c.y + c.height);
            }
        }
    }
}

TEST(MotionRegionGeometryProperties, RandomEditsKeepTheInvariants) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> op(0, 8), delta(-12, 12), pos(0, 80);
    for (int round = 0; round < 30; ++round) {
        MotionRegionSet set = NewRegionSet();
        for (int step = 0; step < 60; ++step) {
            const int n = static_cast<int>(set.regions.size());
            // Yields an empty reference, which tests false, when there are no regions or the
            // chosen one has lost its rectangles. It relies on n from the start of the step, so it
            // must be called before the set changes.
            auto anyRect = [&]() -> RectRef {
                if (n == 0) return {};
                const int i = std::uniform_int_distribution<int>(0, n - 1)(rng);
                const int m = static_cast<int>(set.regions[i].rects.size());
                if (m == 0) return {};
                return {i, std::uniform_int_distribution<int>(0, m - 1)(rng)};
            };
            switch (op(rng)) {
            case 0:
            case 1: AddRect(set, RandomRect(rng, 80)); break;
            case 2:
                if (RectRef r = anyRect()) MoveRect(set, r, delta(rng), delta(rng));
                break;
            case 3:
                if (n > 0)
                    MoveRegion(set, std::uniform_int_distribution<int>(0, n - 1)(rng), delta(rng),
                               delta(rng));
                break;
            case 4: {
                CanvasPoint anchor;
                RectRef ref;
                const MotionRect target = RandomRect(rng, 80);
                if (HitTestRegions(target.x, target.y, set, &anchor, &ref) != kHitNothing && ref) {
                    // Copied before the first resize alters the rectangle. The reference is
                    // replaced by each result, because a resize can merge regions and shift
                    // indices, and the loop ends if it comes back empty.
                    MotionRect start = set.regions[ref.region].rects[ref.rect];
                    for (int k = 0; k < 4 && ref; ++k)
                        ref =
                            ResizeRect(set, ref, start, anchor, anchor.x + delta(rng), anchor.y + delta(rng));
                }
                break;
            }
            case 5:
                if (RectRef r = anyRect()) DeleteRect(set, set.regions[r.region].rects[r.rect]);
                break;
            case 6:
                // Earlier regions may have been cut by the one taken out, so their edges have to
                // be computed again before ExpectInvariants compares them.
                if (n > 0) RemoveRegionAt(set, std::uniform_int_distribution<int>(0, n - 1)(rng));
                ComputeAllOutlines(set);  // as the editor does after taking a region out
                break;
            case 7:
                // No step unlocks a region. Unlocking one that overlaps another unlocked region
                // would break the no-touch rule until a merge.
                if (n > 0) set.regions[std::uniform_int_distribution<int>(0, n - 1)(rng)].locked = true;
                break;
            case 8: HitTestRegions(pos(rng), pos(rng), set, nullptr, nullptr); break;
            }
            ExpectInvariants(set);
            // Ends the test at the first broken state, so later edits do not bury the step that
            // caused it.
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace nw
