/*
 * Turns a fish-eye or plain camera picture into a view by way of a table holding one source point
 * per output pixel. remapImage checks its arguments, rebuilds the table in the caller's RemapCache
 * when a parameter has changed, and samples the source through it. The builders store x, y pairs
 * in 17.15 fixed point, and sampleTable relies on that format. The point functions share
 * fisheyeAngles and pictureFromAngles with the fish-eye builder, so a converted point matches the
 * picture shown. The remaining functions derive view angles from a picked point, fit a starting
 * view and draw outlines.
 */
#include "display/dewarp_mapping.h"

#include <algorithm>
#include <cmath>

namespace nw {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Source coordinates are kept within what 17.15 fixed point holds in int32.
constexpr double kMaxCoordinate = 65535.0;

// NaN makes ordinary range comparisons false, and converting NaN or infinity to an integer is
// undefined, so the public functions filter their numbers here first.
bool finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

bool sizeAccepted(int width, int height) {
    return width >= 1 && height >= 1 && width <= kMaxRemapSide && height <= kMaxRemapSide;
}

// Anything outside 1 to 4 counts as 1, NaN included because it fails both comparisons: 2.0 stays,
// 0.5 and 5.0 become 1.
double goodDivisor(double d) { return d >= 1.0 && d <= 4.0 ? d : 1.0; }

int32_t toFixed(double v) {
    // The limit gives 65535 * 32768 = 2147450880, just below the int32 maximum of 2147483647, so
    // the cast cannot overflow.
    v = std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
    return static_cast<int32_t>(v * 32768.0);
}

// The fish-eye mapping of one view point; the polar angle is taken within
// [0, pi] (a z a rounding step beyond 1 is the lens axis, not its opposite).
void fisheyeAngles(const FisheyeView &w, double u, double v, double *alpha, double *beta) {
    // Turns the view point (u, v) by the pan and the view's own rotation, giving s and t in the
    // plane that is tilted further down.
    const double theta = w.pan + w.rotation - kPi / 2;
    const double s = std::cos(theta) * u + std::sin(theta) * v;
    const double t = std::cos(theta) * v - std::sin(theta) * u;
    const double g = w.distance, h = w.eyeOffset;
    // The ray k * (s, t, g) is cut with a unit sphere whose centre lies h along the axis. That
    // gives k * k * V - 2 * k * h * g + h * h - 1 = 0, and D is its discriminant. With h = 0 the
    // solution is simply k = 1 / sqrt(V).
    const double V = g * g + s * s + t * t;
    const double D = 4 * h * h * g * g - 4 * (h * h - 1) * V;
    // The ray misses the sphere or has no length; such a point is mapped to the lens centre, and
    // the division by V below is avoided.
    if (D < 0 || V <= 0) {
        *alpha = 0.0;
        *beta = 0.0;
        return;
    }
    const double k = (std::sqrt(D) + 2 * h * g) / (2 * V);
    // Tilts the point on the sphere about the x axis. z is then the cosine of its angle to the
    // lens axis.
    const double z = std::cos(w.tilt) * (k * g - h) - std::sin(w.tilt) * (k * t);
    const double y = std::sin(w.tilt) * (k * g - h) + std::cos(w.tilt) * (k * t);
    const double x = k * s;
    *alpha = z >= 1.0 ? 0.0 : z <= -1.0 ? kPi : std::acos(z);
    *beta = w.pan - kPi / 2 + std::atan2(y, x);
}

void pictureFromAngles(const FisheyeView &w, double alpha, double beta, double *x, double *y) {
    // The distance from the centre grows evenly with the angle, and 90 degrees lands on the
    // radius: with a radius of 500, 45 degrees gives 250 pixels.
    const double r = alpha * (2.0 / kPi) * w.radius;
    *x = r * std::cos(beta) + w.cx;
    *y = r * std::sin(beta) + w.cy;
}

// Points off the canvas are dropped here, so the outline functions need not clip each pixel. Rows
// are taken as packed without padding. The colour is 0xRRGGBB: 0xFF0000 is stored as 0, 0, 255
// unless rgbOrder is set.
void writePixel(const OutlineCanvas &c, int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return;
    uint8_t *p = c.pixels + (static_cast<size_t>(y) * c.width + x) * c.bytesPerPixel;
    const uint8_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    p[0] = c.rgbOrder ? r : b;
    p[1] = g;
    p[2] = c.rgbOrder ? b : r;
    if (c.bytesPerPixel == 4) p[3] = 0;
}

bool canvasUsable(const OutlineCanvas &c) {
    return c.pixels && c.width > 0 && c.height > 0 && (c.bytesPerPixel == 3 || c.bytesPerPixel == 4);
}

// Bilinear sampling of every output pixel through the table; a point whose
// 2 x 2 neighbourhood is not wholly inside the source gives black.
template <int In, int Out>
void sampleTable(uint8_t *out, const RemapCache &cache, const RemapSource &src, int offX, int offY) {
    const int32_t *e = cache.table.data();
    const size_t rowBytes = static_cast<size_t>(src.width) * In;
    // The last column and row are excluded as starting points because the sample also reads the
    // pixel to the right and the one below. A source one pixel wide or high therefore gives only
    // black.
    const uint32_t lastX = static_cast<uint32_t>(src.width - 1),
                   lastY = static_cast<uint32_t>(src.height - 1);
    const size_t count = static_cast<size_t>(cache.outWidth) * cache.outHeight;
    for (size_t n = 0; n < count; ++n, e += 2, out += Out) {
        // Table entries are coordinates in the full picture; the offset moves them into the part
        // that src holds. The shift drops the 15 fraction bits.
        const uint32_t sx = static_cast<uint32_t>((e[0] >> 15) - offX);
        const uint32_t sy = static_cast<uint32_t>((e[1] >> 15) - offY);
        if (sx >= lastX || sy >= lastY) {  // negative ones wrap to large
            for (int b = 0; b < Out; ++b) out[b] = 0;
            continue;
        }
        const uint32_t fx = static_cast<uint32_t>(e[0]) & 0x7FFF, fy = static_cast<uint32_t>(e[1]) & 0x7FFF;
        // The full products add up to 2^30, so after the shift the four weights sum to at most
        // 2^22. Times 255 that is 1069547520, which fits in 32 bits, and the final shift by 22
        // brings back a byte. With fx = fy = 0, w00 is 4194304 and the source byte comes out
        // unchanged.
        const uint32_t w00 = ((32768 - fx) * (32768 - fy)) >> 8;
        const uint32_t w10 = (fx * (32768 - fy)) >> 8;
        const uint32_t w01 = ((32768 - fx) * fy) >> 8;
        const uint32_t w11 = (fx * fy) >> 8;
        const uint8_t *p00 = src.pixels + sy * rowBytes + sx * In;
        const uint8_t *p01 = p00 + rowBytes;
        for (int b = 0; b < 3; ++b)
            out[b] = static_cast<uint8_t>(
                (w00 * p00[b] + w10 * p00[In + b] + w01 * p01[b] + w11 * p01[In + b]) >> 22);
        // The fourth byte is copied from the upper left neighbour and not interpolated.
        if constexpr (Out == 4) out[3] = In == 4 ? p00[3] : 0;
    }
}

}  // namespace

// The eight values must stand in the order of FisheyeView's fields. The affine mode of remapImage
// reads entries 4 to 7 of the same array with another meaning.
FisheyeView fisheyeFromParams(const RemapParams &p) {
    return FisheyeView{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
}

bool buildAffineRemap(RemapCache &cache, int width, int height, double centreX, double centreY, double angle,
                      double scale) {
    // Clearing first means that refused parameters leave an empty table, which remapImage treats
    // as stale.
    cache.table.clear();
    if (!sizeAccepted(width, height) || !finite({centreX, centreY, angle, scale})) return false;
    const double hd = goodDivisor(cache.hDivisor), vd = goodDivisor(cache.vDivisor);
    const double a = static_cast<double>(width) / height;
    // u runs from -a to a, so scale is the number of source pixels across the view. For a 200 x
    // 100 view and a scale of 400, a is 2, k is 100 and x spans centreX - 200 to centreX + 200
    // when the angle is 0.
    const double k = scale / (2 * a);
    const double ca = std::cos(angle), sa = std::sin(angle);
    cache.table.resize(static_cast<size_t>(width) * height * 2);
    int32_t *e = cache.table.data();
    for (int r = 0; r < height; ++r) {
        const double v = -1.0 + 2.0 * r / height;
        for (int c = 0; c < width; ++c) {
            // Dividing by the height here as well keeps the pixels square: u and v grow by the
            // same amount per pixel.
            const double u = -a + 2.0 * c / height;
            *e++ = toFixed((centreX + k * (ca * u + sa * v)) / hd);
            *e++ = toFixed((centreY + k * (-sa * u + ca * v)) / vd);
        }
    }
    ++cache.builds;
    return true;
}

// The costly angle mapping is computed only at every step-th point; the pixels between are
// interpolated. A larger step builds faster but follows the curvature less closely.
bool buildFisheyeRemap(RemapCache &cache, int step, int width, int height, const FisheyeView &w) {
    cache.table.clear();
    // Writing the radius test as a negation also refuses NaN.
    if (!sizeAccepted(width, height) || step < 1 || step > 64 || !(w.radius > 0) ||
        !finite({w.cx, w.cy, w.radius, w.pan, w.tilt, w.rotation, w.distance, w.eyeOffset}))
        return false;
    const double hd = goodDivisor(cache.hDivisor), vd = goodDivisor(cache.vDivisor);
    // Grid points in whole source pixels; the extra column and row lie one step beyond.
    const int gw = (width + step - 1) / step, gh = (height + step - 1) / step;
    const int gridW = gw + 1;
    // 64-bit entries leave room for the extrapolated border and for the weighted sums, which can
    // exceed int32.
    std::vector<int64_t> grid(static_cast<size_t>(gridW) * (gh + 1) * 2);
    auto at = [&](int gc, int gr) { return &grid[(static_cast<size_t>(gr) * gridW + gc) * 2]; };
    for (int gr = 0; gr < gh; ++gr) {
        const double v = -1.0 + 2.0 * (gr * step) / height;
        for (int gc = 0; gc < gw; ++gc) {
            const double u = -static_cast<double>(width) / height + 2.0 * (gc * step) / height;
            double alpha, beta, x, y;
            fisheyeAngles(w, u, v, &alpha, &beta);
            pictureFromAngles(w, alpha, beta, &x, &y);
            x = std::clamp(x / hd, -kMaxCoordinate, kMaxCoordinate);
            y = std::clamp(y / vd, -kMaxCoordinate, kMaxCoordinate);
            int64_t *g = at(gc, gr);
            // A point left of or above the picture sends both coordinates to 0, not just the
            // negative one.
            if (x < 0 || y < 0) {
                g[0] = g[1] = 0;
            } else {
                g[0] = static_cast<int64_t>(x) << 15;
                g[1] = static_cast<int64_t>(y) << 15;
            }
        }
    }
    for (int gr = 0; gr < gh; ++gr)
        for (int i = 0; i < 2; ++i) {
            // Continues the last two columns in a straight line: 100 and 110 give 120. With a
            // single column its value is repeated.
            const int64_t last = at(gw - 1, gr)[i], before = gw > 1 ? at(gw - 2, gr)[i] : last;
            at(gw, gr)[i] = 2 * last - before;
        }
    // This loop includes the extra column for the corner point, so the right column has to be
    // filled before it.
    for (int gc = 0; gc <= gw; ++gc)
        for (int i = 0; i < 2; ++i) {
            const int64_t last = at(gc, gh - 1)[i], before = gh > 1 ? at(gc, gh - 2)[i] : last;
            at(gc, gh)[i] = 3 * last - 2 * before;
        }

    int shift = -1;
    // For a power of two the division by step * step becomes a shift: step 8 gives 6, since 64 is
    // 2^6. Other steps keep -1 and are divided.
    for (int s = 0; s <= 6; ++s)
        if (step == (1 << s)) shift = 2 * s;
    const int64_t n = step, n2 = n * n;
    cache.table.resize(static_cast<size_t>(width) * height * 2);
    for (int r = 0; r < height; ++r) {
        const int gr = r / step, j = r % step;
        int32_t *e = &cache.table[static_cast<size_t>(r) * width * 2];
        for (int c = 0; c < width; ++c) {
            const int gc = c / step, i = c % step;
            // The extra column and row mean that gc + 1 and gr + 1 exist even in the last cell, so
            // no edge check is needed.
            const int64_t *g00 = at(gc, gr), *g10 = at(gc + 1, gr), *g01 = at(gc, gr + 1),
                          *g11 = at(gc + 1, gr + 1);
            for (int q = 0; q < 2; ++q) {
                // The four weights always add up to step * step. With step 4, i = 1 and j = 2 they
                // are 6, 2, 6 and 2, together 16.
                const int64_t sum = (n - i) * (n - j) * g00[q] + i * (n - j) * g10[q] + (n - i) * j * g01[q] +
                                    int64_t{i} * j * g11[q];
                int64_t value = shift >= 0 ? sum >> shift : sum / n2;
                value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
                *e++ = static_cast<int32_t>(value);
            }
        }
    }
    ++cache.builds;
    return true;
}

bool remapImage(uint8_t *out, int gridStep, int outPixelStep, int outWidth, int outHeight,
                const RemapSource &src, double hDivisor, double vDivisor, const RemapParams &params,
                RemapCache &cache, bool fisheye) {
    if (!sizeAccepted(outWidth, outHeight) || !sizeAccepted(src.width, src.height)) return false;
    if (outPixelStep < 3 || outPixelStep > 4 || src.pixelStep < 3 || src.pixelStep > 4) return false;
    // The buffer must hold the whole picture in packed rows, because sampleTable checks
    // coordinates but never the buffer size.
    if (!src.pixels || src.size < static_cast<size_t>(src.width) * src.height * src.pixelStep) return false;
    // The divisors are corrected before the comparison below. Otherwise an out-of-range value
    // would differ from the stored one on each call and force a rebuild every time.
    hDivisor = goodDivisor(hDivisor);
    vDivisor = goodDivisor(vDivisor);
    int offX = src.offsetX, offY = src.offsetY;
    // One negative offset cancels both: -5 and 20 become 0 and 0.
    if (offX < 0 || offY < 0) offX = offY = 0;
    // Past any table coordinate an offset only makes the picture black.
    offX = std::min(offX, 1 << 20);
    offY = std::min(offY, 1 << 20);

    const bool stale = cache.table.empty() || cache.outWidth != outWidth || cache.outHeight != outHeight ||
                       cache.srcWidth != src.width || cache.srcHeight != src.height ||
                       cache.gridStep != gridStep || cache.params != params || cache.hDivisor != hDivisor ||
                       cache.vDivisor != vDivisor;
    if (stale) {
        // The key is stored before building because the builders take their divisors from the
        // cache.
        cache.outWidth = outWidth;
        cache.outHeight = outHeight;
        cache.srcWidth = src.width;
        cache.srcHeight = src.height;
        cache.gridStep = gridStep;
        cache.params = params;
        cache.hDivisor = hDivisor;
        cache.vDivisor = vDivisor;
        // In affine mode entries 4 to 7 are the centre x, centre y, angle and scale.
        const bool built =
            fisheye
                ? buildFisheyeRemap(cache, gridStep, outWidth, outHeight, fisheyeFromParams(params))
                : buildAffineRemap(cache, outWidth, outHeight, params[4], params[5], params[6], params[7]);
        if (!built) {
            cache.outWidth = -1;  // refused parameters are tried again next time
            return false;
        }
    }
    // Without an output buffer the call only prepares the table.
    if (!out) return true;

    if (src.pixelStep == 3)
        outPixelStep == 3 ? sampleTable<3, 3>(out, cache, src, offX, offY)
                          : sampleTable<3, 4>(out, cache, src, offX, offY);
    else
        outPixelStep == 3 ? sampleTable<4, 3>(out, cache, src, offX, offY)
                          : sampleTable<4, 4>(out, cache, src, offX, offY);
    return true;
}

bool viewPointToImage(double *x, double *y, const FisheyeView &w, double u, double v) {
    *x = w.cx;
    *y = w.cy;
    // On refusal the outputs already hold the lens centre, set above.
    if (!finite({w.cx, w.cy, w.radius, w.pan, w.tilt, w.rotation, w.distance, w.eyeOffset, u, v}))
        return false;
    double alpha, beta;
    fisheyeAngles(w, u, v, &alpha, &beta);
    // fmod keeps the sign, so a negative remainder needs a full turn added: -pi/2 becomes 3 *
    // pi/2.
    beta = std::fmod(beta, 2 * kPi);
    if (beta < 0) beta += 2 * kPi;
    pictureFromAngles(w, alpha, beta, x, y);
    return true;
}

// The mapping is inverted by Newton's method: starting at the view's centre, each round maps the
// current guess, measures the miss in picture pixels and corrects u and v by a linear estimate.
bool imagePointToView(double *x, double *y, const FisheyeView &w, double tx, double ty, int viewWidth,
                      int viewHeight) {
    *x = 0.0;
    *y = 0.0;
    if (viewWidth < 1 || viewHeight < 1 || !finite({tx, ty})) return false;
    // The view spans -a to a across and -1 to 1 down. For 800 x 400, a is 2 and half is 200, so u
    // = 2 ends as (2 + 2) * 200 = 800.
    const double a = static_cast<double>(viewWidth) / viewHeight;
    const double half = viewHeight / 2.0;
    double u = 0.0, v = 0.0;
    for (int n = 0; n < 100; ++n) {
        double fx, fy, ux, uy, vx, vy;
        if (!viewPointToImage(&fx, &fy, w, u, v)) return false;
        const double ex = tx - fx, ey = ty - fy;
        // Close enough once the miss is under one picture pixel.
        if (ex * ex + ey * ey < 1.0) break;
        viewPointToImage(&ux, &uy, w, u + 0.1, v);
        viewPointToImage(&vx, &vy, w, u, v + 0.1);
        // The derivatives are estimated from points 0.1 further along u and v; together they form
        // the 2 x 2 system solved below.
        const double a11 = (ux - fx) / 0.1, a21 = (uy - fy) / 0.1;
        const double a12 = (vx - fx) / 0.1, a22 = (vy - fy) / 0.1;
        const double det = a11 * a22 - a12 * a21;
        // A nearly singular system has no usable step. The negated form catches NaN too.
        if (!(std::fabs(det) > 1e-12)) return false;
        const double du = (a22 * ex - a12 * ey) / det, dv = (a11 * ey - a21 * ex) / det;
        // A step that would leave the view is not taken: the last guess inside it is returned as a
        // success, so a true result does not promise an exact hit.
        if (!finite({du, dv}) || std::fabs(u + du) > a || std::fabs(v + dv) > 1.0) break;
        u += du;
        v += dv;
        // Still no hit after the hundredth correction counts as failure, and the outputs stay 0.
        if (n == 99) return false;
    }
    *x = (u + a) * half;
    *y = (v + 1.0) * half;
    return true;
}

bool mapViewPoint(double *outX, double *outY, const FisheyeView &view, bool inverse, double inX, double inY,
                  int viewWidth, int viewHeight) {
    // The view size matters only in the inverse direction; the forward one takes u and v already
    // normalised.
    return inverse ? imagePointToView(outX, outY, view, inX, inY, viewWidth, viewHeight)
                   : viewPointToImage(outX, outY, view, inX, inY);
}

bool imagePointAngles(ViewAim *aim, double x, double y, double size, double cx, double cy, double radius) {
    if (!(radius > 0) || !(size > 0) || !finite({x, y, size, cx, cy, radius})) return false;
    aim->azimuth = std::atan2(y - cy, x - cx);
    // The reverse of pictureFromAngles: a point exactly on the radius gives pi/2.
    aim->polar = std::hypot(x - cx, y - cy) * (kPi / 2) / radius;
    // A smaller size gives a larger distance and so a narrower view: size equal to the radius
    // gives 2 - 0.5 = 1.5.
    const double g = 2 * radius / size - size / (2 * radius);
    aim->distance = g;
    aim->eyeOffset = 0.0;
    // Wide selections switch to a fixed distance and move the eye instead. A size of twice the
    // radius gives g = 0, hence distance 1.75 and eye offset 0.5.
    if (g < 0.5) {
        aim->distance = 1.75;
        aim->eyeOffset = 0.5 - g;
    }
    return true;
}

bool panePointAngles(ViewAim *aim, double x, double y, double size, const FisheyeView &view, int paneWidth,
                     int paneHeight) {
    // With a positive distance x and y are pane pixels and are first mapped into the picture
    // through the current view. Otherwise they are used as picture coordinates directly.
    if (view.distance > 0) {
        if (paneHeight < 1) return false;
        const double u = -static_cast<double>(paneWidth) / paneHeight + 2.0 * x / paneHeight;
        const double v = -1.0 + 2.0 * y / paneHeight;
        if (!viewPointToImage(&x, &y, view, u, v)) return false;
    }
    return imagePointAngles(aim, x, y, size, view.cx, view.cy, view.radius);
}

bool defaultViewFit(FisheyeView *view, int viewWidth, int viewHeight, int pictureWidth, int pictureHeight,
                    double maxAngle) {
    if (viewWidth < 1 || viewHeight < 1 || !(view->radius > 0) ||
        !finite({view->cx, view->cy, view->radius, maxAngle}))
        return false;
    const double a = static_cast<double>(viewWidth) / viewHeight, a2 = a * a;
    // The largest circle around the lens centre that stays inside both the lens image and the
    // picture. It limits the angle used below.
    const double rho0 =
        std::min({view->radius, view->cx, view->cy, pictureWidth - view->cx, pictureHeight - view->cy});
    const double theta = std::min(rho0 * (kPi / 2) / view->radius, maxAngle);
    view->pan = view->tilt = view->rotation = 0.0;
    view->distance = 0.8;
    // a2 + 1.64 is the squared ray length V of fisheyeAngles for a view corner at the distance 0.8
    // set above, so the two must change together.
    const double P = std::cos(theta) * (a2 + 1.64);
    const double C = 1.5625 * P * (a2 + 1);
    const double A = (a2 + 1) + (1.25 * (a2 + 1)) * (1.25 * (a2 + 1));
    const double D = C * C - 4 * A * (P * P - (a2 + 1.64));
    // Takes the root only when it is real and not negative; otherwise a square root supplies the
    // offset, so eyeOffset never becomes negative.
    if (D >= 0 && std::sqrt(D) >= C)
        view->eyeOffset = (std::sqrt(D) - C) / (2 * A);
    else
        view->eyeOffset = std::sqrt((a2 + 1.64) / A);
    return true;
}

void drawCircle(const OutlineCanvas &canvas, double cx, double cy, double radius, uint32_t colour) {
    if (!canvasUsable(canvas) || !finite({cx, cy, radius}) || radius < 0) return;
    // A circle wider than the picture's diagonal reaches no pixel of it more than once per step.
    if (radius > 4.0 * kMaxRemapSide) return;
    // Clamped before the cast, since converting a double outside the int range is undefined and
    // the additions below need headroom.
    const int x = static_cast<int>(std::clamp(cx, -1e6, 1e6));
    const int y = static_cast<int>(std::clamp(cy, -1e6, 1e6));
    // One eighth of the circle is computed, up to 45 degrees, and mirrored seven times. For radius
    // 100 the loop ends at 70, where f is 71, so the arcs meet without a gap.
    const int last = static_cast<int>(radius * std::sqrt(2.0) / 2);
    for (int i = 0; i <= last; ++i) {
        const int f = static_cast<int>(std::sqrt(radius * radius - static_cast<double>(i) * i));
        writePixel(canvas, x + i, y + f, colour);
        writePixel(canvas, x - i, y + f, colour);
        writePixel(canvas, x + i, y - f, colour);
        writePixel(canvas, x - i, y - f, colour);
        writePixel(canvas, x + f, y + i, colour);
        writePixel(canvas, x - f, y + i, colour);
        writePixel(canvas, x + f, y - i, colour);
        writePixel(canvas, x - f, y - i, colour);
    }
}

void drawLine(const OutlineCanvas &canvas, double x0, double y0, double x1, double y1, uint32_t colour) {
    if (!canvasUsable(canvas) || !finite({x0, y0, x1, y1})) return;
    const double dx = x1 - x0, dy = y1 - y0;
    // Stepping along the longer axis sets one pixel per column or row, so steep lines get no
    // holes.
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    // Handled before the loop because both differences being 0 would mean a division by zero
    // there.
    if (dx == 0 && dy == 0) {
        writePixel(canvas, static_cast<int>(x0), static_cast<int>(y0), colour);
        return;
    }
    // Only the steps that can land inside the picture are taken.
    const double from = alongX ? std::min(x0, x1) : std::min(y0, y1);
    const double to = alongX ? std::max(x0, x1) : std::max(y0, y1);
    const int limit = alongX ? canvas.width - 1 : canvas.height - 1;
    const int first = static_cast<int>(std::ceil(std::max(from, 0.0)));
    const int end = static_cast<int>(std::floor(std::min(to, static_cast<double>(limit))));
    for (int m = first; m <= end; ++m) {
        if (alongX) {
            const double y = y0 + (m - x0) * dy / dx;
            // The range is tested before the cast, which cuts towards zero and would otherwise
            // turn -0.5 into row 0.
            if (y >= 0 && y < canvas.height) writePixel(canvas, m, static_cast<int>(y), colour);
        } else {
            const double x = x0 + (m - y0) * dx / dy;
            if (x >= 0 && x < canvas.width) writePixel(canvas, static_cast<int>(x), m, colour);
        }
    }
}

}  // namespace nw
