// The panorama settings of a display: per view (0..15) the picture size it
// refers to, how many further views belong to it, its mode and eight view
// parameters; the server sends them at login and the client may override
// the parameters from a local file per server. The dewarping and the mouse
// editing that use the remaining fields belong to the display pipeline.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "connection/timed_mutex.h"

namespace nw {

struct CameraDisplay;
struct RemapCache;

constexpr int kPanoViews = 16;
// The largest picture side a view may name; a larger or negative one is unknown (0).
constexpr int32_t kMaxPanoPictureSide = 16384;

struct PanoSettings {
    int32_t sourceOffsetX = 0;
    int32_t sourceOffsetY = 0;
    int32_t baseView = 0;
    int32_t hoverIndex = -1;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    int32_t selectedView = 0;
    int32_t dragState = 0;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    int32_t dragMode = 0;
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;

    // The four integer tables: picture width, picture height, further views
    // of a base view, mode (0 not dewarped, 3 plane view, else fish-eye; bit
    // 0 = draw the outlines).
    std::array<int32_t, kPanoViews> pictureWidth{};
    std::array<int32_t, kPanoViews> pictureHeight{};
    std::array<int32_t, kPanoViews> extraViews{};
    std::array<int32_t, kPanoViews> viewMode{};
    // The eight double tables, in wire and file order: rotation, pan, tilt,
    // circle radius, plane distance, eye offset, circle centre x and y.
    std::array<std::array<double, kPanoViews>, 8> params{};

    CameraDisplay *display = nullptr;

    // Drag helpers of the mouse editing.
    double anchorImageX = 0.0;
    double anchorImageY = 0.0;
    double savedCentreX = 0.0;
    double savedCentreY = 0.0;
    double savedRadius = 0.0;
    std::array<double, 5> savedView{};
    double anchorAngle = 0.0;
    double anchorZoom = 0.0;
    double edgeDirectionX = 0.0;
    double edgeDirectionY = 0.0;

    // The channel whose outlines were drawn last (-1 = none yet).
    int32_t outlineChannel = -1;

    // The dewarping table, built and used by the session thread only.
    std::shared_ptr<RemapCache> remapCache;

    // Guards every field above: the user-interface thread edits views while
    // the session thread dewarps frames with them.
    mutable CTimedMutex mutex;
};

// Holds the integer tables as they came from a server to what they can be:
// picture sides 0..kMaxPanoPictureSide (else 0), further views 0..15 (a view
// cannot have more followers than there are views), modes 0..255 (else 0).
void BoundPanoTables(PanoSettings &p);

}  // namespace nw
