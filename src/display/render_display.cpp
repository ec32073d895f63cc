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
    if (vo->back && (vo->back->width() != d.pictureWidth || vo->back->height() != d.pictureHeight))
        vo_RecreateSurfaces(d);
    if (!vo->back || vo->tiles.empty()) return;

    const PipelineState &ps = vo->pipeline;
    // Tiles are placed by the picture size; before the first picture there is none.
    if (!vo->tiles.empty() && ps.overlayWidth != 0 && ps.overlayHeight != 0) {
        const int paneW = vo->pane ? vo->pane->width() : d.pictureWidth;
        const int paneH = vo->pane ? vo->pane->height() : d.pictureHeight;
        for (Tile &t : vo->tiles) {
            if (!t.surface) continue;
            if (!lockImages(&d, kTagTileBlit)) continue;
            Rect r = tileRectangle(t, paneW, paneH, ps.overlayWidth, ps.overlayHeight);
            blitToBack(d, t.surface.get(), t.surfaceWidth, t.surfaceHeight, r.left, r.top, r.right, r.bottom,
                       false, true);
            unlockImages(&d, kTagTileBlit);
        }
    }
    // Overlay seam: motion boxes, border, POS text, captions and icons.
    if (vo->hooks.overlays) vo->hooks.overlays->renderOverlays(d);
}

void redrawDisplay(CameraDisplay &d) {
    {
        ScopedThreadPriority priority(ThreadPriority::AboveNormal);
        renderDisplay(d);
    }
    vo_Present(d);
}

}  // namespace nw
