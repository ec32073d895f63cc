// A display's video output: an off-screen back surface of the display's output
// size in which every frame is composed, one surface per tile holding the
// latest decoded picture, the shared overlay bitmaps, and the presenter that
// shows the finished back surface in the pane. Also the display's pipeline
// state that the session record does not hold (frame statistics, decoded
// picture size, reused picture buffers, AVI export state).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/display_pane.h"
#include "display/overlay_bitmaps.h"
#include "display/pipeline_hooks.h"
#include "display/presenter.h"
#include "display/surface.h"

namespace nw {

struct CameraDisplay;

// One tile of the picture: which part of the decoded picture it covers and the
// surface holding its latest picture. The session builds the tiles from the
// view regions of the handshake and selects the current tile per frame.
struct Tile {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // source rectangle, picture coordinates
    std::unique_ptr<Surface> surface;
    int surfaceWidth = 0, surfaceHeight = 0;
    int lastWidth = 0, lastHeight = 0;
    int rightEdge = 0, bottomEdge = 0;  // each adds one picture pixel to the extent drawn
};

// The frame-interval statistics, in microseconds since the display started.
struct FrameStatistics {
    int64_t lastFrame = 0;
    int64_t lastInterval = 0;
    int64_t intervalSum = 0;
    int64_t frameCount = 0;
    uint64_t averageInterval = 0;
};

struct PipelineState {
    FrameStatistics stats;
    int pictureWidth = 0, pictureHeight = 0;  // decoded size, after dewarping
    int overlayWidth = 0, overlayHeight = 0;  // the copy the overlays and tiles use
    const uint8_t *currentPicture = nullptr;  // set while the picture is rendered
    std::vector<uint8_t> decodeBuffer;        // reused from frame to frame
    std::vector<uint8_t> dewarpBuffer;
    // The next tile surface, decoded into directly; touched only by the
    // display's own thread outside the image lock.
    std::unique_ptr<Surface> staging;
    // The current tile's surface holds the picture reduced by this divisor
    // (its sides rounded up); the tile's sizes stay the picture's own.
    int tileDivisor = 1;
    // A picture that fills the back surface one to one is decoded straight
    // into it: then the back surface holds it, not yet drawn over, and the
    // current tile's surface lacks it (it is decoded again from the display's
    // compressed frame should a render need the tile). Both under the image lock.
    bool backHoldsPicture = false;
    bool tileLacksPicture = false;
    std::atomic<int> aviExportState{0};  // set by the export; 2 = no frames wanted
    std::atomic<int> aviCaption{0};      // frames carry their capture time
};

// What the display set-up gives the video output.
struct VideoOutputSetup {
    Presenter *presenter = nullptr;
    DisplayPane *pane = nullptr;
    PictureLoader *loader = nullptr;  // overlay bitmaps; none loaded without it
    PixelFormat format = PixelFormat::xrgb32();
    PipelineHooks hooks;
};

class VideoOutput {
public:
    // Magnify box, picture pixels.
    int32_t boxLeft = 200, boxTop = 200, boxRight = 300, boxBottom = 300;
    // The ten shared overlay bitmaps (null = not loaded).
    std::array<Surface *, kOverlayBitmapCount> overlays{};
    std::shared_ptr<const OverlayBitmaps> sharedOverlays;
    // The presenter stands for the primary surface; attached while set up.
    bool primaryAttached = false;
    std::unique_ptr<Surface> back;
    bool initialised = false;  // the drawing layer is set up
    // Magnify view angles, degrees.
    float pan = 0.0f, tilt = 0.0f, rotation = 0.0f;
    int32_t boxSet = 0;
    int32_t boxHalfHeight = 100, boxHalfWidth = 100;
    std::vector<Tile> tiles;
    int32_t currentTile = 0;
    float viewX = 0.0f, viewY = 0.0f, viewZ = 1.0f;

    // Set by the main window after a screen-mode switch: everything is
    // re-created before the next frame is drawn.
    std::atomic<bool> reinitRequested{false};

    Presenter *presenter = nullptr;
    DisplayPane *pane = nullptr;
    PictureLoader *loader = nullptr;
    PixelFormat format = PixelFormat::xrgb32();
    PipelineHooks hooks;
    PipelineState pipeline;
};

// Creates the display's video output, sets it up and, on success, clears the
// back surface to black and presents it. 1 on success, 0 when the set-up
// failed (the display then has an output without surfaces).
int vo_Create(CameraDisplay &display, const VideoOutputSetup &setup);
int vo_Init(CameraDisplay &display);
int vo_InitSurfaces(CameraDisplay &display);
void vo_LoadOverlays(CameraDisplay &display);
int vo_Release(CameraDisplay &display);
int releaseAll(CameraDisplay &display);
int vo_RecreateSurfaces(CameraDisplay &display);
int vo_Present(CameraDisplay &display);
void vo_ClearAndPresent(CameraDisplay &display);
// Frees the display's video output (with the display).
void vo_Free(CameraDisplay &display);

// Stretched copy of a surface into the back surface at the destination
// rectangle. Source: the display's visible picture window when asked, else
// the whole source. With the colour key, black source pixels are not copied
// (the key goes with the blit, so a shared bitmap's state is never changed).
int blitToBack(CameraDisplay &display, Surface *surface, int sourceWidth, int sourceHeight, int left, int top,
               int right, int bottom, bool colourKey, bool useViewWindow);

// An off-screen surface of the display's format; reports a failure to the
// user and gives null.
std::unique_ptr<Surface> createImageSurface(CameraDisplay &display, int width, int height);

std::unique_ptr<Surface> loadBitmapSurface(CameraDisplay &display, const std::string &fileName);

// Back-surface rectangle of a tile in a pane of paneWidth x paneHeight showing
// a picture of pictureWidth x pictureHeight (both not 0).
Rect tileRectangle(const Tile &tile, int paneWidth, int paneHeight, int pictureWidth, int pictureHeight);

// Where the back surface goes in the pane: at the top-left with the output
// size, or in the inset while the AVI export buttons show.
Rect presentRectangle(int paneWidth, int paneHeight, int outputWidth, int outputHeight, bool aviButtonsShown);

}  // namespace nw
