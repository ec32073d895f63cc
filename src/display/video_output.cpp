/*
 * Manages the drawing state of one display: the back surface, the overlay bitmaps and the path to
 * the presenter. vo_Create attaches a fresh VideoOutput and initialises it, which builds the
 * surfaces first and loads the overlays afterwards. Pictures are drawn with blitToBack and shown
 * with vo_Present, which passes the back surface to the presenter. vo_Release drops the resources
 * but keeps the VideoOutput, while vo_Free removes that as well.
 */
#include "display/video_output.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "connection/camera_display.h"
#include "connection/diagnostics.h"
#include "display/image_lock.h"

namespace nw {
namespace {

VideoOutput *outputOf(CameraDisplay &d) { return d.videoOutput; }

// The picture flag falls together with the back surface, since a newly made one holds no picture
// yet.
void releaseSurfaces(VideoOutput &vo) {
    vo.back.reset();
    vo.pipeline.backHoldsPicture = false;
    vo.primaryAttached = false;
}

}  // namespace

// Replaces an existing output. If initialisation fails, the new VideoOutput stays attached to the
// display until vo_Free or the next vo_Create removes it.
int vo_Create(CameraDisplay &display, const VideoOutputSetup &setup) {
    vo_Free(display);
    auto *vo = new VideoOutput;
    vo->presenter = setup.presenter;
    vo->pane = setup.pane;
    vo->loader = setup.loader;
    vo->format = setup.format;
    vo->hooks = setup.hooks;
    display.videoOutput = vo;
    if (!vo_Init(display)) return 0;
    vo_ClearAndPresent(display);
    return 1;
}

int vo_Init(CameraDisplay &display) {
    VideoOutput *vo = outputOf(display);
    if (!vo) {
        logMessage("DirectDrawCreate FAILED");
        return 0;
    }
    // The log texts name DirectDraw calls, but what is tested here is just the depth of the
    // configured format.
    if (vo->format.bitsPerPixel != 16 && vo->format.bitsPerPixel != 24 && vo->format.bitsPerPixel != 32) {
        logMessage("QueryInterface FAILED");
        return 0;
    }
    // Set before the surfaces are built, so that vo_Release also cleans up after an initialisation
    // that fails halfway.
    vo->initialised = true;
    if (!vo_InitSurfaces(display)) {
        logMessage("vo_InitSurfaces FAILED");
        return 0;
    }
    vo_LoadOverlays(display);
    return 1;
}

int vo_InitSurfaces(CameraDisplay &display) {
    VideoOutput *vo = outputOf(display);
    if (!vo || !vo->pane) {
        logMessage("SetCooperativeLevel FAILED");
        return 0;
    }
    if (!vo->presenter) {
        logMessage("CreateSurface FAILED");
        return 0;
    }
    // vo_Present does nothing until this is set; releaseSurfaces clears it again.
    vo->primaryAttached = true;
    vo->back = Surface::create(display.pictureWidth, display.pictureHeight, vo->format);
    if (!vo->back) {
        logMessage("CreateSurface2 FAILED");
        return 0;
    }
    // Sets every byte, so the surface starts white; vo_Create then blackens it through
    // vo_ClearAndPresent.
    vo->back->fillBytes(0xFF);
    // Reached only on success, so a failed attempt leaves the request standing.
    vo->reinitRequested = false;
    return 1;
}

void vo_LoadOverlays(CameraDisplay &display) {
    VideoOutput *vo = outputOf(display);
    if (!vo || !vo->loader) return;
    vo->sharedOverlays = acquireOverlayBitmaps(*vo->loader, vo->format);
    // These are plain pointers into the shared set and stay valid only while sharedOverlays holds
    // it.
    for (int i = 0; i < kOverlayBitmapCount; ++i) vo->overlays[i] = vo->sharedOverlays->surfaces[i].get();
    // The POS glyph table is filled by the overlay code with the font bitmap.
}

// Having nothing to release counts as success, so repeated calls do no harm.
int vo_Release(CameraDisplay &display) {
    VideoOutput *vo = outputOf(display);
    if (!vo || !vo->initialised) return 1;
    releaseSurfaces(*vo);
    // The staging surface stays: it belongs to the display's own thread,
    // which may be decoding into it while a repaint re-creates the rest.
    for (Tile &t : vo->tiles) t.surface.reset();
    vo->initialised = false;
    // The plain pointers go before the shared set, so none is left pointing at a freed bitmap.
    vo->overlays.fill(nullptr);
    vo->sharedOverlays.reset();  // the last display to let go frees them
    return 1;
}

int releaseAll(CameraDisplay &display) { return vo_Release(display); }

// Rebuilds the back surface under the image lock, for instance at a new picture size. Tiles and
// overlays are kept, unlike in vo_Release. If the lock is not obtained, nothing changes.
int vo_RecreateSurfaces(CameraDisplay &display) {
    if (!lockImages(&display, kTagRecreate)) return 1;
    VideoOutput *vo = outputOf(display);
    if (vo && vo->initialised) {
        releaseSurfaces(*vo);
        vo_InitSurfaces(display);
    }
    unlockImages(&display, kTagRecreate);
    return 1;
}

// With the buttons shown, the offset follows the pane and the size follows the output. For both at
// 1000 x 800 the corner is (260, 270), and the far edges 260 + 482.3 and 270 + 385.84 are cut to
// 742 and 655.
Rect presentRectangle(int paneWidth, int paneHeight, int outputWidth, int outputHeight,
                      bool aviButtonsShown) {
    if (!aviButtonsShown) return {0, 0, outputWidth, outputHeight};
    int left = static_cast<int>(0.26024 * paneWidth);
    int top = static_cast<int>(0.33762 * paneHeight);
    return {left, top, static_cast<int>(left + 0.4823 * outputWidth),
            static_cast<int>(top + 0.4823 * outputHeight)};
}

int vo_Present(CameraDisplay &display) {
    VideoOutput *vo = outputOf(display);
    if (!vo || !vo->back) return 0;
    // Only StillDrawing leads to another turn; the sizes and the pane's state are then read
    // afresh.
    while (vo->primaryAttached && vo->presenter) {
        const int outW = display.pictureWidth, outH = display.pictureHeight;
        bool inset = vo->pane && vo->pane->showsAviButtons();
        Rect dest = presentRectangle(vo->pane ? vo->pane->width() : outW,
                                     vo->pane ? vo->pane->height() : outH, outW, outH, inset);
        // The back surface may lag a resize by one frame: never read past it.
        Rect source{0, 0, std::min(outW, vo->back->width()), std::min(outH, vo->back->height())};
        switch (vo->presenter->present(*vo->back, source, dest)) {
        case PresentResult::Ok: return 1;
        // A successful restore counts as success, though this frame is not presented again here.
        case PresentResult::SurfaceLost: return vo->presenter->restore() ? 1 : 0;
        case PresentResult::StillDrawing: std::this_thread::yield(); continue;
        case PresentResult::Failed: return 0;
        }
        return 0;
    }
    return 0;
}

void vo_ClearAndPresent(CameraDisplay &display) {
    VideoOutput *vo = outputOf(display);
    if (!vo || !vo->back) return;
    vo->back->fillBytes(0);
    vo_Present(display);
}

// Resources are released before the object is deleted, and the cleared pointer turns a second call
// into a no-op.
void vo_Free(CameraDisplay &display) {
    if (!display.videoOutput) return;
    vo_Release(display);
    delete display.videoOutput;
    display.videoOutput = nullptr;
}

// Draws part of a surface, stretched, into the given rectangle of the back surface; whatever hangs
// over the edge is clipped by stretchBlit. With useViewWindow the display's magnify window, in
// source pixels cut to whole numbers, replaces the given source size.
int blitToBack(CameraDisplay &display, Surface *surface, int sourceWidth, int sourceHeight, int left, int top,
               int right, int bottom, bool colourKey, bool useViewWindow) {
    VideoOutput *vo = outputOf(display);
    if (!surface || !vo || !vo->back) return 0;
    Rect source{0, 0, sourceWidth, sourceHeight};
    if (useViewWindow) {
        Rect view{static_cast<int>(display.magnifyLeft), static_cast<int>(display.magnifyTop),
                  static_cast<int>(display.magnifyRight), static_cast<int>(display.magnifyBottom)};
        // A window not yet computed (or empty) shows the whole picture.
        if (view.width() > 0 && view.height() > 0) source = view;
    }
    // Never read outside the source surface.
    source.left = std::max(source.left, 0);
    source.top = std::max(source.top, 0);
    source.right = std::min(source.right, surface->width());
    source.bottom = std::min(source.bottom, surface->height());
    // Black is the transparent colour of keyed blits.
    const ColourKey black{0, 0};
    SurfaceResult r =
        stretchBlit(*vo->back, {left, top, right, bottom}, *surface, source, colourKey ? &black : nullptr);
    return r == SurfaceResult::Ok ? 1 : 0;
}

// Creates a surface in the output's format. A failure is written to stderr and, if there is a
// notifier, shown with its reason; without a VideoOutput only the stderr line appears.
std::unique_ptr<Surface> createImageSurface(CameraDisplay &display, int width, int height) {
    VideoOutput *vo = outputOf(display);
    SurfaceResult r = SurfaceResult::Generic;
    std::unique_ptr<Surface> s;
    if (vo) s = Surface::create(width, height, vo->format, &r);
    if (s) return s;
    std::fputs("Create Surface Failed.\n", stderr);
    if (vo && vo->hooks.notifier)
        vo->hooks.notifier->showMessage(std::string("Failed to create image surface: ") + ddErrorText(r));
    return nullptr;
}

std::unique_ptr<Surface> loadBitmapSurface(CameraDisplay &display, const std::string &fileName) {
    VideoOutput *vo = outputOf(display);
    if (!vo || !vo->loader) return nullptr;
    return loadPictureSurface(*vo->loader, fileName, vo->format);
}

// Scales a tile from picture to pane coordinates; the picture's sides must not be zero, as they
// are divisors. With a picture 640 wide and a pane of 1280, x1 = 319 and rightEdge = 1 give 1280 *
// 320 / 640 = 640. A neighbour with x0 = 320 starts at the same 640, so the two meet without a
// gap.
Rect tileRectangle(const Tile &t, int paneWidth, int paneHeight, int pictureWidth, int pictureHeight) {
    auto scale = [](int pane, int v, int picture) {
        return static_cast<int>(static_cast<int64_t>(pane) * v / picture);
    };
    return {scale(paneWidth, t.x0, pictureWidth), scale(paneHeight, t.y0, pictureHeight),
            scale(paneWidth, t.x1 + t.rightEdge, pictureWidth),
            scale(paneHeight, t.y1 + t.bottomEdge, pictureHeight)};
}

}  // namespace nw
