/*
 * Turns mouse positions in the output picture into edits of the panorama settings. A move without
 * a drag runs the hit test, which leaves the hover index and drag mode in PanoSettings. A press
 * takes these as they stand and stores the starting values of the grabbed view. Later moves
 * compute the new parameters from those stored values until the button is released. The press and
 * move handlers each build a fresh Geometry, which converts between source picture coordinates and
 * output pixels, and work under the settings' mutex.
 */
#include "display/pano_editing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "connection/timed_mutex.h"
#include "display/pano_dewarp.h"

namespace nw {

namespace {

// In output pixels, so the grab zone stays equally wide on screen whatever the picture's scale.
constexpr double kTolerance = 3.0;

// A snapshot of the settings with the scale for one mouse event. Only the horizontal direction has
// an offset, which is subtracted before scaling, so toPictureX has to add it after dividing.
struct Geometry {
    PanoTables t;
    int base = -1;
    int width = 0, height = 0;
    PanoPaneScale s;
    double toPaneX(double x) const { return (x - s.offsetX) * s.scaleX; }
    double toPaneY(double y) const { return y * s.scaleY; }
    double toPictureX(double x) const { return x / s.scaleX + s.offsetX; }
    double toPictureY(double y) const { return y / s.scaleY; }
};

// The base view being edited and how its picture sits in the output.
bool geometryOf(const PanoSettings &p, Geometry *g) {
    if (!snapshotPano(p, &g->t)) return false;
    g->base = g->t.baseView;
    if (g->base < 0 || g->base >= kPanoViews) return false;
    // Rounded down to a multiple of 8: an output width of 1085 gives 1080.
    g->width = g->t.outputWidth / 8 * 8;
    g->height = g->t.outputHeight / 8 * 8;
    g->s = panoPaneScale(g->t, g->base, g->width, g->height);
    return g->s.valid;
}

bool isPlane(const Geometry &g, int view) { return g.t.viewMode[view] == kPlaneMode; }

// A view's outline in output pixels.
bool paneCorners(const Geometry &g, int view, std::array<double, 8> *c) {
    if (!panoOutlineCorners(g.t, g.base, view, c)) return false;
    for (int n = 0; n < 4; ++n) {
        (*c)[2 * n] = g.toPaneX((*c)[2 * n]);
        (*c)[2 * n + 1] = g.toPaneY((*c)[2 * n + 1]);
    }
    return true;
}

// The picture point at the centre of a view.
void viewCentre(const Geometry &g, int view, double *x, double *y) {
    // A plane view keeps its pan and tilt as picture coordinates, so they are the centre already.
    // Otherwise they are angles, and the view's middle point (0, 0) has to be projected into the
    // picture.
    if (isPlane(g, view)) {
        *x = g.t.params[kPan][view];
        *y = g.t.params[kTilt][view];
    } else {
        viewPointToImage(x, y, panoFisheyeView(g.t, g.base, view), 0, 0);
    }
}

double segmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    // Position of the nearest point along the segment, 0 at the start and 1 at the end. A segment
    // of no length takes 0, which avoids the division and measures to its first point. From (0, 0)
    // to (10, 0), the point (13, 4) gives 1.3, clamped to 1, and a distance of 5.
    double f = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    return std::hypot(px - (x0 + f * dx), py - (y0 + f * dy));
}

// Picks the cursor that points across the edge, not along it. With y growing downwards, an edge of
// slope 1 falls to the right and is pulled towards the upper right, hence SizeDiagonalUp.
PanoCursor resizeCursorForSlope(double dx, double dy) {
    if (dx == 0) return PanoCursor::SizeHorizontal;  // a vertical edge is pulled sideways
    const double slope = dy / dx;
    if (slope >= -0.5 && slope <= 0.5) return PanoCursor::SizeVertical;
    if (slope > 0.5 && slope <= 2) return PanoCursor::SizeDiagonalUp;
    if (slope >= -2 && slope < -0.5) return PanoCursor::SizeDiagonalDown;
    return PanoCursor::SizeHorizontal;
}

// Hit test of the lens circle. False when the point is outside it.
bool hitCircle(PanoSettings &p, const Geometry &g, double x, double y, PanoCursor *cursor) {
    const double cx = g.toPaneX(g.t.params[kCentreX][g.base]);
    const double cy = g.toPaneY(g.t.params[kCentreY][g.base]);
    const double r = g.t.params[kRadius][g.base] * g.s.scaleY;
    const double d = std::hypot(x - cx, y - cy);
    if (std::fabs(d - r) <= kTolerance) {
        p.dragMode = kPanoResize;
        // Direction from the centre to the mouse in units of the radius; a zero radius gives 0
        // instead of a division by zero. 0.7071 is the cosine of 45 degrees, so the larger
        // component decides between sideways and upright.
        const double ex = r > 0 ? (x - cx) / r : 0, ey = r > 0 ? (y - cy) / r : 0;
        const double k = 0.7071;
        *cursor = std::fabs(ex) >= k   ? PanoCursor::SizeHorizontal
                  : std::fabs(ey) >= k ? PanoCursor::SizeVertical
                  : ex * ey > 0        ? PanoCursor::SizeDiagonalDown
                                       : PanoCursor::SizeDiagonalUp;
    } else if (d < r - kTolerance) {
        p.dragMode = kPanoMove;
        *cursor = PanoCursor::Move;
    } else {
        return false;
    }
    p.hoverIndex = g.base;
    return true;
}

// Hit test of a further view's outline. False when the point is not on it.
bool hitOutline(PanoSettings &p, const Geometry &g, int view, double x, double y, PanoCursor *cursor) {
    std::array<double, 8> c;
    if (!paneCorners(g, view, &c)) return false;
    int hits = 0, hitEdge = -1;
    int positive = 0, negative = 0;
    for (int e = 0; e < 4; ++e) {
        const int f = (e + 1) % 4;
        if (segmentDistance(x, y, c[2 * e], c[2 * e + 1], c[2 * f], c[2 * f + 1]) <= kTolerance) {
            ++hits;
            hitEdge = e;
        }
        // The sign tells on which side of this edge the point lies. In a convex outline a point
        // inside is on the same side of all four edges, whichever way round the corners run.
        const double cross =
            (c[2 * f] - c[2 * e]) * (y - c[2 * e + 1]) - (c[2 * f + 1] - c[2 * e + 1]) * (x - c[2 * e]);
        (cross >= 0 ? positive : negative)++;
    }
    // Near a corner the point is within tolerance of both edges that meet there, so two hits mean
    // the corner.
    if (hits >= 2) {
        p.dragMode = kPanoRotate;
        *cursor = PanoCursor::Rotate;
    } else if (hits == 1) {
        const int f = (hitEdge + 1) % 4;
        const double dx = c[2 * f] - c[2 * hitEdge], dy = c[2 * f + 1] - c[2 * hitEdge + 1];
        // The edge's normal, turned to point away from the outline's middle.
        double nx = -dy, ny = dx;
        const double len = std::hypot(nx, ny);
        if (len > 0) nx /= len, ny /= len;
        const double mx = (c[0] + c[2] + c[4] + c[6]) / 4, my = (c[1] + c[3] + c[5] + c[7]) / 4;
        // A negative product means the normal points towards the middle. For the edge (0, 0) to
        // (10, 0) with the middle at (5, 5), the normal (0, 1) gives -5 and is turned to (0, -1),
        // which leads out of the outline.
        if ((c[2 * hitEdge] - mx) * nx + (c[2 * hitEdge + 1] - my) * ny < 0) nx = -nx, ny = -ny;
        p.edgeDirectionX = nx;
        p.edgeDirectionY = ny;
        p.dragMode = kPanoResize;
        *cursor = resizeCursorForSlope(dx, dy);
    } else if (positive == 4 || negative == 4) {
        p.dragMode = kPanoMove;
        *cursor = PanoCursor::Move;
    } else {
        return false;
    }
    p.hoverIndex = view;
    return true;
}

void hitTest(PanoSettings &p, const Geometry &g, double x, double y, PanoCursor *cursor) {
    // Cleared first, so that a miss leaves nothing for panoMouseDown to grab.
    p.hoverIndex = -1;
    p.dragMode = kPanoNoDrag;
    *cursor = PanoCursor::Arrow;
    const int selected = g.t.selectedView;
    if (selected != g.base && x >= 0 && y >= 0 && x < g.width && y < g.height) {
        const int first = g.base + 1, last = std::min(g.base + g.t.extraViews[g.base], kPanoViews - 1);
        const int count = last - first + 1;
        // The selected view is tested first so that it wins where outlines overlap, then the
        // others follow with wrap-around. With views 1 to 3 and view 2 selected the order is 2, 3,
        // 1.
        const int start = selected >= first && selected <= last ? selected : first;
        for (int n = 0; n < count; ++n)
            if (hitOutline(p, g, first + (start - first + n) % count, x, y, cursor)) return;
    }
    // Also reached when a further view is selected but no outline was hit, so a press on free lens
    // area grabs the base view.
    hitCircle(p, g, x, y, cursor);
}

}  // namespace

// Makes no hit test of its own: it grabs what the last panoMouseMove found, and x and y serve only
// as the anchor of the drag.
bool panoMouseDown(PanoSettings &p, int x, int y) {
    TimedLock held(&p.mutex);
    if (!held.held()) return false;
    Geometry g;
    if (!geometryOf(p, &g) || p.hoverIndex < 0 || p.hoverIndex >= kPanoViews || p.dragMode == kPanoNoDrag)
        return false;
    if (p.hoverIndex != p.selectedView) p.selectedView = p.hoverIndex;
    const int v = p.selectedView;
    p.anchorX = x;
    p.anchorY = y;
    p.lastMouseX = x;
    p.lastMouseY = y;
    p.savedCentreX = p.params[kCentreX][g.base];
    p.savedCentreY = p.params[kCentreY][g.base];
    p.savedRadius = p.params[kRadius][g.base];
    // panoMouseMove reads this by position: 0 rotation, 1 pan, 2 tilt, 3 distance. The order here
    // must match.
    p.savedView = {p.params[kRotation][v], p.params[kPan][v], p.params[kTilt][v], p.params[kDistance][v],
                   p.params[kEyeOffset][v]};
    if (isPlane(g, v)) {
        p.anchorZoom = p.params[kDistance][v];
    } else {
        const double b = p.params[kDistance][v] + p.params[kEyeOffset][v];
        // Turns distance plus eye offset into a size in picture units that a drag can add pixels
        // to. A sum of 0 gives twice the radius; a sum of 1.5 gives sqrt(6.25) - 1.5 = 1, exactly
        // the radius.
        p.anchorZoom = (std::sqrt(b * b + 4) - b) * p.params[kRadius][g.base];
    }
    viewCentre(g, v, &p.anchorImageX, &p.anchorImageY);
    // Measured in output pixels around the view's centre, as the rotate case does, so that the two
    // angles can be subtracted.
    p.anchorAngle = std::atan2(y - g.toPaneY(p.anchorImageY), x - g.toPaneX(p.anchorImageX));
    p.dragState |= 1;
    return true;
}

void panoMouseUp(PanoSettings &p) {
    TimedLock held(&p.mutex);
    // Ends the drag only. Hover index and drag mode stay until the next hit test, so a second
    // press without a move grabs the same thing again.
    p.dragState &= ~1;
}

int panoMouseMove(PanoSettings &p, int x, int y, PanoCursor *cursor) {
    TimedLock held(&p.mutex);
    if (!held.held()) return 0;
    Geometry g;
    if (!geometryOf(p, &g)) {
        *cursor = PanoCursor::Arrow;
        return 0;
    }
    // Hit tests run only between drags; during one they would replace the drag mode and hover
    // index.
    if (!(p.dragState & 1)) {
        hitTest(p, g, x, y, cursor);
        p.lastMouseX = x;
        p.lastMouseY = y;
        return 0;
    }
    p.lastMouseX = x;
    p.lastMouseY = y;
    const int v = p.selectedView;
    if (v < 0 || v >= kPanoViews) return 0;
    // Total movement since the press, in picture units. Each edit is the saved value plus this
    // total, so repeated moves do not add up rounding errors.
    const double dx = (x - p.anchorX) / g.s.scaleX, dy = (y - p.anchorY) / g.s.scaleY;
    const bool base = v == g.base;
    switch (p.dragMode) {
    case kPanoMove:
        if (base) {
            p.params[kCentreX][v] = p.savedCentreX + dx;
            p.params[kCentreY][v] = p.savedCentreY + dy;
        } else if (isPlane(g, v)) {
            p.params[kPan][v] = p.savedView[1] + dx;
            p.params[kTilt][v] = p.savedView[2] + dy;
        } else {
            ViewAim aim;
            // Looks for the aim that puts the view's centre at the moved point with its size
            // unchanged. When there is none the view keeps its last aim and 0 is returned.
            if (!imagePointAngles(&aim, p.anchorImageX + dx, p.anchorImageY + dy, std::max(p.anchorZoom, 1.0),
                                  p.params[kCentreX][g.base], p.params[kCentreY][g.base],
                                  p.params[kRadius][g.base]))
                return 0;
            p.params[kPan][v] = aim.azimuth;
            p.params[kTilt][v] = aim.polar;
        }
        return 1;
    case kPanoResize:
        if (base) {
            p.params[kRadius][v] =
                std::hypot(g.toPictureX(x) - p.params[kCentreX][v], g.toPictureY(y) - p.params[kCentreY][v]);
        } else {
            // The movement across the grabbed edge, outwards = larger.
            const double across = dx * p.edgeDirectionX + dy * p.edgeDirectionY;
            if (isPlane(g, v)) {
                // The centre stays put, so pulling one edge by 10 moves the opposite one as well:
                // 200 becomes 220. The lower limit of 1 keeps the size positive when the edge is
                // pushed past the middle.
                p.params[kDistance][v] = std::max(p.savedView[3] + 2 * across, 1.0);
            } else {
                ViewAim aim;
                if (!imagePointAngles(&aim, p.anchorImageX, p.anchorImageY,
                                      std::max(p.anchorZoom + 2 * across, 1.0), p.params[kCentreX][g.base],
                                      p.params[kCentreY][g.base], p.params[kRadius][g.base]))
                    return 0;
                p.params[kDistance][v] = aim.distance;
                p.params[kEyeOffset][v] = aim.eyeOffset;
            }
        }
        return 1;
    case kPanoRotate: {
        const double now = std::atan2(y - g.toPaneY(p.anchorImageY), x - g.toPaneX(p.anchorImageX));
        // With y downwards the angle grows clockwise on screen, so a clockwise turn of the mouse
        // lowers the rotation.
        p.params[kRotation][v] = p.savedView[0] + p.anchorAngle - now;
        return 1;
    }
    default: return 0;
    }
}

}  // namespace nw
