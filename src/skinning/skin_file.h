// The layout file of a skinned window (skin.ini): the [Screen] pictures, the
// video area and one record per control line, token by token. Reading a line
// touches nothing: the dialog looks the panel up, resolves the shape and
// creates the control from the record.
#pragma once

#include <QRect>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "skinning/colour_ref.h"
#include "skinning/ini_reader.h"
#include "skinning/skin_tokens.h"

namespace nw {

// The control sections, in the order they are read (which fixes control ids).
enum class SkinSection {
    Panel,
    Button,
    Text,
    Trackbar,
    Progress,
    List,
    Wheel,
    Knob,
    Time,
    Ruler,
    Calendar,
    Animated,
    Edit,
    Ip,
    ListBox,
};
const char *SkinSectionName(SkinSection section);
// Every control section in reading order ([VIDEOINFO] is read between the
// ruler and calendar sections and creates no control).
const std::vector<SkinSection> &SkinSectionOrder();

// The non-empty values of the keys "1" to N of a section, N being its key
// count (so with a gap in the numbering the highest lines are not read).
std::vector<std::string> ReadSectionLines(const IniReader &ini, const std::string &section);

// "0": no shape; "C r:g:b": the pixels of that colour in a controls mask;
// "n,(x,y,w,h),...": the union of n rectangles (panel coordinates).
struct ShapeToken {
    enum class Kind { None, Colour, Rects };
    Kind kind = Kind::None;
    ColourRef colour = 0;
    std::vector<QRect> rects;
};
ShapeToken ReadShapeToken(SkinLine &line);

// x, y, w, h as left x, top y, right x + w, bottom y + h (negative sizes are 0).
QRect ReadSkinRect(SkinLine &line);

// Skin coordinates and sizes lie within +-kSkinCoordinateLimit (far beyond any
// screen), so sums of a few of them never overflow.
inline constexpr int kSkinCoordinateLimit = 1 << 20;
// The rectangle at (x, y) of w x h, each bounded as above (negative sizes are 0).
QRect BoundedRect(int64_t x, int64_t y, int64_t w, int64_t h);

// Only the exact text "NULL" means no picture.
inline bool IsNoPicture(const std::string &value) { return value == "NULL"; }

struct SkinScreen {
    std::string main, mask, over, down, disabled, secondState, controlsMask;
    bool disabledType = false;
};
// Main defaults to ""; every other key defaults to the value of Main.
SkinScreen ReadScreenSection(const IniReader &ini);

struct VideoInfo {
    bool present = false;
    QRect rect;
    ColourRef colour = 0;
};
VideoInfo ReadVideoInfo(const IniReader &ini);

struct PanelLine {
    std::string name;
    QRect rect;  // window coordinates
    ShapeToken region;
    std::string normal, down, over, disabled, secondState, controlsMask;
    bool shown = false;
};
struct ButtonLine {
    std::string name, panel;
    QRect rect;
    ShapeToken region;
    std::string tooltip;
    bool toggle = false, steady = false, clickBlocked = false;
    std::string linkedPanel;
    bool secondStateFlag = false;
};
struct TextLine {
    std::string name, panel, face;
    bool bold = false, italic = false;
    int cellHeight = 0;
    ColourRef colour = 0;
    QRect rect;
    ShapeToken region;
    std::string text;
};
struct TrackbarLine {
    std::string name, panel, thumb, pressedThumb;
    QRect rect;
    ShapeToken region;
    bool horizontal = false;
    int minimum = 0, maximum = 0, position = 0;
};
struct ProgressLine {
    std::string name, panel, tooltip;
    QRect rect;
    ShapeToken region;
    bool vertical = false;
    int maxValue = 0;  // 0 keeps the bar's default
};
struct ListLine {
    std::string name, panel, face;
    bool bold = false, italic = true;
    int cellHeight = 0;
    ColourRef colour = 0, selectedColour = 0;
    QRect rect;
    int itemHeight = 0;
    ShapeToken region;
    std::string tooltip, overlay;
    int textIndent = 0;
};
struct WheelLine {
    std::string name, panel;
    QRect rect;
    ShapeToken region;
};
struct KnobLine {
    std::string name, panel;
    QRect rect;
    ShapeToken region;
    std::string picture;
    int frameCount = 0, restFrame = 0, centreX = 0, centreY = 0;
    double degreesPerFrame = 0;
    int period = 0;
};
// Frame i (from 1) of a knob picture "stem.ext" is "stem<i>.ext", its disabled
// look "stem_disabled.ext"; the stem ends at the first dot of the file name.
std::string KnobFrameName(const std::string &picture, int frame);
std::string KnobDisabledName(const std::string &picture);

struct TimeLine {
    std::string name, panel;
    bool datePicker = false;
    QRect rect;
    ShapeToken region;
};
struct RulerLine {
    std::string name, panel;
    QRect rect;
    ShapeToken region;
    std::string folder;
    int bandLeft = 0, bandWidth = 0, barTop = 0, barHeight = 0, timeTop = 0, timeHeight = 0;
    int tickTop = 0, tickHeight = 0, tickBaseline = 0, markerRow = 0, statusRow = 0;
    std::array<ColourRef, 8> colours{};
    std::string face;
    bool bold = false, italic = true;
    int cellHeight = 0;
};
struct CalendarLine {
    std::string name, panel;
    QRect rect;
    ShapeToken region;
    std::string titleText;
    int gridX = 0, gridY = 0, cellWidth = 0, cellHeight = 0;
    std::string face;
    int pointSizeTenths = 0;
    std::array<ColourRef, 6> colours{};
    int insetLeft = 0, insetTop = 0, rightEdge = 0, bottomEdge = 0;
};
struct AnimatedLine {
    std::string name, panel;
    int x = 0, y = 0;
    std::string gif;
};
struct EditLine {
    enum class Filter { None, DigitsOnly, PhoneChars };
    std::string name, panel, face;
    bool bold = false, italic = true;
    int cellHeight = 0;
    ColourRef colour = 0;
    QRect rect;
    ShapeToken region;
    int leftMargin = 0;
    Filter filter = Filter::None;
    bool ipMode = false, password = false;
};
struct IpLine {
    std::string name, panel;
    QRect rect;
    ShapeToken region;
};
struct ListBoxLine {
    std::string name, panel;
    QRect rect;
};

PanelLine ReadPanelLine(const std::string &text);
ButtonLine ReadButtonLine(const std::string &text);
TextLine ReadTextLine(const std::string &text);
TrackbarLine ReadTrackbarLine(const std::string &text);
ProgressLine ReadProgressLine(const std::string &text);
ListLine ReadListLine(const std::string &text);
WheelLine ReadWheelLine(const std::string &text);
KnobLine ReadKnobLine(const std::string &text);
TimeLine ReadTimeLine(const std::string &text);
RulerLine ReadRulerLine(const std::string &text);
CalendarLine ReadCalendarLine(const std::string &text);
AnimatedLine ReadAnimatedLine(const std::string &text);
EditLine ReadEditLine(const std::string &text);
IpLine ReadIpLine(const std::string &text);
ListBoxLine ReadListBoxLine(const std::string &text);

// The tool id of a skin control's tooltip; ids below the base are free for
// other tools.
inline constexpr int kSkinToolIdBase = 200000;
inline int SkinToolId(int controlId) { return kSkinToolIdBase + controlId + 1; }

}  // namespace nw
