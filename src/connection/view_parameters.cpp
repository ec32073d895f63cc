/*
 * Applies the user's view changes to a CameraDisplay and to the MagnifyView that the video layer
 * holds for it. The public setters that take an id look the display up first and do nothing when
 * it is gone. Those that change the magnify view fetch it, alter it and hand it back with
 * setMagnifyView. Repaints are asked for after the param or image lock has been released.
 */
#include "connection/view_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/pano_settings.h"
#include "connection/socket_helpers.h"
#include "connection/timed_mutex.h"

namespace nw {
namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The param lock of a setter: a wait that runs out, or a failed release, ends
// the program with the setter's texts. A display without the lock (not set
// up by the lifecycle) is changed without one.
class ParamLock {
public:
    ParamLock(CameraDisplay &d, const char *lockFailure, const char *unlockFailure)
        : mutex_(d.paramMutex.get()), unlockFailure_(unlockFailure) {
        if (mutex_) LockOrExit(*mutex_, lockFailure);
    }
    // Runs at the end of the scope, so early returns release the lock too. The display must
    // outlive this object, which only borrows its mutex.
    ~ParamLock() {
        if (mutex_) UnlockOrExit(*mutex_, unlockFailure_);
    }
    ParamLock(const ParamLock &) = delete;
    ParamLock &operator=(const ParamLock &) = delete;

private:
    CTimedMutex *mutex_;
    const char *unlockFailure_;
};

// A point of the picture normalised to -1..1 from the centre (0 for a picture
// without a size).
struct Normalised {
    double nx = 0.0, ny = 0.0;
};

// On a 640 pixel wide picture x = 480 gives (480 - 320) / 320 = 0.5. Points outside the picture
// are not clamped and go beyond -1..1.
Normalised normalise(double x, double y, int width, int height) {
    Normalised n;
    if (width > 0) n.nx = (x - width / 2.0) / (width / 2.0);
    if (height > 0) n.ny = (y - height / 2.0) / (height / 2.0);
    return n;
}

// The view angles and direction looking at the normalised point.
struct ViewDirection {
    double angle = 0.0;   // atan2(ny, nx)
    double radius = 0.0;  // distance from the centre as an angle, radians
};

// Treats the distance from the centre as an angle, with 1.0 meaning 90 degrees, and writes pan,
// tilt and a direction of length 1 into mv. For (0.5, 0) the angle is 0 and the radius pi / 4, so
// tilt is 45, viewZ about 0.707 and viewX about -0.707. The centre gives tilt 0 and the direction
// (0, 0, 1). A picture corner lies at about 127 degrees, where viewZ is negative.
ViewDirection lookAt(const Normalised &n, MagnifyView &mv) {
    ViewDirection v;
    v.angle = std::atan2(n.ny, n.nx);
    v.radius = std::sqrt(n.nx * n.nx + n.ny * n.ny) * std::numbers::pi / 2.0;
    mv.pan = static_cast<float>(-v.angle * kDegreesPerRadian);
    mv.tilt = static_cast<float>(v.radius * kDegreesPerRadian);
    mv.viewZ = static_cast<float>(std::cos(v.radius));
    mv.viewY = static_cast<float>(std::sin(v.radius) * std::sin(v.angle));
    mv.viewX = static_cast<float>(-std::sin(v.radius) * std::cos(v.angle));
    return v;
}

void clampInto(double &value, double low, double high) {
    if (value < low) value = low;
    if (value > high) value = high;
}

}  // namespace

void setZoom(CameraDisplay *d, double value) {
    if (!d) return;
    ParamLock lock(*d, "param mutex failure in setZoom", "param mutex unlock failure in setZoom");
    d->zoom = value;
}

// Takes the param lock before the command lock; other code that needs both must keep this order or
// risk a deadlock. The socket is read only once both are requested, and a partly sent packet
// counts as a failure.
bool PtzAction(CameraDisplay *d, int32_t code, int32_t first, int32_t second) {
    if (!d) return false;
    ParamLock param(*d, "param mutex failure in PtzAction", "param mutex unlock failure in PtzAction");
    TimedLock command(d->commandMutex.get());
    const auto packet = PtzPacket{code, first, second}.bytes();
    if (SendAll(d->socket.load(), packet.data(), static_cast<int>(packet.size())) !=
        static_cast<int>(packet.size())) {
        std::fputs("send packet (action) failed\n", stderr);
        return false;
    }
    return true;
}

std::string replaceColons(std::string text) {
    std::replace(text.begin(), text.end(), ':', ';');
    return text;
}

// missingFormat goes straight to fprintf, so it must hold one %d for the id. Null makes an unknown
// id silent.
CameraDisplay *ViewParameters::find(int id, const char *missingFormat) const {
    CameraDisplay *d = context_.displays().find(id);
    if (!d && missingFormat) std::fprintf(stderr, missingFormat, id);
    return d;
}

// Without a tile size the old rectangle stays, but the sliders and the repaint are still handled.
void ViewParameters::updateMagnBox(CameraDisplay &d, bool repaint) const {
    int width = 0, height = 0;
    if (context_.videoLayer().firstTileSize(d, width, height) && width > 0 && height > 0) {
        const double W = width, H = height;
        // A larger boxSize gives a smaller box: 28 covers the whole tile, 128 half of each side.
        const double f = (228.0 - d.boxSize) * 0.005;
        const double w = f * W, h = f * H;
        double pan = d.boxPan, tilt = d.boxTilt;
        // Pan and tilt run over 180 degrees across the tile with 90 in the middle. With W = 640
        // and w = 320 pan is held within 45..135; at 135 left becomes 160 + 640 * 45 / 180 = 320
        // and the right edge 640, exactly the tile's border.
        clampInto(pan, 90.0 + (w - W) / 2.0 / W * 180.0, 90.0 + (W - w) / 2.0 / W * 180.0);
        clampInto(tilt, 90.0 + (h - H) / 2.0 / H * 180.0, 90.0 + (H - h) / 2.0 / H * 180.0);
        d.boxPan = pan;
        d.boxTilt = tilt;
        const double left = (W - w) / 2.0 + W * (pan - 90.0) / 180.0;
        const double top = (H - h) / 2.0 + H * (tilt - 90.0) / 180.0;
        d.magnifyLeft = static_cast<float>(left);
        d.magnifyRight = static_cast<float>(left + w);
        d.magnifyTop = static_cast<float>(top);
        d.magnifyBottom = static_cast<float>(top + h);
    }
    DisplayHost &ui = context_.ui();
    if (ui.isCurrentDisplay(d))
        ui.showMagnifySliders(static_cast<int>(d.boxTilt), static_cast<int>(d.boxPan));
    if (repaint) ui.repaintPane(d);
}

// A display in capture state 2 is left alone, without a repaint.
void ViewParameters::calcMagnBox(int id, int x, int y) const {
    CameraDisplay *d = find(id, "calculateMagnifyBox: could not find window from id#%d\n");
    if (!d || d->captureState.load() == 2) return;
    {
        ParamLock lock(*d, "param mutex failure in calcMagnBox", "param mutex unlock failure in calcMagnBox");
        VideoLayer &video = context_.videoLayer();
        MagnifyView mv = video.magnifyView(*d);
        const int W = d->pictureWidth, H = d->pictureHeight;
        // The edges stay as they are here; their middle is needed only to derive the direction and
        // rotation below.
        if (x == -1 && y == -1) {
            x = (mv.boxLeft + mv.boxRight) / 2;
            y = (mv.boxTop + mv.boxBottom) / 2;
        } else {
            // The half sizes are relative to a picture 700 wide and high. A half width of 100 on a
            // 640 pixel picture gives 64000 / 700 = 91 after integer division; multiplying first
            // keeps that precision.
            mv.boxLeft = x - mv.boxHalfWidth * W / 700;
            mv.boxTop = y - mv.boxHalfHeight * H / 700;
            mv.boxRight = x + mv.boxHalfWidth * W / 700;
            mv.boxBottom = y + mv.boxHalfHeight * H / 700;
        }
        mv.boxSet = 1;
        const Normalised n = normalise(x, y, W, H);
        const ViewDirection v = lookAt(n, mv);
        // A rotation set by the user wins; 0 means none is set, and the position decides: at (0.5,
        // 0.5) it is 0.25 * 45 = 11.25.
        mv.rotation = static_cast<float>(d->rot != 0.0 ? d->rot : n.nx * n.ny * 45.0);
        video.setMagnifyView(*d, mv);
        std::fprintf(stderr, "calculateMagnify (%d, %d), phi=%f, theta=%f\n", x, y, v.radius, v.angle);
    }
    context_.ui().repaintPane(*d);
}

// Takes the edges as given, where calcMagnBox derives them from the half sizes. The middle is
// computed in doubles, so an odd width keeps its half pixel.
void ViewParameters::setMagnBox(int id, int left, int top, int right, int bottom) const {
    CameraDisplay *d = find(id, "setMagnifyBox: could not find window from id#%d\n");
    if (!d || d->captureState.load() == 2) return;
    {
        ParamLock lock(*d, "param mutex failure in setMagnBox", "param mutex unlock failure in setMagnBox");
        VideoLayer &video = context_.videoLayer();
        MagnifyView mv = video.magnifyView(*d);
        mv.boxSet = 1;
        const Normalised n =
            normalise((left + right) / 2.0, (top + bottom) / 2.0, d->pictureWidth, d->pictureHeight);
        const ViewDirection v = lookAt(n, mv);
        if (d->rot != 0.0) {
            mv.rotation = static_cast<float>(d->rot);
        } else {
            const double scale = d->fisheyeScale;
            // The fish-eye scale enters squared because both coordinates are divided by it: (0.5,
            // 0.5) at scale 0.5 gives 0.25 / 0.25 * 45 = 45. The test for 0 avoids a division by
            // zero.
            mv.rotation = static_cast<float>(scale != 0.0 ? n.ny * n.nx / (scale * scale) * 45.0 : 0.0);
        }
        mv.boxLeft = left;
        mv.boxTop = top;
        mv.boxRight = right;
        mv.boxBottom = bottom;
        video.setMagnifyView(*d, mv);
        std::fprintf(stderr, "setMagnify (%d, %d), phi=%f, theta=%f\n", left, top, v.radius, v.angle);
    }
    context_.ui().repaintPane(*d);
}

void ViewParameters::setRotation(int id, double rotation) const {
    CameraDisplay *d = find(id, "setRotation: could not find window from id#%d\n");
    if (!d) return;
    {
        ParamLock lock(*d, "param mutex failure in setRot", "param mutex unlock failure in SetRot");
        // Kept in the display as well as in the view, because calcMagnBox and setMagnBox read it
        // back on the next move. Setting 0 lets them derive the rotation from the position again.
        d->rot = rotation;
        VideoLayer &video = context_.videoLayer();
        MagnifyView mv = video.magnifyView(*d);
        mv.rotation = static_cast<float>(rotation);
        video.setMagnifyView(*d, mv);
    }
    context_.ui().repaintPane(*d);
}

void ViewParameters::setBoxSize(int id, double size) const {
    CameraDisplay *d = find(id, "setRotation: could not find window from id#%d\n");
    if (!d) return;
    VideoLayer &video = context_.videoLayer();
    MagnifyView mv = video.magnifyView(*d);
    // Both half sizes get the same value, so 75 gives 100 each; calcMagnBox then scales them by
    // the picture's width and height.
    mv.boxHalfHeight = mv.boxHalfWidth = static_cast<int32_t>(size * 4.0 / 3.0);
    video.setMagnifyView(*d, mv);
    // Turns the new half sizes into edges, moves the box to the picture's centre and repaints. It
    // takes the param lock itself.
    calcMagnBox(id, d->pictureWidth / 2, d->pictureHeight / 2);
}

// Only stores the value: no repaint follows, and an unknown id is ignored without a message.
void ViewParameters::setPhi(int id, double value) const {
    CameraDisplay *d = find(id, nullptr);
    if (!d) return;
    ParamLock lock(*d, "param mutex failure in setPhi", "param mutex unlock failure in SetPhi");
    d->phi = value;
}

void ViewParameters::setTheta(int id, double value) const {
    CameraDisplay *d = find(id, nullptr);
    if (!d) return;
    ParamLock lock(*d, "param mutex failure in setThet", "param mutex unlock failure in SetTheta");
    d->theta = value;
}

void ViewParameters::setZoomTo(int id, double value) const {
    CameraDisplay *d = find(id, "setZoomTo: could not find window from id#%d\n");
    if (!d) return;
    // setZoom has released the param lock again when the repaint is asked for.
    setZoom(d, value);
    if (d->fisheyeFlag) context_.ui().repaintPane(*d);
}

// An 800 x 700 pane gives an 800 x 600 picture at left 0 and top (700 - 600 - 10) / 2 = 45. With
// the fish-eye flag it becomes 600 x 600 at left 100. The height follows from the width alone, so
// in a low pane top turns negative.
void ViewParameters::layoutDisplay(CameraDisplay &d) const {
    int paneWidth = 0, paneHeight = 0;
    context_.ui().paneSize(d, paneWidth, paneHeight);
    d.pictureWidth = paneWidth;
    d.pictureHeight = paneWidth * 3 / 4;
    if (d.fisheyeFlag) d.pictureWidth = d.pictureHeight = std::min(d.pictureWidth, d.pictureHeight);
    d.pictureLeft = (paneWidth - d.pictureWidth) / 2;
    d.pictureTop = (paneHeight - d.pictureHeight - 10) / 2;
}

// When the image mutex exists but cannot be taken, neither layout nor pano settings change. The
// pano mutex is taken inside the image mutex and released before the layout is computed.
void ViewParameters::setDisplayScale(CameraDisplay &d, double /*scale*/) const {
    // The picture follows the pane; the scale itself changes nothing here.
    if (d.imageMutex && !LockOrReport(*d.imageMutex, "image mutex failure in setDisplayScale")) return;
    if (d.panoSettings) {
        TimedLock lock(&d.panoSettings->mutex);
        d.panoSettings->outputWidth = d.pictureWidth;
        d.panoSettings->outputHeight = d.pictureHeight;
    }
    layoutDisplay(d);
    if (d.imageMutex) UnlockOrReport(*d.imageMutex, "image mutex unlock failure");
    context_.ui().repaintPane(d);
}

}  // namespace nw
