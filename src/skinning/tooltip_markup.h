// The tag markup of the rich tooltip: text runs with bold, italic, underline
// and strike-out, colours, alignment, tabs, line breaks, rules, icons and
// bitmaps. Laying a text out is a pure function of the text, the measures of
// the fonts and pictures it names, and the palette; the tooltip draws the
// items it gives.
//
//   "<al_c><ct=0xFF0000><b>Recorded File</b><br><hr=100%><br></ct><al>Start: ..."
#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "skinning/colour_ref.h"

namespace nw {

// The palette of a tooltip: 16 basic colours, then (17) the default text
// colour, (18-20) the background colours, (24) the shadow and (25) the border.
inline constexpr int kTooltipPaletteSize = 26;
using TooltipPalette = std::array<ColourRef, kTooltipPaletteSize>;

struct MarkupFont {
    int weight = 400;  // 1..1000
    bool italic = false, underline = false, strikeOut = false;
    bool operator==(const MarkupFont &) const = default;
};

// A picture a text names by resource id.
struct MarkupPicture {
    enum class Kind { Icon, Bitmap };
    Kind kind = Kind::Icon;
    uint32_t id = 0;
    int cx = 0, cy = 0;   // 0: the picture's own size
    bool masked = false;  // bitmaps: pixels of maskColour are clear
    ColourRef maskColour = 0xFF00FF;
};

// The measures a layout needs.
class MarkupMetrics {
public:
    virtual ~MarkupMetrics() = default;
    virtual int BaseHeight() const = 0;
    virtual int BaseWeight() const = 0;
    virtual int AverageCharWidth() const = 0;
    virtual QSize TextSize(const std::string &text, const MarkupFont &font) const = 0;
    // The size a picture is drawn at; an empty size when it does not exist.
    virtual QSize PictureSize(const MarkupPicture &picture) const = 0;
};

struct MarkupItem {
    enum class Kind { Text, Rule, Picture };
    Kind kind = Kind::Text;
    QRect rect;  // text: its box; rule: one pixel high; picture: where it is drawn
    std::string text;
    MarkupFont font;
    ColourRef colour = 0;
    ColourRef background = 0;
    bool opaque = false;
    MarkupPicture picture;
};

struct MarkupLayout {
    std::vector<int> lineWidths, lineHeights;
    QSize size;                     // the widest line and the total height
    std::vector<MarkupItem> items;  // in the draw pass only
};

// Bounds on what a text may ask for.
inline constexpr int kMarkupMaxRepeat = 100;    // br=N and t=N
inline constexpr int kMarkupMaxRule = 4096;     // hr=N pixels
inline constexpr int kMarkupMaxPicture = 1024;  // cx, cy
inline constexpr int kMarkupMaxHeight = 1 << 20;

// The measure pass: the lines' widths and heights and the text's size.
MarkupLayout MeasureMarkup(const std::string &text, const MarkupMetrics &metrics,
                           const TooltipPalette &palette);
// The draw pass into an area (its left and right edges align the lines),
// with the line measures of the measure pass.
MarkupLayout LayoutMarkup(const std::string &text, const MarkupMetrics &metrics,
                          const TooltipPalette &palette, const QRect &area);

// A tag value as a C unsigned number: decimal, hexadecimal after "0x", octal
// after a leading 0; digits that do not belong end it. Saturates at 2^32 - 1.
uint32_t MarkupNumber(const std::string &value);

}  // namespace nw
