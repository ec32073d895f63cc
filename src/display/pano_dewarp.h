// Dewarping of a display's decoded pictures with its panorama settings, the
// outlines of the further views drawn into a base view, and the geometry
// that links a base view's pane pixels to its picture.
//
// What a channel k shows (mode of k, base view i of k):
// - mode 0: the picture as it came;
// - plane view (3): the picture turned and scaled about (pan = centre x,
//   tilt = centre y) by the rotation and plane distance (= scale) of k;
//   a scale of 0 leaves the picture as it came;
// - fish-eye base view with further views: the whole circular picture,
//   centred and fitted to the output height, with the further views'
//   outlines when bit 0 of its mode is set;
// - any other fish-eye view: the perspective view of k on the circle of i
//   (the default view that fits the camera is filled in once when k has
//   neither a plane distance nor an eye offset).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "connection/pano_settings.h"
#include "display/dewarp_mapping.h"
#include "display/pipeline_hooks.h"

namespace nw {

struct CameraDisplay;

// The tables of a PanoSettings copied out under its lock.
struct PanoTables {
    std::array<int32_t, kPanoViews> pictureWidth{};
    std::array<int32_t, kPanoViews> pictureHeight{};
    std::array<int32_t, kPanoViews> extraViews{};
    std::array<int32_t, kPanoViews> viewMode{};
    std::array<std::array<double, kPanoViews>, 8> params{};
    int32_t offsetX = 0, offsetY = 0;
    int32_t outputWidth = 0, outputHeight = 0;
    int32_t selectedView = 0, baseView = 0, hoverIndex = -1;
};
// False when the lock could not be taken in time.
bool snapshotPano(const PanoSettings &p, PanoTables *out);

enum PanoParam { kRotation = 0, kPan, kTilt, kRadius, kDistance, kEyeOffset, kCentreX, kCentreY };
constexpr int kPlaneMode = 3;

// The base view of channel c among the first cameras views: the first i with
// i <= c <= i + further views of i; -1 when there is none.
int basePanoView(const PanoTables &t, int channel, int cameras);
// Selects view c: remembers its base view and c. -1 when c has no base view.
int selectPanoView(PanoSettings &p, int channel, int cameras);

// The lens circle of base view i with the view parameters of view k.
FisheyeView panoFisheyeView(const PanoTables &t, int base, int view);

// How a base view's picture sits in its pane: pane = (picture - offset) * scale.
struct PanoPaneScale {
    double scaleX = 1.0, scaleY = 1.0, offsetX = 0.0;
    bool valid = false;
};
PanoPaneScale panoPaneScale(const PanoTables &t, int base, int width, int height);

// The four corners of view k's 4:3 outline in picture pixels (false when
// they cannot be mapped).
bool panoOutlineCorners(const PanoTables &t, int base, int view, std::array<double, 8> *corners);

// Draws the outlines of base view's further views (or, when the base view
// itself is hovered, its circle) into a width x height picture of canvas.
void drawPanoOutlines(const OutlineCanvas &canvas, const PanoTables &t, int base, int hover);

// The pipeline's dewarp step.
class PanoDewarper : public PictureDewarper {
public:
    explicit PanoDewarper(uint32_t clientVersion) : clientVersion_(clientVersion) {}
    bool applyDewarp(CameraDisplay &display, const uint8_t *pixels, int *width, int *height,
                     int bytesPerPixel, std::vector<uint8_t> &out) override;

private:
    uint32_t clientVersion_;
};

}  // namespace nw
