// The geometry of motion-detection regions, in the editor's canvas pixels
// (x to the right, y downwards). A region is a union of axis-aligned
// rectangles with its own sensitivity and size; a set holds at most 100
// regions, later ones drawn on top. Every operation that changes geometry
// ends by merging and recomputing the outlines, so that after each one:
//  - no two unlocked regions overlap or touch (they are merged),
//  - each region's outline holds the parts of its rectangles' sides that no
//    other rectangle of the region or of a later region crosses,
//  - the selected index is -1 or names a region.
// A rectangle covers x..x + width and y..y + height, boundary included.
// Plain values: copying a set copies its regions and rectangles.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace nw {

constexpr int kMaxRegionsInSet = 100;
// A set never holds more rectangles than this in all (a region drawn by
// hand holds a handful; the cap keeps the outline work bounded).
constexpr int kMaxRectsInSet = 1000;
// Coordinates and extents are kept within this magnitude, so that sums of
// two never leave 32 bits.
constexpr int32_t kMaxRegionCoordinate = 1 << 20;
// A point is near a corner or an edge within this many pixels.
constexpr int kHitTolerance = 3;

struct MotionRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const MotionRect &, const MotionRect &) = default;
};

// One visible stretch of a rectangle's side.
struct OutlineEdge {
    bool vertical = false;
    int32_t from = 0;  // range along the edge
    int32_t to = 0;
    int32_t position = 0;  // x of a vertical edge, y of a horizontal one
    int32_t rect = 0;      // the region's rectangle whose side it is
    bool startCorner = true;
    bool endCorner = true;
    friend bool operator==(const OutlineEdge &, const OutlineEdge &) = default;
};

struct MotionRegion {
    std::vector<MotionRect> rects;
    uint8_t sensitivity = 0;
    int32_t size = 0;
    std::vector<OutlineEdge> edges;  // computed from the rectangles
    bool locked = false;             // never merged with another region
};

struct MotionRegionSet {
    std::vector<MotionRegion> regions;
    int32_t selected = -1;
};

// A rectangle of a set by its place: region index and rectangle index.
struct RectRef {
    int region = -1;
    int rect = -1;
    explicit operator bool() const { return region >= 0 && rect >= 0; }
    friend bool operator==(const RectRef &, const RectRef &) = default;
};

struct CanvasPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const CanvasPoint &, const CanvasPoint &) = default;
};

struct RegionBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const RegionBox &, const RegionBox &) = default;
};

enum HitKind : int {
    kHitNothing = 0,
    kHitHorizontalEdge = 1,
    kHitVerticalEdge = 2,
    kHitCornerFalling = 3,  // top-left or bottom-right corner
    kHitCornerRising = 4,   // top-right or bottom-left corner
};

MotionRegionSet NewRegionSet();
MotionRegion NewRegion(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t sensitivity,
                       int32_t size);
void AddRect(MotionRegion &region, int32_t x, int32_t y, int32_t width, int32_t height);
int RectCount(const MotionRegionSet &set);

// Appends the region, merges, selects the region that now holds it and
// recomputes the outlines. Returns its index, or -1 when the set is full
// (100 regions or the rectangle cap): then nothing is stored.
int AddRegion(MotionRegionSet &set, MotionRegion region);
// Takes a region out (later ones move down); the selection follows the
// region it named, or becomes -1 when that was the one taken.
std::optional<MotionRegion> RemoveRegionAt(MotionRegionSet &set, int index);
MotionRegionSet CopyRegionSet(const MotionRegionSet &set);
void AppendRects(MotionRegion &target, const MotionRegion &source);

// True when a rectangle of a and one of b intersect or touch.
bool RegionsOverlap(const MotionRegion &a, const MotionRegion &b);
// The first region in set order with a rectangle holding the point (-1: none).
int RegionAt(const MotionRegionSet &set, int32_t x, int32_t y);
// The first rectangle in set order with these values; selects its region.
RectRef FindRect(MotionRegionSet &set, const MotionRect &values);
// Removes the first rectangle with these values (its region stays, perhaps
// empty) and recomputes the outlines. False when there was none.
bool DeleteRect(MotionRegionSet &set, const MotionRect &values);

void MergeRegions(MotionRegionSet &set);
void ComputeRegionOutline(MotionRegionSet &set, int index);
void ComputeAllOutlines(MotionRegionSet &set);

// Classifies a point: corner, edge or nothing (HitKind). With point out
// given, the hit moves the selection (to -1 first, then to the region hit
// or the last region holding the point) and the point out becomes the hit
// point; without it the test only looks. The rectangle out, when given,
// becomes the rectangle hit (or the first holding the point).
int HitTestRegions(int32_t x, int32_t y, MotionRegionSet &set, CanvasPoint *pointOut, RectRef *rectOut);

// Moves one rectangle; returns where it is after the merge (selecting its region).
RectRef MoveRect(MotionRegionSet &set, RectRef rect, int32_t dx, int32_t dy);
// Moves a whole region, then merges.
void MoveRegion(MotionRegionSet &set, int index, int32_t dx, int32_t dy);
// Drags a side or corner of a rectangle: start is the rectangle when the
// drag began and anchor the point the hit test gave; a rectangle turned
// inside out flips and the drag goes on from the other side (start and
// anchor are updated). Returns where the rectangle is after the merge.
RectRef ResizeRect(MotionRegionSet &set, RectRef rect, MotionRect &start, CanvasPoint &anchor, int32_t x,
                   int32_t y);
// Starts from (10000, 10000, 0, 0) and widens to every rectangle.
RegionBox RegionBoundingBox(const MotionRegion &region);

// Keeps a value within the coordinate bound.
int32_t ClampRegionCoordinate(int64_t v);

}  // namespace nw
