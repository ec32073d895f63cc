/*
 * Turns a decoded picture into the view its channel shows, by remapping it with the display's
 * panorama settings. The dewarp step copies the settings under their lock, finds the channel's
 * base view, chooses plane, whole-circle or perspective parameters, and remaps into the caller's
 * buffer. It works from that copy and takes the lock again just to store a fitted default view or
 * a new selection. For a whole circle it then draws the further views' outlines, placed with the
 * same pane scale that the geometry functions offer to others.
 */
#include "display/pano_dewarp.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "connection/camera_display.h"
#include "connection/timed_mutex.h"

namespace nw {

namespace {

constexpr uint32_t kDewarpVersion = 4004007;  // both sides above this one dewarp
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGrey = 0x888888;

// True for a view that has further views and a fish-eye mode; modes 0 and plane are excluded.
bool isBaseWithViews(const PanoTables &t, int k) {
    return t.extraViews[k] > 0 && t.viewMode[k] != 0 && t.viewMode[k] != kPlaneMode;
}

// The views i + 1 .. i + further views of i, never past the last view.
int lastFurtherView(const PanoTables &t, int base) {
    return std::min(base + t.extraViews[base], kPanoViews - 1);
}

}  // namespace

bool snapshotPano(const PanoSettings &p, PanoTables *t) {
    // One lock covers all the fields, so the copy is consistent and the slow pixel work can run
    // without holding up other users of the settings. On a timeout t is left untouched.
    TimedLock held(&p.mutex);
    if (!held.held()) return false;
    t->pictureWidth = p.pictureWidth;
    t->pictureHeight = p.pictureHeight;
    t->extraViews = p.extraViews;
    t->viewMode = p.viewMode;
    t->params = p.params;
    t->offsetX = p.sourceOffsetX;
    t->offsetY = p.sourceOffsetY;
    t->outputWidth = p.outputWidth;
    t->outputHeight = p.outputHeight;
    t->selectedView = p.selectedView;
    t->baseView = p.baseView;
    t->hoverIndex = p.hoverIndex;
    return true;
}

int basePanoView(const PanoTables &t, int c, int cameras) {
    cameras = std::clamp(cameras, 0, kPanoViews);
    if (c < 0 || c >= kPanoViews) return -1;
    // The lowest matching base wins when ranges overlap. Only the base is limited by cameras, not
    // c: with one camera and extraViews[0] = 3, channels 0 to 3 all have base 0.
    for (int i = 0; i < cameras; ++i)
        if (i <= c && c <= i + t.extraViews[i]) return i;
    return -1;
}

int selectPanoView(PanoSettings &p, int c, int cameras) {
    TimedLock held(&p.mutex);
    if (!held.held()) return -1;
    // Only extraViews is filled in, because basePanoView reads nothing else; if it comes to use
    // another table, that must be copied here too. The lock is held from the lookup to the store,
    // so the range cannot change in between.
    PanoTables t;
    t.extraViews = p.extraViews;
    const int base = basePanoView(t, c, cameras);
    if (base < 0) return -1;
    p.baseView = base;
    p.selectedView = c;
    return base;
}

FisheyeView panoFisheyeView(const PanoTables &t, int base, int view) {
    FisheyeView w;
    w.cx = t.params[kCentreX][base];
    w.cy = t.params[kCentreY][base];
    w.radius = t.params[kRadius][base];
    w.pan = t.params[kPan][view];
    w.tilt = t.params[kTilt][view];
    w.rotation = t.params[kRotation][view];
    w.distance = t.params[kDistance][view];
    w.eyeOffset = t.params[kEyeOffset][view];
    return w;
}

// An unusable base, picture or pane size returns the defaults with valid still false, so callers
// must test it before using the scale.
PanoPaneScale panoPaneScale(const PanoTables &t, int base, int width, int height) {
    PanoPaneScale s;
    if (base < 0 || base >= kPanoViews) return s;
    const double pw = t.pictureWidth[base], ph = t.pictureHeight[base];
    if (pw <= 0 || ph <= 0 || width <= 0 || height <= 0) return s;
    if (t.viewMode[base] == kPlaneMode) {
        s.scaleX = width / pw;
        s.scaleY = height / ph;
    } else {
        // The circular picture fills the height and is centred across.
        s.scaleX = s.scaleY = height / ph;
        // The offset is negative when the pane is wider than the picture: a 1920 x 1920 picture in
        // a 640 x 480 pane has scale 0.25 and offset (1920 - 2560) / 2 = -320, so its left edge
        // lands at pane x 80.
        s.offsetX = (pw - width * ph / height) / 2;
    }
    s.valid = true;
    return s;
}

bool panoOutlineCorners(const PanoTables &t, int base, int view, std::array<double, 8> *c) {
    static constexpr double kU[4] = {-4.0 / 3, -4.0 / 3, 4.0 / 3, 4.0 / 3};
    static constexpr double kV[4] = {-1, 1, 1, -1};
    if (t.viewMode[view] == kPlaneMode) {
        // The corners of the plane mapping of a 4:3 view.
        const double angle = t.params[kRotation][view], k = t.params[kDistance][view] / (2 * 4.0 / 3);
        for (int n = 0; n < 4; ++n) {
            (*c)[2 * n] = t.params[kPan][view] + k * (std::cos(angle) * kU[n] + std::sin(angle) * kV[n]);
            (*c)[2 * n + 1] =
                t.params[kTilt][view] + k * (-std::sin(angle) * kU[n] + std::cos(angle) * kV[n]);
        }
        return std::all_of(c->begin(), c->end(), [](double v) { return std::isfinite(v); });
    }
    const FisheyeView w = panoFisheyeView(t, base, view);
    // One corner that cannot be mapped rejects the whole outline, and c may then be partly filled.
    for (int n = 0; n < 4; ++n)
        if (!viewPointToImage(&(*c)[2 * n], &(*c)[2 * n + 1], w, kU[n], kV[n])) return false;
    return true;
}

void drawPanoOutlines(const OutlineCanvas &canvas, const PanoTables &t, int base, int hover) {
    if (base < 0 || base >= kPanoViews) return;
    const PanoPaneScale s = panoPaneScale(t, base, canvas.width, canvas.height);
    if (!s.valid) return;
    auto paneX = [&](double x) { return (x - s.offsetX) * s.scaleX; };
    auto paneY = [&](double y) { return y * s.scaleY; };
    // Hovering the base view shows its lens circle alone, without the further views' outlines.
    if (hover == base) {
        drawCircle(canvas, paneX(t.params[kCentreX][base]), paneY(t.params[kCentreY][base]),
                   t.params[kRadius][base] * s.scaleY, kRed);
        return;
    }
    const int first = base + 1, last = lastFurtherView(t, base);
    if (last < first) return;
    const int count = last - first + 1;
    // The walk starts at the hovered view and wraps round, so the blue outlines are those next to
    // it. With views 1 to 6 and hover 5 the order is 5, 6, 1, 2, 3, 4: 5 is red, 6, 1 and 2 are
    // blue, 3 and 4 are grey.
    const int start = hover >= first && hover <= last ? hover : first;
    for (int n = 0; n < count; ++n) {
        const int view = first + (start - first + n) % count;
        std::array<double, 8> c;
        if (!panoOutlineCorners(t, base, view, &c)) continue;
        const uint32_t colour = view == hover ? kRed : n <= 3 ? kBlue : kGrey;
        for (int e = 0; e < 4; ++e) {
            const int f = (e + 1) % 4;
            drawLine(canvas, paneX(c[2 * e]), paneY(c[2 * e + 1]), paneX(c[2 * f]), paneY(c[2 * f + 1]),
                     colour);
        }
    }
}

// Returns false when the picture is to be used as it came. Width and height change only on
// success, but out may have been resized or written before a failure.
bool PanoDewarper::applyDewarp(CameraDisplay &d, const uint8_t *pixels, int *width, int *height,
                               int bytesPerPixel, std::vector<uint8_t> &out) {
    PanoSettings *p = d.panoSettings;
    if (p == nullptr || d.serverVersion <= kDewarpVersion || clientVersion_ <= kDewarpVersion) return false;
    if (*width < 2 || *height < 2 || *width > kMaxRemapSide || *height > kMaxRemapSide) return false;
    if (bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    const int k = d.cameraByte;
    if (k >= kPanoViews) return false;
    PanoTables t;
    if (!snapshotPano(*p, &t) || t.viewMode[k] == 0) return false;
    const int base = basePanoView(t, k, d.numCams);
    if (base < 0) return false;

    // Rounds each output side down to a multiple of 8, so 1003 becomes 1000 and a side under 8
    // becomes 0, which is refused below.
    const int outW = std::min(t.outputWidth, kMaxRemapSide) / 8 * 8;
    const int outH = std::min(t.outputHeight, kMaxRemapSide) / 8 * 8;
    if (outW <= 0 || outH <= 0) return false;
    const double hDiv = d.hDivisor, vDiv = d.vDivisor;
    // Divisors outside 1 to 4 count as 1 here. They estimate the full picture size when the
    // settings have none: a picture 640 wide with divisor 2 counts as 1280.
    const double effH = hDiv >= 1 && hDiv <= 4 ? hDiv : 1, effV = vDiv >= 1 && vDiv <= 4 ? vDiv : 1;
    const double pictureW = t.pictureWidth[base] > 0 ? t.pictureWidth[base] : *width * effH;
    const double pictureH = t.pictureHeight[base] > 0 ? t.pictureHeight[base] : *height * effV;

    RemapParams params{};
    bool fisheye = false;
    bool outlines = false;
    if (t.viewMode[k] == kPlaneMode) {
        // Written as a negation so that a NaN scale is refused along with zero and negative ones.
        if (!(t.params[kDistance][k] > 0)) return false;
        params = {0,
                  0,
                  0,
                  0,
                  t.params[kPan][k],
                  t.params[kTilt][k],
                  t.params[kRotation][k],
                  t.params[kDistance][k]};
    } else if (k == base && isBaseWithViews(t, k)) {
        // The whole circle, fitted to the output height.
        params = {0, 0, 0, 0, pictureW / 2, pictureH / 2, 0, pictureH * outW / outH};
        outlines = (t.viewMode[k] & 1) != 0;
        // Puts the size used for the remap into the local copy, because panoPaneScale rejects a
        // missing size and the outlines would then not be drawn. The shared settings are not
        // changed.
        t.pictureWidth[base] = static_cast<int32_t>(pictureW);
        t.pictureHeight[base] = static_cast<int32_t>(pictureH);
    } else {
        FisheyeView w = panoFisheyeView(t, base, k);
        // Both values at zero mark a view that has not been set up yet.
        if (t.params[kDistance][k] == 0 && t.params[kEyeOffset][k] == 0) {
            if (!defaultViewFit(&w, outW, outH, static_cast<int>(pictureW), static_cast<int>(pictureH),
                                kPi / 2))
                return false;
            // The fit is computed before the lock is taken, to hold it briefly. Once stored, a
            // non-zero distance or eye offset makes later frames skip the fit; if the lock times
            // out, nothing is stored and the next frame tries again.
            TimedLock held(&p->mutex);
            if (!held.held()) return false;
            p->params[kPan][k] = w.pan;
            p->params[kTilt][k] = w.tilt;
            p->params[kRotation][k] = w.rotation;
            p->params[kDistance][k] = w.distance;
            p->params[kEyeOffset][k] = w.eyeOffset;
        }
        params = {w.cx, w.cy, w.radius, w.pan, w.tilt, w.rotation, w.distance, w.eyeOffset};
        fisheye = true;
    }

    // Kept with the settings rather than in this call, so that it lasts from frame to frame.
    if (!p->remapCache) p->remapCache = std::make_shared<RemapCache>();
    const size_t outBytes = static_cast<size_t>(outW) * outH * bytesPerPixel;
    // The buffer only grows, so it can be longer than the picture; its used part follows from the
    // returned width and height.
    if (out.size() < outBytes) out.resize(outBytes);
    const RemapSource src{pixels,        static_cast<size_t>(*width) * *height * bytesPerPixel,
                          *width,        *height,
                          bytesPerPixel, t.offsetX,
                          t.offsetY};
    if (!remapImage(out.data(), kFisheyeGridStep, bytesPerPixel, outW, outH, src, hDiv, vDiv, params,
                    *p->remapCache, fisheye))
        return false;

    if (outlines) {
        {
            // A channel newly shown selects its first further view for editing.
            TimedLock held(&p->mutex);
            // Runs only when the outlined channel changes; otherwise each frame would overwrite
            // the view the user has since selected. If the lock is not obtained, the outlines are
            // still drawn and a later frame makes the selection.
            if (held.held() && p->outlineChannel != k) {
                p->outlineChannel = k;
                p->selectedView = t.extraViews[k] != 0 ? k + 1 : k;
                p->baseView = base;
            }
        }
        const OutlineCanvas canvas{out.data(), outW, outH, bytesPerPixel, d.codec == 0};
        drawPanoOutlines(canvas, t, base, t.hoverIndex);
    }
    *width = outW;
    *height = outH;
    return true;
}

}  // namespace nw
