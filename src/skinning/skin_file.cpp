/*
 * Turns the text of a skin layout file into plain records. ReadSectionLines fetches the numbered
 * lines of one section, and the reader for that section wraps a line in a SkinLine, whose tokens
 * are consumed from left to right. The order of the statements in a reader is therefore the file
 * format: moving, adding or dropping one shifts the fields after it. Recurring runs of tokens go
 * through shared helpers, and numbers outside the rectangles are stored without further checks
 * here.
 */
#include "skinning/skin_file.h"

#include <algorithm>
#include <cstdlib>

namespace nw {

// With no default case, compilers can warn when a new section lacks a name. The empty string is
// reached only by a value outside the enumeration.
const char *SkinSectionName(SkinSection section) {
    switch (section) {
    case SkinSection::Panel: return "PANELINFO";
    case SkinSection::Button: return "BUTTONINFO";
    case SkinSection::Text: return "TEXTINFO";
    case SkinSection::Trackbar: return "TRACKBARINFO";
    case SkinSection::Progress: return "PROGRESSINFO";
    case SkinSection::List: return "LISTINFO";
    case SkinSection::Wheel: return "WHEELINFO";
    case SkinSection::Knob: return "KNOBINFO";
    case SkinSection::Time: return "TIMEINFO";
    case SkinSection::Ruler: return "RULERINFO";
    case SkinSection::Calendar: return "CALENDARINFO";
    case SkinSection::Animated: return "ANIMATEDINFO";
    case SkinSection::Edit: return "EDITINFO";
    case SkinSection::Ip: return "IPINFO";
    case SkinSection::ListBox: return "LISTBOXINFO";
    }
    return "";
}

const std::vector<SkinSection> &SkinSectionOrder() {
    static const std::vector<SkinSection> order = {
        SkinSection::Panel,    SkinSection::Button, SkinSection::Text,     SkinSection::Trackbar,
        SkinSection::Progress, SkinSection::List,   SkinSection::Wheel,    SkinSection::Knob,
        SkinSection::Time,     SkinSection::Ruler,  SkinSection::Calendar, SkinSection::Animated,
        SkinSection::Edit,     SkinSection::Ip,     SkinSection::ListBox,
    };
    return order;
}

std::vector<std::string> ReadSectionLines(const IniReader &ini, const std::string &section) {
    std::vector<std::string> keys;
    ini.ListKeys(section, keys);
    std::vector<std::string> lines;
    // Keys are counted, not looked up by their listed names: with 1, 2 and 4 the count is 3, so 1,
    // 2 and 3 are asked for, 3 comes back empty and is dropped, and two lines result.
    for (size_t i = 1; i <= keys.size(); ++i) {
        std::string value = ini.ReadString(section, std::to_string(i), "");
        if (!value.empty()) lines.push_back(value);
    }
    return lines;
}

// The 64-bit parameters let callers pass sums that would overflow int, and clamping comes before
// the narrowing. An x of 5000000 becomes 1048576 and a width of -5 becomes 0.
QRect BoundedRect(int64_t x, int64_t y, int64_t w, int64_t h) {
    constexpr int64_t limit = kSkinCoordinateLimit;
    return QRect(static_cast<int>(std::clamp<int64_t>(x, -limit, limit)),
                 static_cast<int>(std::clamp<int64_t>(y, -limit, limit)),
                 static_cast<int>(std::clamp<int64_t>(w, 0, limit)),
                 static_cast<int>(std::clamp<int64_t>(h, 0, limit)));
}

QRect ReadSkinRect(SkinLine &line) {
    // Separate statements fix the order of reading; as arguments of one call, C++ would leave it
    // unspecified and the numbers could be swapped.
    int x = line.NextNumber();
    int y = line.NextNumber();
    int w = line.NextNumber();
    int h = line.NextNumber();
    return BoundedRect(x, y, w, h);
}

ShapeToken ReadShapeToken(SkinLine &line) {
    ShapeToken shape;
    std::string token = line.NextToken();
    if (!token.empty() && token[0] == 'C') {
        shape.kind = ShapeToken::Kind::Colour;
        shape.colour = ParseSkinColour(std::string_view(token).substr(1));
        return shape;
    }
    // A count of 0 or less means no shape and consumes only this token.
    int count = ParseSkinNumber(token);
    if (count <= 0) return shape;
    shape.kind = ShapeToken::Kind::Rects;
    // The rectangles contain commas themselves, so they are cut from the raw remainder instead of
    // by NextToken. As rest is a reference, erasing from it advances the line itself, and the
    // caller goes on behind the last rectangle.
    std::string &rest = line.rest();
    // The count is only an upper limit: a missing bracket ends the loop, and the rectangles found
    // so far are kept.
    for (int i = 0; i < count; ++i) {
        size_t open = rest.find('(');
        if (open == std::string::npos) break;
        // The comma belongs to the end mark, so the last rectangle needs one too. For
        // "(0,0,10,10),(10,0,5,5),a" open is 0 and close is 10; erasing 12 characters leaves
        // "(10,0,5,5),a" for the next pass.
        size_t close = rest.find("),", open + 1);
        if (close == std::string::npos) break;
        SkinLine inner(std::string_view(rest).substr(open + 1, close - open - 1));
        shape.rects.push_back(ReadSkinRect(inner));
        rest.erase(0, close + 2);
    }
    return shape;
}

SkinScreen ReadScreenSection(const IniReader &ini) {
    SkinScreen s;
    // Main has to be read first, as its value is the fallback for the keys below.
    s.main = ini.ReadString("Screen", "Main", "");
    s.mask = ini.ReadString("Screen", "Mask", s.main);
    s.over = ini.ReadString("Screen", "Over", s.main);
    s.down = ini.ReadString("Screen", "Down", s.main);
    s.disabled = ini.ReadString("Screen", "Disabled", s.main);
    s.secondState = ini.ReadString("Screen", "SecondState", s.main);
    s.controlsMask = ini.ReadString("Screen", "ControlsMask", s.main);
    s.disabledType = SkinFlag(ini.ReadString("Screen", "DisabledType", s.main), 'T');
    return s;
}

VideoInfo ReadVideoInfo(const IniReader &ini) {
    VideoInfo v;
    std::vector<std::string> keys;
    if (!ini.ListKeys("VIDEOINFO", keys)) return v;
    SkinLine line(ini.ReadString("VIDEOINFO", "1", ""));
    v.rect = ReadSkinRect(line);
    v.colour = line.NextColour();
    // Tells that the section could be listed; the content of key 1 does not affect it.
    v.present = true;
    return v;
}

namespace {
// The name, panel, rectangle and shape tokens that open most control lines.
template <typename Line>
Line ReadPlacedControl(SkinLine &line) {
    // Fits records with these four members whose lines hold the tokens side by side; readers with
    // other tokens in between fetch them one by one.
    Line l;
    l.name = line.NextToken();
    l.panel = line.NextToken();
    l.rect = ReadSkinRect(line);
    l.region = ReadShapeToken(line);
    return l;
}

// How a control reads its italic flag: on unless "F", or on only for "T".
enum class Italic { UnlessF, OnlyIfT };

// Face, bold and italic flags and cell height of a control's font.
template <typename Line>
void ReadFontTokens(SkinLine &line, Line &l, Italic italic) {
    l.face = line.NextToken();
    l.bold = line.NextFlag('T');
    // Exactly one token is consumed either way. One that is neither T nor F gives italic under
    // UnlessF and upright under OnlyIfT.
    l.italic = italic == Italic::OnlyIfT ? line.NextFlag('T') : !line.NextFlag('F');
    l.cellHeight = line.NextNumber();
}
}  // namespace

PanelLine ReadPanelLine(const std::string &text) {
    SkinLine line(text);
    PanelLine p;
    // A panel line names no parent panel. Its pictures are kept as text, so a "NULL" among them is
    // left for IsNoPicture to recognise.
    p.name = line.NextToken();
    p.rect = ReadSkinRect(line);
    p.region = ReadShapeToken(line);
    p.normal = line.NextToken();
    p.down = line.NextToken();
    p.over = line.NextToken();
    p.disabled = line.NextToken();
    p.secondState = line.NextToken();
    p.controlsMask = line.NextToken();
    p.shown = line.NextFlag('T');
    return p;
}

ButtonLine ReadButtonLine(const std::string &text) {
    SkinLine line(text);
    auto b = ReadPlacedControl<ButtonLine>(line);
    b.tooltip = line.NextToken();
    b.toggle = line.NextFlag('T');
    b.steady = line.NextFlag('T');
    b.clickBlocked = line.NextFlag('T');
    b.linkedPanel = line.NextToken();
    b.secondStateFlag = line.NextFlag('T');
    return b;
}

TextLine ReadTextLine(const std::string &text) {
    SkinLine line(text);
    TextLine t;
    t.name = line.NextToken();
    t.panel = line.NextToken();
    // Font and colour stand before the rectangle, which rules out ReadPlacedControl. The other
    // readers with font flags use UnlessF, so the same token can give a different slant here.
    ReadFontTokens(line, t, Italic::OnlyIfT);
    t.colour = line.NextColour();
    t.rect = ReadSkinRect(line);
    t.region = ReadShapeToken(line);
    t.text = line.NextToken();
    return t;
}

TrackbarLine ReadTrackbarLine(const std::string &text) {
    SkinLine line(text);
    TrackbarLine t;
    t.name = line.NextToken();
    t.panel = line.NextToken();
    t.thumb = line.NextToken();
    t.pressedThumb = line.NextToken();
    t.rect = ReadSkinRect(line);
    t.region = ReadShapeToken(line);
    t.horizontal = line.NextFlag('H');
    t.minimum = line.NextNumber();
    t.maximum = line.NextNumber();
    t.position = line.NextNumber();
    return t;
}

ProgressLine ReadProgressLine(const std::string &text) {
    SkinLine line(text);
    ProgressLine p;
    p.name = line.NextToken();
    p.panel = line.NextToken();
    p.tooltip = line.NextToken();
    p.rect = ReadSkinRect(line);
    p.region = ReadShapeToken(line);
    p.vertical = line.NextFlag('H');
    p.maxValue = line.NextNumber();
    return p;
}

ListLine ReadListLine(const std::string &text) {
    SkinLine line(text);
    ListLine l;
    l.name = line.NextToken();
    l.panel = line.NextToken();
    ReadFontTokens(line, l, Italic::UnlessF);
    l.colour = line.NextColour();
    l.selectedColour = line.NextColour();
    l.rect = ReadSkinRect(line);
    l.itemHeight = line.NextNumber();
    l.region = ReadShapeToken(line);
    l.tooltip = line.NextToken();
    l.overlay = line.NextToken();
    l.textIndent = line.NextNumber();
    return l;
}

WheelLine ReadWheelLine(const std::string &text) {
    SkinLine line(text);
    return ReadPlacedControl<WheelLine>(line);
}

KnobLine ReadKnobLine(const std::string &text) {
    SkinLine line(text);
    auto k = ReadPlacedControl<KnobLine>(line);
    k.picture = line.NextToken();
    k.frameCount = line.NextNumber();
    k.restFrame = line.NextNumber();
    k.centreX = line.NextNumber();
    k.centreY = line.NextNumber();
    // Read with atof because the value may have a fraction, as in "2.5"; text without a number
    // gives 0.
    k.degreesPerFrame = std::atof(line.NextToken().c_str());
    k.period = line.NextNumber();
    return k;
}

namespace {
// Splits "folder/stem.ext" at the first dot of the file name.
std::pair<std::string, std::string> SplitStem(const std::string &picture) {
    // The dot is searched behind the last slash of either kind, so "a.b/knob.x.png" splits into
    // "a.b/knob" and ".x.png". Without a dot the extension is empty.
    size_t slash = picture.find_last_of("/\\");
    size_t dot = picture.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos) return {picture, ""};
    return {picture.substr(0, dot), picture.substr(dot)};
}
}  // namespace

std::string KnobFrameName(const std::string &picture, int frame) {
    auto [stem, ext] = SplitStem(picture);
    return stem + std::to_string(frame) + ext;
}

std::string KnobDisabledName(const std::string &picture) {
    auto [stem, ext] = SplitStem(picture);
    return stem + "_disabled" + ext;
}

TimeLine ReadTimeLine(const std::string &text) {
    SkinLine line(text);
    TimeLine t;
    t.name = line.NextToken();
    t.panel = line.NextToken();
    // These tokens are not used but hold a place in the line; reading fewer would make the flag
    // and rectangle start too early.
    for (int i = 0; i < 3; ++i) line.NextToken();
    t.datePicker = line.NextFlag('T');
    for (int i = 0; i < 2; ++i) line.NextToken();
    t.rect = ReadSkinRect(line);
    t.region = ReadShapeToken(line);
    return t;
}

RulerLine ReadRulerLine(const std::string &text) {
    SkinLine line(text);
    auto r = ReadPlacedControl<RulerLine>(line);
    r.folder = line.NextToken();
    r.bandLeft = line.NextNumber();
    r.bandWidth = line.NextNumber();
    r.barTop = line.NextNumber();
    r.barHeight = line.NextNumber();
    r.timeTop = line.NextNumber();
    r.timeHeight = line.NextNumber();
    r.tickTop = line.NextNumber();
    r.tickHeight = line.NextNumber();
    r.tickBaseline = line.NextNumber();
    r.markerRow = line.NextNumber();
    r.statusRow = line.NextNumber();
    line.NextToken();
    // The array size sets how many colours are read, so changing it in the record shifts the font
    // tokens that follow.
    for (ColourRef &c : r.colours) c = line.NextColour();
    ReadFontTokens(line, r, Italic::UnlessF);
    return r;
}

CalendarLine ReadCalendarLine(const std::string &text) {
    SkinLine line(text);
    auto c = ReadPlacedControl<CalendarLine>(line);
    c.titleText = line.NextToken();
    line.NextToken();
    c.gridX = line.NextNumber();
    c.gridY = line.NextNumber();
    c.cellWidth = line.NextNumber();
    c.cellHeight = line.NextNumber();
    // The font has a face and size but no flags, so ReadFontTokens does not fit; cellHeight above
    // belongs to the grid.
    c.face = line.NextToken();
    c.pointSizeTenths = line.NextNumber();
    for (ColourRef &col : c.colours) col = line.NextColour();
    c.insetLeft = line.NextNumber();
    c.insetTop = line.NextNumber();
    c.rightEdge = line.NextNumber();
    c.bottomEdge = line.NextNumber();
    return c;
}

AnimatedLine ReadAnimatedLine(const std::string &text) {
    SkinLine line(text);
    AnimatedLine a;
    a.name = line.NextToken();
    a.panel = line.NextToken();
    // Not passed through BoundedRect, so x and y are not held to kSkinCoordinateLimit here.
    a.x = line.NextNumber();
    a.y = line.NextNumber();
    line.NextToken();
    line.NextToken();
    a.gif = line.NextToken();
    return a;
}

EditLine ReadEditLine(const std::string &text) {
    SkinLine line(text);
    EditLine e;
    e.name = line.NextToken();
    e.panel = line.NextToken();
    ReadFontTokens(line, e, Italic::UnlessF);
    e.colour = line.NextColour();
    e.rect = ReadSkinRect(line);
    line.NextToken();
    e.region = ReadShapeToken(line);
    e.leftMargin = line.NextNumber();
    // The token is kept because it is tested against two letters; a second NextFlag would consume
    // the next token.
    std::string filter = line.NextToken();
    e.filter = SkinFlag(filter, 'T')   ? EditLine::Filter::DigitsOnly
               : SkinFlag(filter, 'P') ? EditLine::Filter::PhoneChars
                                       : EditLine::Filter::None;
    e.ipMode = line.NextFlag('T');
    e.password = line.NextFlag('T');
    return e;
}

IpLine ReadIpLine(const std::string &text) {
    SkinLine line(text);
    return ReadPlacedControl<IpLine>(line);
}

ListBoxLine ReadListBoxLine(const std::string &text) {
    SkinLine line(text);
    ListBoxLine l;
    l.name = line.NextToken();
    l.panel = line.NextToken();
    // No shape is read after this, and the record has no region to hold one.
    l.rect = ReadSkinRect(line);
    return l;
}

}  // namespace nw
