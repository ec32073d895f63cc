#include "connection/camera_display.h"
#include "display/display_pipeline.h"
#include "display/image_lock.h"
#include "display/thread_priority.h"
#include "display/video_output.h"

namespace nw {

void renderDisplay(CameraDisplay &d) {
    VideoOutput *vo = d.videoOutput;
    if (!vo) return;
    if (vo->reinitRequested.load()) {
        vo_Release(d);
        vo_Init(d);
        vo->reinitRequested = false;
    }
    PipelineState &ps = vo->pipeline;
    if (vo->back && (vo->back->width() != d.pictureWidth || vo->back->height() != d.pictureHeight)) {
        vo_RecreateSurfaces(d);  // the picture held in the old back surface goes with it
    }
    if (!vo->back || vo->tiles.empty()) return;

    // Tiles are placed by the picture size; before the first picture there is none.
    if (!vo->tiles.empty() && ps.overlayWidth != 0 && ps.overlayHeight != 0) {
        const int paneW = vo->pane ? vo->pane->width() : d.pictureWidth;
        const int paneH = vo->pane ? vo->pane->height() : d.pictureHeight;
        for (int i = 0; i < static_cast<int>(vo->tiles.size()); ++i) {
            Tile &t = vo->tiles[static_cast<size_t>(i)];
            const bool current = i == vo->currentTile;
            Rect r = tileRectangle(t, paneW, paneH, ps.overlayWidth, ps.overlayHeight);
            // Already in place, unless the pane changed since the decode.
            if (current && ps.backHoldsPicture && r == Rect{0, 0, vo->back->width(), vo->back->height()} &&
                r.width() == t.surfaceWidth && r.height() == t.surfaceHeight)
                continue;
            if (current && ps.tileLacksPicture) restoreTilePicture(d);
            if (!t.surface) continue;
            if (!lockImages(&d, kTagTileBlit)) continue;
            if (current && ps.tileDivisor > 1)
                blitToBack(d, t.surface.get(), t.surface->width(), t.surface->height(), r.left, r.top,
                           r.right, r.bottom, false, false);  // reduced only while the whole picture shows
            else
                blitToBack(d, t.surface.get(), t.surfaceWidth, t.surfaceHeight, r.left, r.top, r.right,
                           r.bottom, false, true);
            unlockImages(&d, kTagTileBlit);
        }
    }
    // Overlay seam: motion boxes, border, POS text, captions and icons.
    if (vo->hooks.overlays) vo->hooks.overlays->renderOverlays(d);
    ps.backHoldsPicture = false;  // drawn over now
}

void redrawDisplay(CameraDisplay &d) {
    {
        ScopedThreadPriority priority(ThreadPriority::AboveNormal);
        renderDisplay(d);
    }
    vo_Present(d);
}

}  // namespace nw
