/*
 * Turns mouse positions on a pane into positions in the dewarped picture and passes them to the
 * panorama editing. Press and move first ask PaneEditsViews whether the shown channel can be
 * edited; a move that changes a view also copies that view to the server's other displays. The
 * settings are shared, so direct reads of them are made under their mutex.
 */
#include "app/pane_view_editing.h"

#include <algorithm>

#include "connection/camera_display.h"
#include "connection/pano_settings.h"
#include "display/pano_dewarp.h"
#include "display/pano_editing.h"

namespace nw {

namespace {

Qt::CursorShape ShapeOf(PanoCursor c) {
    switch (c) {
    case PanoCursor::Move: return Qt::SizeAllCursor;
    case PanoCursor::Rotate: return Qt::CrossCursor;
    case PanoCursor::SizeHorizontal: return Qt::SizeHorCursor;
    case PanoCursor::SizeVertical: return Qt::SizeVerCursor;
    case PanoCursor::SizeDiagonalDown: return Qt::SizeFDiagCursor;
    case PanoCursor::SizeDiagonalUp: return Qt::SizeBDiagCursor;
    case PanoCursor::Arrow: break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

bool PaneEditsViews(const CameraDisplay &d) {
    if (d.panoSettings == nullptr || d.cameraByte >= kPanoViews) return false;
    PanoTables t;
    // The tests below use one copy, so they cannot mix values from before and after an edit.
    if (!snapshotPano(*d.panoSettings, &t)) return false;
    const int k = d.cameraByte, mode = t.viewMode[k];
    return mode != 0 && mode != kPlaneMode && (mode & 1) != 0 && t.extraViews[k] > 0 &&
           basePanoView(t, k, d.numCams) == k;
}

QPoint PaneToViewPicture(const CameraDisplay &d, QPoint at) {
    const PanoSettings &p = *d.panoSettings;
    int outW, outH;
    {
        TimedLock held(&p.mutex);
        // Rounded down to a multiple of 8: a width of 1283 counts as 1280.
        outW = p.outputWidth / 8 * 8;
        outH = p.outputHeight / 8 * 8;
    }
    // A picture not yet sized would otherwise divide by zero. With outW 1280, a picture 640 wide
    // and pictureLeft 100, x 300 maps to 200 * 1280 / 640 = 400.
    const int w = std::max(1, d.pictureWidth), h = std::max(1, d.pictureHeight);
    return QPoint(static_cast<int>(int64_t{at.x() - d.pictureLeft} * outW / w),
                  static_cast<int>(int64_t{at.y() - d.pictureTop} * outH / h));
}

bool PaneViewPress(CameraDisplay &d, QPoint at) {
    if (!PaneEditsViews(d)) return false;
    const QPoint p = PaneToViewPicture(d, at);
    PanoCursor cursor;
    panoMouseMove(*d.panoSettings, p.x(), p.y(), &cursor);  // what lies under the press
    return panoMouseDown(*d.panoSettings, p.x(), p.y());
}

bool PaneViewMove(CameraDisplay &d, QPoint at, Qt::CursorShape *shape, const std::string &serverName,
                  const std::vector<PanoPeer> &peers, uint32_t clientVersion) {
    if (!PaneEditsViews(d)) return false;
    const QPoint p = PaneToViewPicture(d, at);
    PanoCursor cursor = PanoCursor::Arrow;
    bool dragging;
    {
        TimedLock held(&d.panoSettings->mutex);
        dragging = (d.panoSettings->dragState & 1) != 0;
    }
    if (panoMouseMove(*d.panoSettings, p.x(), p.y(), &cursor) == 1) {
        int view;
        {
            TimedLock held(&d.panoSettings->mutex);
            view = d.panoSettings->selectedView;
        }
        copyPanoView(d, view, serverName, peers, clientVersion);
    }
    // During a drag the caller's shape is left alone, so the cursor keeps the form it had when the
    // view was grabbed.
    if (!dragging) *shape = ShapeOf(cursor);
    return true;
}

void PaneViewRelease(CameraDisplay &d) {
    // Does not ask PaneEditsViews, so a drag still ends if the channel stopped being editable
    // meanwhile.
    if (d.panoSettings != nullptr) panoMouseUp(*d.panoSettings);
}

}  // namespace nw
