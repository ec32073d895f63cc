/*
 * Turns a picture into a region of kept pixels by scanning rows into runs and stacking equal runs
 * into rectangles. It also holds a single pending shape, which is handed over once each time it is
 * marked pending. The last functions set shapes as widget masks.
 */
#include "skinning/region.h"

#include <QWidget>
#include <algorithm>

namespace nw {

std::optional<QRegion> BitmapToRegion(const QImage &picture, ColourRef key, ColourRef tolerance,
                                      const QRect *subRect, int xOffset, int yOffset, bool exact) {
    if (picture.isNull()) return std::nullopt;
    QRect area = subRect != nullptr ? *subRect : picture.rect();
    QRect clipped = area.intersected(picture.rect());
    QImage work = picture.convertToFormat(QImage::Format_RGB32);
    const int kr = RedOf(key), kg = GreenOf(key), kb = BlueOf(key);
    // Capped at a channel's top: 250 with a tolerance of 10 gives 255.
    const int hr = std::min(255, kr + RedOf(tolerance));
    const int hg = std::min(255, kg + GreenOf(tolerance));
    const int hb = std::min(255, kb + BlueOf(tolerance));
    auto kept = [&](QRgb p) {
        int r = qRed(p), g = qGreen(p), b = qBlue(p);
        // Exact keeps the pixels equal to the key, while the other way drops those inside the
        // range: opposite senses.
        if (exact) return r == kr && g == kg && b == kb;
        bool inRange = b >= kr && b <= hr && g >= kg && g <= hg && r >= kb && r <= hb;
        return !inRange;
    };

    // Runs of kept pixels per row; equal runs on consecutive rows make one
    // band. The bands come out sorted and coalesced, which is Qt's own form of
    // a region, so they make the region at once (no union of partial regions).
    std::vector<QRect> rects;
    rects.reserve(100);
    std::vector<std::pair<int, int>> band, runs;
    int bandTop = 0, bandHeight = 0;
    auto endBand = [&] {
        for (auto [x0, x1] : band) {
            rects.emplace_back(xOffset + x0, yOffset + bandTop, x1 - x0, bandHeight);
        }
        band.clear();
        bandHeight = 0;
    };
    for (int y = clipped.top(); y <= clipped.bottom() && !clipped.isEmpty(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(work.constScanLine(y));
        runs.clear();
        int x = clipped.left();
        while (x <= clipped.right()) {
            if (!kept(row[x])) {
                ++x;
                continue;
            }
            int x0 = x;
            while (x <= clipped.right() && kept(row[x])) ++x;
            // x is one past the run: kept columns 2 to 4 give (2, 5), three wide.
            runs.emplace_back(x0, x);
        }
        // An empty row sets bandHeight to 0, so equal runs beyond a gap start a new band.
        if (bandHeight > 0 && runs == band) {
            ++bandHeight;
            continue;
        }
        endBand();
        if (!runs.empty()) {
            band = runs;
            bandTop = y;
            bandHeight = 1;
        }
    }
    // The last band has no following row to end it.
    endBand();
    QRegion result;
    // With nothing kept the result is an empty region; nullopt is left for a null picture.
    if (!rects.empty()) result.setRects(rects.data(), static_cast<int>(rects.size()));
    return result;
}

std::vector<QRect> RegionRects(const QRegion &region) {
    return std::vector<QRect>(region.begin(), region.end());
}

PendingControlShape &PendingShape() {
    static PendingControlShape shape;
    return shape;
}

std::optional<QRegion> TakePendingShape() {
    PendingControlShape &p = PendingShape();
    if (!p.pending) return std::nullopt;
    // The region stays stored, but a second take gets nothing until pending is set again.
    p.pending = false;
    return p.region;
}

void ApplyWindowShape(QWidget &window, const QRegion &shape) {
    // Qt takes an empty mask as no mask, so a single pixel outside the window is used to hide it
    // whole.
    window.setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}

void ApplyWidgetShape(QWidget &widget, const QRegion &shapeInParent) {
    // For a widget at (10, 20), a point at (15, 25) becomes (5, 5).
    ApplyWindowShape(widget, shapeInParent.translated(-widget.pos()));
}

}  // namespace nw
