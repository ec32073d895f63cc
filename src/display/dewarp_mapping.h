// The geometry of dewarping: a cached table that gives, per output pixel, the
// source point in 17.15 fixed point, filled either by a plane mapping (turn
// and scale an ordinary picture) or by a fish-eye mapping (a flat perspective
// view of the half sphere an equidistant lens sees); the table is applied
// with bilinear sampling. Also the single-point mappings both ways that the
// mouse editing needs, the default view that fits a camera, and two small
// rasterisers for view outlines.
//
// Normalised view coordinates: for a view of W x H pixels, u runs from -W/H
// at the left edge to +W/H at the right, v from -1 at the top to +1 at the
// bottom; pixel (c, r) has u = -W/H + 2c/H, v = -1 + 2r/H.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nw {

// The largest output or source side the remap accepts; larger tables are refused.
constexpr int kMaxRemapSide = 8192;
// The grid step of fish-eye tables in the program.
constexpr int kFisheyeGridStep = 8;

// A fish-eye view: the lens circle (centre and radius in picture pixels,
// the radius is 90 degrees off the axis) and the view (pan = azimuth of the
// view direction, tilt = angle off the lens axis, rotation about the view's
// own axis, all radians; plane distance g, larger = narrower; eye offset h
// from the sphere's centre along the view axis).
struct FisheyeView {
    double cx = 0.0, cy = 0.0, radius = 0.0;
    double pan = 0.0, tilt = 0.0, rotation = 0.0;
    double distance = 0.0, eyeOffset = 0.0;
};

// The eight parameters of a remap, in order: for a fish-eye table cx, cy,
// radius, pan, tilt, rotation, g, h; for a plane table the last four are
// centre x, centre y, angle and scale.
using RemapParams = std::array<double, 8>;

struct RemapCache {
    std::vector<int32_t> table;  // per output pixel source x, source y (17.15)
    int outWidth = -1;
    int outHeight = -1;
    int srcWidth = 0;
    int srcHeight = 0;
    int gridStep = 1;
    RemapParams params{};
    double hDivisor = 0.0;
    double vDivisor = 0.0;
    int builds = 0;  // how many times the table was built
};

FisheyeView fisheyeFromParams(const RemapParams &p);

// Fills the cache's table with the plane mapping for a width x height view:
// with a = W/H and k = scale / (2a), source x = cx + k (cos(angle) u + sin(angle) v),
// source y = cy + k (-sin(angle) u + cos(angle) v), divided by the cache's
// divisors. False (and no table) for sizes outside 1..kMaxRemapSide or
// values that are not finite.
bool buildAffineRemap(RemapCache &cache, int width, int height, double centreX, double centreY, double angle,
                      double scale);

// Fills the cache's table with the fish-eye mapping, evaluated at every
// step-th column and row and interpolated between (step 1..64). Table
// entries hold whole source pixels. False (and no table) for sizes outside
// 1..kMaxRemapSide, a radius that is not above 0, or values that are not finite.
bool buildFisheyeRemap(RemapCache &cache, int step, int width, int height, const FisheyeView &view);

// The dewarped picture: rebuilds the table when any size, the grid step, a
// parameter or a divisor changed, then (when out is not null) samples every
// output pixel bilinearly; a source point whose 2 x 2 neighbourhood is not
// wholly inside the source gives black. Pixel steps are 3 or 4 bytes (the
// first three are the colour; a fourth output byte is taken from the nearest
// source pixel). False when the request is refused (sizes, steps, a
// too-small source buffer); out is then left as it was.
struct RemapSource {
    const uint8_t *pixels = nullptr;
    size_t size = 0;  // bytes available at pixels
    int width = 0;
    int height = 0;
    int pixelStep = 3;
    int offsetX = 0;
    int offsetY = 0;
};
bool remapImage(uint8_t *out, int gridStep, int outPixelStep, int outWidth, int outHeight,
                const RemapSource &source, double hDivisor, double vDivisor, const RemapParams &params,
                RemapCache &cache, bool fisheye);

// The picture point seen at normalised view point (u, v). False (point at
// the circle centre) when the numbers are not finite.
bool viewPointToImage(double *x, double *y, const FisheyeView &view, double u, double v);

// The view pixel (of a width x height view) that shows picture point
// (targetX, targetY), found by Newton steps from the view centre. False when
// it does not converge within 100 steps (the pixel is then (0, 0)); a step
// that would leave the view stops at the current point (true).
bool imagePointToView(double *x, double *y, const FisheyeView &view, double targetX, double targetY,
                      int viewWidth, int viewHeight);

// Forward (normalised view point -> picture point) or, with inverse set,
// backward (picture point -> view pixel of a width x height view).
bool mapViewPoint(double *outX, double *outY, const FisheyeView &view, bool inverse, double inX, double inY,
                  int viewWidth, int viewHeight);

// The view that aims at picture point (x, y) and shows about size pixels of
// the circle: azimuth, polar angle, plane distance and eye offset. False
// for a radius or size that is not above 0.
struct ViewAim {
    double azimuth = 0.0, polar = 0.0, distance = 0.0, eyeOffset = 0.0;
};
bool imagePointAngles(ViewAim *aim, double x, double y, double size, double cx, double cy, double radius);
// The same for a pane point (pane pixels of a paneWidth x paneHeight pane),
// first mapped through the current view when its plane distance is above 0.
bool panePointAngles(ViewAim *aim, double x, double y, double size, const FisheyeView &view, int paneWidth,
                     int paneHeight);

// The default view of a width x height view of a camera whose circle is
// (cx, cy, radius) in a pictureWidth x pictureHeight picture: straight down
// the lens axis, g = 0.8 and the eye offset that fits the visible circle.
// False (view untouched) for sizes or a radius that are not above 0.
bool defaultViewFit(FisheyeView *view, int viewWidth, int viewHeight, int pictureWidth, int pictureHeight,
                    double maxAngle);

// A picture the outline rasterisers draw into: 3 or 4 bytes per pixel; a
// colour 0xRRGGBB is stored red first when rgbOrder is set, else blue first.
struct OutlineCanvas {
    uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;
    bool rgbOrder = false;
};

// A circle by eight-way symmetry, clipped to the picture.
void drawCircle(const OutlineCanvas &canvas, double cx, double cy, double radius, uint32_t colour);
// A line stepped along its longer axis, clipped to the picture.
void drawLine(const OutlineCanvas &canvas, double x0, double y0, double x1, double y1, uint32_t colour);

}  // namespace nw
