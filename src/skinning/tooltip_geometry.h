// Where a tooltip balloon goes and what shape it has: pure functions of the
// point it points at, its size, its direction and its sizes.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <array>

namespace nw {

// The tooltip's sizes by index.
enum TooltipSize {
    kCornerWidth,
    kCornerHeight,
    kMarginWidth,
    kMarginHeight,
    kShadowWidth,
    kShadowHeight,
    kAnchorWidth,
    kAnchorHeight,
    kAnchorOffset,
    kBorderWidth,
    kBorderHeight,
    kTooltipSizeCount
};
using TooltipSizes = std::array<int, kTooltipSizeCount>;
inline constexpr TooltipSizes kBalloonSizes = {16, 16, 12, 12, 4, 4, 12, 16, 16, 1, 1};
inline constexpr TooltipSizes kPlainSizes = {0, 0, 3, 1, 0, 0, 0, 0, 0, 1, 1};

// Style bits.
inline constexpr int kTipAnchor = 0x1, kTipShadow = 0x2, kTipRounded = 0x4, kTipTextCentred = 0x8,
                     kTipTextBottom = 0x10, kTipIconCentred = 0x20, kTipIconBottom = 0x40,
                     kTipTrackInactive = 0x100, kTipDisabledChildren = 0x200;
// Behaviour bits.
inline constexpr int kTipShowAgain = 0x1, kTipKeepInside = 0x4, kTipNoPopOverTip = 0x8, kTipNoAutoPop = 0x10;

// Directions: where the balloon lies from its point.
inline constexpr int kAboveLeft = 0, kAboveRight = 1, kBelowLeft = 2, kBelowRight = 3;

// The balloon's size (W, H) for a text of textSize and an icon of iconSize.
QSize TooltipSizeFor(QSize textSize, QSize iconSize, bool hasIcon, bool hasText, int styles,
                     const TooltipSizes &sizes);

// The balloon's rectangle (W x H) on a screen of screenSize for the point;
// direction is mirrored where the balloon would leave the screen.
QRect PlaceTooltip(QPoint point, QSize size, int &direction, int styles, const TooltipSizes &sizes,
                   QSize screenSize);

struct TooltipShape {
    QRegion body;    // the balloon with its anchor
    QRegion shadow;  // the body moved by the shadow size, when shadowed
    QRegion window;  // both
};
// The shape on the balloon of size W x H (shadow included) whose point lies at
// tip in the window's coordinates.
TooltipShape ShapeTooltip(QSize size, QPoint tip, int direction, int styles, const TooltipSizes &sizes);

}  // namespace nw
