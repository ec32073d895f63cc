/*
 * Works out how large a balloon is for its text and icon, where it goes for a screen point, and
 * which regions it fills. The functions share no state. The shape expects the size with its shadow
 * included and the direction as placement left it, since placement may mirror the direction it is
 * given.
 */
#include "skinning/tooltip_geometry.h"

#include <QPainterPath>
#include <QPolygon>
#include <algorithm>

namespace nw {

// With the balloon sizes and a shadow, a 100 by 20 text without an icon gives 100 + 24 + 4 = 128
// wide and 20 + 16 + 24 + 4 = 64 high. The anchor height is counted even when the anchor style is
// off.
QSize TooltipSizeFor(QSize textSize, QSize iconSize, bool hasIcon, bool hasText, int styles,
                     const TooltipSizes &sizes) {
    int64_t w = int64_t{textSize.width()} + 2 * int64_t{sizes[kMarginWidth]};
    if (hasIcon) w += iconSize.width();
    if (hasIcon && hasText) w += sizes[kMarginWidth];
    int64_t h = std::max(textSize.height(), hasIcon ? iconSize.height() : 0) + int64_t{sizes[kAnchorHeight]} +
                2 * int64_t{sizes[kMarginHeight]};
    if (styles & kTipShadow) {
        w += sizes[kShadowWidth];
        h += sizes[kShadowHeight];
    }
    constexpr int64_t kMax = 1 << 16;
    return QSize(static_cast<int>(std::clamp<int64_t>(w, 0, kMax)),
                 static_cast<int>(std::clamp<int64_t>(h, 0, kMax)));
}

QRect PlaceTooltip(QPoint point, QSize size, int &direction, int styles, const TooltipSizes &sizes,
                   QSize screenSize) {
    const int w = size.width(), h = size.height();
    const int sw = screenSize.width(), sh = screenSize.height();
    const int offset = sizes[kAnchorOffset];
    int left = 0, right = 0, top = 0, bottom = 0;
    auto horizontal = [&] {
        if (direction == kAboveRight || direction == kBelowRight) {
            left = point.x() < offset ? 0 : point.x() - offset;
            right = left + w;
        } else {
            right = std::min(point.x() + offset, sw);
            left = right - w;
        }
    };
    auto vertical = [&] {
        if (direction == kBelowLeft || direction == kBelowRight) {
            top = point.y();
            bottom = top + h;
        } else {
            bottom = point.y();
            top = bottom - h;
        }
    };
    horizontal();
    if (left < 0 || right > sw) {
        // For x 790, width 128 and offset 16 on an 800 wide screen the right edge would be 902, so
        // direction 3 becomes 2 and the balloon spans 672 to 800. The mirrored side is not tested
        // again, so a balloon wider than the screen still sticks out.
        direction ^= 1;  // 0 <-> 1, 2 <-> 3
        horizontal();
    }
    vertical();
    if (top < 0 || bottom > sh) {
        direction ^= 2;  // 0 <-> 2, 1 <-> 3
        vertical();
    }
    QRect rect(left, top, w, h);
    if ((styles & kTipShadow) && (direction == kAboveLeft || direction == kBelowLeft)) {
        rect.translate(sizes[kShadowWidth], sizes[kShadowHeight]);
    }
    return rect;
}

TooltipShape ShapeTooltip(QSize size, QPoint tip, int direction, int styles, const TooltipSizes &sizes) {
    const bool shadow = (styles & kTipShadow) != 0;
    const int w = size.width() - (shadow ? sizes[kShadowWidth] : 0);
    const int h = size.height() - (shadow ? sizes[kShadowHeight] : 0);
    const bool below = direction == kBelowLeft || direction == kBelowRight;
    const int anchor = sizes[kAnchorHeight];
    // The body, one pixel wider and taller than its rectangle.
    QRect body(0, below ? anchor : 0, std::max(w, 0) + 1, std::max(h - anchor, 0) + 1);
    TooltipShape shape;
    if (styles & kTipRounded) {
        QPainterPath path;
        path.addRoundedRect(QRectF(body), sizes[kCornerWidth] / 2.0, sizes[kCornerHeight] / 2.0);
        shape.body = QRegion(path.toFillPolygon().toPolygon());
    } else {
        shape.body = QRegion(body);
    }
    if (styles & kTipAnchor) {
        // The anchor's base lies on the body edge that faces the point: the top row when the
        // balloon is below it, the bottom row when above.
        const int edge = below ? body.top() : body.top() + body.height() - 1;
        int x0, x1;
        if (direction == kAboveRight || direction == kBelowRight) {
            x0 = sizes[kAnchorOffset];
            x1 = x0 + sizes[kAnchorWidth];
        } else {
            // Mirrored from the right edge: with w = 124 and the balloon sizes the base runs from
            // 108 to 96.
            x0 = w - sizes[kAnchorOffset];
            x1 = x0 - sizes[kAnchorWidth];
        }
        QPolygon triangle({QPoint(x0, edge), QPoint(x1, edge), tip});
        shape.body = shape.body.united(QRegion(triangle));
    }
    if (shadow) shape.shadow = shape.body.translated(sizes[kShadowWidth], sizes[kShadowHeight]);
    shape.window = shape.body.united(shape.shadow);
    return shape;
}

}  // namespace nw
