/*
 * Keeps sets of rectangle regions merged, outlined and selectable while they are edited. The
 * operations that add, move or resize change the rectangles first, then merge regions that touch,
 * then rebuild the outlines, since merging renumbers regions and leaves their edges out of date.
 * Because indices and references do not survive a merge, a rectangle is found again afterwards by
 * its values. Hit testing reads the finished outlines and yields the snapped point from which a
 * resize works out the sides being dragged.
 */
#include "dialogs/motion_region_geometry.h"

#include <algorithm>

namespace nw {
namespace {

// Sums are made in 64 bits, so they cannot overflow even before a value has been clamped.
int64_t Right(const MotionRect &r) { return int64_t{r.x} + r.width; }
int64_t Bottom(const MotionRect &r) { return int64_t{r.y} + r.height; }

bool Near(int64_t a, int64_t b) { return a - b <= kHitTolerance && b - a <= kHitTolerance; }

bool Contains(const MotionRect &r, int64_t x, int64_t y) {
    return x >= r.x && x <= Right(r) && y >= r.y && y <= Bottom(r);
}

bool RectsTouch(const MotionRect &a, const MotionRect &b) {
    // Equal borders count as touching: a rectangle from x 0 to 10 touches one that starts at 10,
    // but not one that starts at 11, given that they share some y.
    return Right(b) >= a.x && Bottom(b) >= a.y && Right(a) >= b.x && Bottom(a) >= b.y;
}

MotionRect Clamped(int64_t x, int64_t y, int64_t width, int64_t height) {
    // Each value is clamped on its own, so a rectangle pushed against the bound keeps its size and
    // its far side may lie beyond the bound, up to twice its value.
    return {ClampRegionCoordinate(x), ClampRegionCoordinate(y), ClampRegionCoordinate(width),
            ClampRegionCoordinate(height)};
}

// An index into the regions after region j left the set and its rectangles
// went to region i.
void FollowMerge(int32_t &index, int i, int j) {
    // With region 3 merged into region 1, an index of 3 becomes 1, 4 becomes 3, and 2 stays.
    if (index == j)
        index = i;
    else if (index > j)
        --index;
}

// Joins touching unlocked regions into the earlier one, which keeps its own sensitivity and size
// and takes over only the rectangles. The selection, and the caller's index when given, follow the
// region they named. Edges are not touched, so the outlines must be recomputed afterwards.
void MergeTracking(MotionRegionSet &set, int32_t *tracked) {
    auto &regions = set.regions;
    for (size_t i = 0; i < regions.size(); ++i) {
        if (regions[i].locked) continue;
        for (size_t j = i + 1; j < regions.size(); ++j) {
            if (regions[j].locked || !RegionsOverlap(regions[i], regions[j])) continue;
            AppendRects(regions[i], regions[j]);
            regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(j));
            FollowMerge(set.selected, static_cast<int>(i), static_cast<int>(j));
            if (tracked) FollowMerge(*tracked, static_cast<int>(i), static_cast<int>(j));
            // The grown region may now reach one that was passed over. With x ranges 0 to 10, 30
            // to 40 and 10 to 30 in the same rows, the first misses the second, takes the third,
            // and only then touches the second.
            j = i;  // the scan of later regions starts again after i
        }
    }
}

// A stretch from a to b of one rectangle side. The corner flags tell whether an end is still the
// rectangle's own corner or was made by a cut.
struct Segment {
    int64_t a;
    int64_t b;
    bool startCorner;
    bool endCorner;
};

// Cuts the segments of one side by a rectangle's extent [s, e] along it.
// out is scratch room, swapped with the segments.
void CutSegments(std::vector<Segment> &segments, std::vector<Segment> &out, int64_t s, int64_t e) {
    // Most rectangles miss the side's segments altogether.
    bool touches = false;
    // The comparisons are strict, so a segment that only meets the cut at an end point is left
    // whole.
    for (const Segment &g : segments)
        if (g.a < e && s < g.b) touches = true;
    if (!touches) return;
    out.clear();
    // A cut of [30, 60] turns [0, 100] into [0, 30] and [60, 100]. Each new end loses its corner
    // flag while the outer ends keep theirs. A segment wholly inside the cut yields nothing that
    // survives the erase below.
    for (const Segment &g : segments) {
        if (g.a < s) {
            if (s < g.b && g.b <= e) {
                out.push_back({g.a, s, g.startCorner, false});
            } else if (e < g.b) {
                out.push_back({g.a, s, g.startCorner, false});
                out.push_back({e, g.b, false, g.endCorner});
            } else {
                out.push_back(g);
            }
        } else if (g.a < e) {
            if (g.b >= e) out.push_back({e, g.b, false, g.endCorner});
        } else if (e < g.b) {
            out.push_back(g);
        }
    }
    // A stretch cut down to nothing is no edge (and shows no corner).
    std::erase_if(out, [](const Segment &g) { return g.b <= g.a; });
    // Swapping keeps both buffers allocated for the next cut; the caller sees the result in
    // segments.
    segments.swap(out);
}

bool ValidRef(const MotionRegionSet &set, RectRef ref) {
    return ref.region >= 0 && ref.region < static_cast<int>(set.regions.size()) && ref.rect >= 0 &&
           ref.rect < static_cast<int>(set.regions[ref.region].rects.size());
}

}  // namespace

int32_t ClampRegionCoordinate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxRegionCoordinate, kMaxRegionCoordinate));
}

MotionRegionSet NewRegionSet() { return {}; }

MotionRegion NewRegion(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t sensitivity,
                       int32_t size) {
    MotionRegion r;
    r.sensitivity = sensitivity;
    r.size = size;
    // Only the rectangle is stored. The region has no edges until it is in a set and the outlines
    // are computed.
    AddRect(r, x, y, width, height);
    return r;
}

void AddRect(MotionRegion &region, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Neither the rectangle cap nor merging is handled here; AddRegion sees to both when the
    // region enters a set.
    region.rects.push_back(Clamped(x, y, width, height));
}

int RectCount(const MotionRegionSet &set) {
    size_t n = 0;
    for (const MotionRegion &r : set.regions) n += r.rects.size();
    return static_cast<int>(std::min<size_t>(n, INT32_MAX));
}

int AddRegion(MotionRegionSet &set, MotionRegion region) {
    // Both caps are checked before anything is stored, so a refusal leaves set and selection as
    // they were. A set of 100 regions refuses even one that would have merged into another.
    if (static_cast<int>(set.regions.size()) >= kMaxRegionsInSet) return -1;
    if (RectCount(set) + static_cast<int64_t>(region.rects.size()) > kMaxRectsInSet) return -1;
    set.regions.push_back(std::move(region));
    // The new region starts last, but merging can carry its rectangles into an earlier one, so the
    // index is tracked through the merge before it is selected and returned.
    int32_t index = static_cast<int32_t>(set.regions.size()) - 1;
    MergeTracking(set, &index);
    set.selected = index;
    ComputeAllOutlines(set);
    return index;
}

std::optional<MotionRegion> RemoveRegionAt(MotionRegionSet &set, int index) {
    if (index < 0 || index >= static_cast<int>(set.regions.size())) return std::nullopt;
    // Moved out before the erase shifts later regions down. Outlines are not recomputed here, so
    // stretches the region had hidden stay missing until the caller calls ComputeAllOutlines.
    MotionRegion r = std::move(set.regions[index]);
    set.regions.erase(set.regions.begin() + index);
    if (set.selected == index)
        set.selected = -1;
    else if (set.selected > index)
        --set.selected;
    return r;
}

MotionRegionSet CopyRegionSet(const MotionRegionSet &set) { return set; }

void AppendRects(MotionRegion &target, const MotionRegion &source) {
    // Target and source must be different regions, because a vector may not insert a range of its
    // own elements. Duplicates are kept.
    target.rects.insert(target.rects.end(), source.rects.begin(), source.rects.end());
}

bool RegionsOverlap(const MotionRegion &a, const MotionRegion &b) {
    // Compares each pair of rectangles until one touches; a region without rectangles overlaps
    // nothing.
    for (const MotionRect &ra : a.rects)
        for (const MotionRect &rb : b.rects)
            if (RectsTouch(ra, rb)) return true;
    return false;
}

int RegionAt(const MotionRegionSet &set, int32_t x, int32_t y) {
    for (size_t i = 0; i < set.regions.size(); ++i)
        for (const MotionRect &r : set.regions[i].rects)
            if (Contains(r, x, y)) return static_cast<int>(i);
    return -1;
}

// Looks by value because a merge changes both indices of a RectRef. Among equal rectangles the
// first one wins, and when none matches the selection stays as it was.
RectRef FindRect(MotionRegionSet &set, const MotionRect &values) {
    for (size_t i = 0; i < set.regions.size(); ++i) {
        const auto &rects = set.regions[i].rects;
        for (size_t k = 0; k < rects.size(); ++k) {
            if (rects[k] == values) {
                set.selected = static_cast<int32_t>(i);
                return {static_cast<int>(i), static_cast<int>(k)};
            }
        }
    }
    return {};
}

bool DeleteRect(MotionRegionSet &set, const MotionRect &values) {
    for (MotionRegion &region : set.regions) {
        auto it = std::find(region.rects.begin(), region.rects.end(), values);
        if (it == region.rects.end()) continue;
        region.rects.erase(it);
        // The rectangle may have hidden edges of its own region and of earlier ones, so the whole
        // set is recomputed. The region is not split, even if its remaining rectangles no longer
        // touch.
        ComputeAllOutlines(set);
        return true;
    }
    return false;
}

void MergeRegions(MotionRegionSet &set) { MergeTracking(set, nullptr); }

namespace {

// The extent of a region's rectangles (empty regions have none).
struct Extent {
    // The default has right below left and so counts as empty, while a rectangle of zero width has
    // them equal and does not.
    int64_t left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};

Extent ExtentOf(const MotionRegion &region) {
    Extent e;
    // The first rectangle must replace the default values; widening from them would pull the
    // extent towards the origin.
    bool first = true;
    for (const MotionRect &r : region.rects) {
        // A width or height may be negative, so the smaller end is sought instead of taking x and
        // y as left and top.
        const int64_t l = std::min<int64_t>(r.x, Right(r)), rr = std::max<int64_t>(r.x, Right(r));
        const int64_t t = std::min<int64_t>(r.y, Bottom(r)), b = std::max<int64_t>(r.y, Bottom(r));
        if (first) {
            e = {l, t, rr, b};
            first = false;
        } else {
            e.left = std::min(e.left, l), e.top = std::min(e.top, t);
            e.right = std::max(e.right, rr), e.bottom = std::max(e.bottom, b);
        }
    }
    return e;
}

// Rebuilds one region's edges by cutting each rectangle side with the other rectangles of the
// region and those of later regions. For a square from 0 to 100 both ways and another rectangle
// over x 50 to 150, y -20 to 40, the top side shrinks to x 0 to 50 and the right side to y 40 to
// 100. The extents must match the set's present regions index by index.
void Outline(MotionRegionSet &set, int index, const std::vector<Extent> &extents,
             std::vector<Segment> &segments, std::vector<Segment> &scratch) {
    MotionRegion &region = set.regions[index];
    region.edges.clear();
    const size_t count = set.regions.size();
    for (size_t ri = 0; ri < region.rects.size(); ++ri) {
        const MotionRect R = region.rects[ri];
        struct Side {
            bool vertical;
            int64_t position;
            int64_t a;
            int64_t b;
        };
        const Side sides[4] = {
            {false, R.y, R.x, Right(R)},        // top
            {true, R.x, R.y, Bottom(R)},        // left
            {false, Bottom(R), R.x, Right(R)},  // bottom
            {true, Right(R), R.y, Bottom(R)},   // right
        };
        for (const Side &side : sides) {
            segments.assign(1, Segment{side.a, side.b, true, true});
            // Starting at the region itself leaves earlier regions out, since they lie beneath it.
            // The loops stop as soon as nothing of the side is left.
            for (size_t k = static_cast<size_t>(index); k < count && !segments.empty(); ++k) {
                // A region whose extent the side's line does not cross cuts nothing.
                const Extent &x = extents[k];
                if (x.empty()) continue;
                if (side.vertical ? !(x.left < side.position && side.position < x.right)
                                  : !(x.top < side.position && side.position < x.bottom))
                    continue;
                const auto &rects = set.regions[k].rects;
                for (size_t ci = 0; ci < rects.size() && !segments.empty(); ++ci) {
                    // A rectangle must not be compared with itself. Another rectangle with the
                    // same values is no trouble either, as the side lies on its border.
                    if (k == static_cast<size_t>(index) && ci == ri) continue;
                    const MotionRect &C = rects[ci];
                    if (side.vertical) {
                        // Only a side strictly inside the other rectangle is cut; one lying on its
                        // border stays, so rectangles that merely touch both keep the shared line.
                        if (C.x < side.position && side.position < Right(C))
                            CutSegments(segments, scratch, C.y, Bottom(C));
                    } else if (C.y < side.position && side.position < Bottom(C)) {
                        CutSegments(segments, scratch, C.x, Right(C));
                    }
                }
            }
            for (const Segment &g : segments) {
                if (g.b <= g.a) continue;  // a side of no length (a rectangle with no width) is no edge
                region.edges.push_back({side.vertical, static_cast<int32_t>(g.a), static_cast<int32_t>(g.b),
                                        static_cast<int32_t>(side.position), static_cast<int32_t>(ri),
                                        g.startCorner, g.endCorner});
            }
        }
    }
}

std::vector<Extent> Extents(const MotionRegionSet &set) {
    std::vector<Extent> extents;
    extents.reserve(set.regions.size());
    for (const MotionRegion &r : set.regions) extents.push_back(ExtentOf(r));
    return extents;
}

}  // namespace

void ComputeRegionOutline(MotionRegionSet &set, int index) {
    if (index < 0 || index >= static_cast<int>(set.regions.size())) return;
    std::vector<Segment> segments, scratch;
    // Refreshes this region alone. After a geometry change earlier regions may need new outlines
    // too, which ComputeAllOutlines provides.
    Outline(set, index, Extents(set), segments, scratch);
}

void ComputeAllOutlines(MotionRegionSet &set) {
    // The extents depend only on rectangles, which outlining does not change, so one computation
    // serves the whole pass.
    const std::vector<Extent> extents = Extents(set);
    std::vector<Segment> segments, scratch;
    for (size_t i = 0; i < set.regions.size(); ++i)
        Outline(set, static_cast<int>(i), extents, segments, scratch);
}

int HitTestRegions(int32_t x, int32_t y, MotionRegionSet &set, CanvasPoint *pointOut, RectRef *rectOut) {
    const bool selecting = pointOut != nullptr;
    if (selecting) {
        set.selected = -1;
        *pointOut = {x, y};
    }
    if (rectOut) *rectOut = {};
    const int count = static_cast<int>(set.regions.size());

    // Corners of the whole set are tried before any edge, so a corner wins over an edge of another
    // region. They come from the rectangles, not the outline, so a covered corner can still be
    // hit. The first match in set order is taken.
    for (int i = 0; i < count; ++i) {
        const auto &rects = set.regions[i].rects;
        for (int k = 0; k < static_cast<int>(rects.size()); ++k) {
            const MotionRect &R = rects[k];
            const int64_t right = Right(R);
            const int64_t bottom = Bottom(R);
            int kind = kHitNothing;
            CanvasPoint corner;
            // In a rectangle smaller than the tolerance several corners are near the point; the
            // top-left is tested first and wins.
            if (Near(x, R.x) && Near(y, R.y)) {
                kind = kHitCornerFalling, corner = {R.x, R.y};
            } else if (Near(x, right) && Near(y, bottom)) {
                kind = kHitCornerFalling,
                corner = {static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
            } else if (Near(x, right) && Near(y, R.y)) {
                kind = kHitCornerRising, corner = {static_cast<int32_t>(right), R.y};
            } else if (Near(x, R.x) && Near(y, bottom)) {
                kind = kHitCornerRising, corner = {R.x, static_cast<int32_t>(bottom)};
            }
            if (kind == kHitNothing) continue;
            if (selecting) {
                *pointOut = corner;
                set.selected = i;
            }
            if (rectOut) *rectOut = {i, k};
            return kind;
        }
    }

    for (int i = 0; i < count; ++i) {
        const MotionRegion &region = set.regions[i];
        for (const OutlineEdge &e : region.edges) {
            int kind = kHitNothing;
            CanvasPoint at;
            // The tolerance applies across the edge only; along it the point must lie within the
            // visible stretch. The hit point is snapped across: at (102, 55) an edge at x 100
            // gives (100, 55), and ResizeRect finds the side by that exact match.
            if (e.vertical && Near(x, e.position) && e.from <= y && y <= e.to) {
                kind = kHitVerticalEdge, at = {e.position, y};
            } else if (!e.vertical && Near(y, e.position) && e.from <= x && x <= e.to) {
                kind = kHitHorizontalEdge, at = {x, e.position};
            }
            if (kind == kHitNothing) continue;
            if (selecting) {
                *pointOut = at;
                set.selected = i;
            }
            if (rectOut) *rectOut = {i, e.rect};
            return kind;
        }
        if (!selecting) continue;
        // No edge of this region: a region holding the point becomes the
        // selection, a later one over an earlier one, and the rectangle out
        // follows the region selected.
        for (int k = 0; k < static_cast<int>(region.rects.size()); ++k) {
            if (!Contains(region.rects[k], x, y)) continue;
            set.selected = i;
            if (rectOut) *rectOut = {i, k};
            break;
        }
    }
    // Also returned for a point inside a region. A selecting caller tells the two apart by
    // set.selected, which is still -1 when no region holds the point.
    return kHitNothing;
}

RectRef MoveRect(MotionRegionSet &set, RectRef rect, int32_t dx, int32_t dy) {
    if (!ValidRef(set, rect)) return {};
    MotionRect &r = set.regions[rect.region].rects[rect.rect];
    r = Clamped(int64_t{r.x} + dx, int64_t{r.y} + dy, r.width, r.height);
    // A copy is needed because the merge can move or free the rectangle that r refers to.
    const MotionRect moved = r;
    MergeRegions(set);
    ComputeAllOutlines(set);
    return FindRect(set, moved);
}

// Shifts from the present position, so callers pass the step since the last call. The index may be
// out of date afterwards, as the region can merge into an earlier one; set.selected follows it.
void MoveRegion(MotionRegionSet &set, int index, int32_t dx, int32_t dy) {
    if (index < 0 || index >= static_cast<int>(set.regions.size())) return;
    MotionRegion &region = set.regions[index];
    for (MotionRect &r : region.rects) r = Clamped(int64_t{r.x} + dx, int64_t{r.y} + dy, r.width, r.height);
    for (OutlineEdge &e : region.edges) {
        const int32_t along = e.vertical ? dy : dx;
        const int32_t across = e.vertical ? dx : dy;
        e.from = ClampRegionCoordinate(int64_t{e.from} + along);
        e.to = ClampRegionCoordinate(int64_t{e.to} + along);
        e.position = ClampRegionCoordinate(int64_t{e.position} + across);
    }
    MergeRegions(set);
    ComputeAllOutlines(set);
}

RectRef ResizeRect(MotionRegionSet &set, RectRef rect, MotionRect &start, CanvasPoint &anchor, int32_t x,
                   int32_t y) {
    if (!ValidRef(set, rect)) return {};
    // The new sides are worked out from the rectangle at the start of the drag, not its present
    // state, so repeated calls do not add up.
    const MotionRect O = start;
    int64_t rx = O.x, ry = O.y, rw = O.width, rh = O.height;
    bool xDragged = true, yDragged = true;
    // The left side moves and the right one stays. With x 100, width 50 and anchor 100, a pointer
    // at 120 gives x 120 and width 30; at 170 it gives x 170 and width -20, which the flip below
    // turns into x 150 and width 20.
    if (anchor.x == O.x) {
        rx = int64_t{O.x} + x - anchor.x;
        rw = int64_t{O.width} + anchor.x - x;
    } else if (anchor.x == Right(O)) {
        rw = int64_t{O.width} + x - anchor.x;
    } else {
        xDragged = false;
    }
    // Handled apart from x, so a corner drags both axes while an edge matches only one and leaves
    // the other alone.
    if (anchor.y == O.y) {
        ry = int64_t{O.y} + y - anchor.y;
        rh = int64_t{O.height} + anchor.y - y;
    } else if (anchor.y == Bottom(O)) {
        rh = int64_t{O.height} + y - anchor.y;
    } else {
        yDragged = false;
    }
    MotionRect &R = set.regions[rect.region].rects[rect.rect];
    // Only the dragged sides change; the others keep the rectangle's own values.
    if (xDragged) R.x = ClampRegionCoordinate(rx), R.width = ClampRegionCoordinate(rw);
    if (yDragged) R.y = ClampRegionCoordinate(ry), R.height = ClampRegionCoordinate(rh);
    const bool flipX = R.width < 0;
    const bool flipY = R.height < 0;
    if (flipX) R.x = ClampRegionCoordinate(int64_t{R.x} + R.width), R.width = -R.width;
    if (flipY) R.y = ClampRegionCoordinate(int64_t{R.y} + R.height), R.height = -R.height;
    if (flipX || flipY) {
        // The drag goes on from the side that is now under the pointer.
        start = R;
        // Start now holds the present values of both axes, so the anchor must move on each dragged
        // axis, even if only one flipped. In the example above it becomes 170, the right side of
        // the new start, and the next call drags that side.
        if (xDragged) anchor.x = x;
        if (yDragged) anchor.y = y;
    }
    // Copied before the merge, which can invalidate R; FindRect then locates the rectangle by
    // these values and selects its region.
    const MotionRect values = R;
    MergeRegions(set);
    ComputeAllOutlines(set);
    return FindRect(set, values);
}

RegionBox RegionBoundingBox(const MotionRegion &region) {
    // A region without rectangles returns these values unchanged, with left greater than right.
    // They also bound the result: left and top never exceed 10000, and right and bottom never fall
    // below 0.
    RegionBox box{10000, 10000, 0, 0};
    for (const MotionRect &r : region.rects) {
        box.left = std::min(box.left, r.x);
        box.top = std::min(box.top, r.y);
        box.right = static_cast<int32_t>(std::max<int64_t>(box.right, Right(r)));
        box.bottom = static_cast<int32_t>(std::max<int64_t>(box.bottom, Bottom(r)));
    }
    return box;
}

}  // namespace nw
