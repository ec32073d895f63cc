// Creation of jog wheels, shuttle knobs, date and time pickers, month
// calendars and edit fields from their skin.ini lines.
#include <algorithm>
#include <cstdint>

#include "skinning/skin_calendar.h"
#include "skinning/skin_control_kinds.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_font.h"
#include "skinning/skin_load.h"
#include "skinning/skin_text.h"
#include "skinning/skin_time.h"
#include "skinning/skin_wheel.h"

namespace nw {

namespace {
// A point of a skin line made relative to a rectangle's corner, held to what
// a screen can show.
int Relative(int value, int origin) {
    // Two ints of opposite sign can differ by more than an int holds, so the subtraction is done
    // in 64 bits, and the clamp then makes the cast back lossless. A value of 150 with origin 100
    // gives 50; 2000000000 with origin -2000000000 gives 4000000000, which is held to 100000.
    return static_cast<int>(std::clamp<int64_t>(int64_t{value} - origin, -100000, 100000));
}
}  // namespace

// A line whose panel is not found creates nothing, and the return comes before a control id is
// asked for. The other creators here follow the same order: read the line, find the panel, place
// the rectangle, construct, set up, and hand the finished control to Add last.
void CreateWheel(SkinLoad &load, const std::string &text) {
    WheelLine line = ReadWheelLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    auto *wheel = new CWheelScroller(&load.dialog(), &load.dialog(), windowRect, load.NextControlId());
    wheel->panel = panel;
    // The pictures are looked up with the rectangle as the line gives it, not with the window
    // rectangle that Place returned.
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    wheel->SetImages(looks.rect, looks.main, looks.over, looks.down, looks.secondState, looks.disabled);
    wheel->name = line.name;
    load.Add(wheel);
}

// A knob is the same class as a wheel, made rotary by SetRotary. Its picture comes from a path on
// its own line, so LooksOf is not used here.
void CreateKnob(SkinLoad &load, const std::string &text) {
    KnobLine line = ReadKnobLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    auto *knob = new CWheelScroller(&load.dialog(), &load.dialog(), windowRect, load.NextControlId());
    knob->panel = panel;
    // The centre is given in the rectangle's coordinates.
    knob->SetRotary(load.PicturePath(line.picture), line.frameCount, line.restFrame,
                    Relative(line.centreX, line.rect.left()), Relative(line.centreY, line.rect.top()),
                    line.degreesPerFrame, line.period);
    knob->name = line.name;
    load.Add(knob);
}

void CreateTime(SkinLoad &load, const std::string &text) {
    TimeLine line = ReadTimeLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    // One class serves both pickers; the line's datePicker value is fixed at construction.
    auto *picker = new CSkinTimeControl(&load.dialog(), &load.dialog(), windowRect, load.NextControlId(),
                                        line.datePicker);
    picker->panel = panel;
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    picker->SetImages(looks.rect, looks.main, looks.over, looks.down, looks.disabled);
    picker->name = line.name;
    load.Add(picker);
}

void CreateCalendar(SkinLoad &load, const std::string &text) {
    CalendarLine line = ReadCalendarLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    // An unknown title text: the calendar has none.
    CSkinDialogText *title = load.dialog().FindText(line.titleText, false);
    // The calendar receives both the placed window rectangle and the line's own rectangle. The
    // title has to be looked up first because the constructor takes it.
    auto *calendar =
        new CSkinCalendarControl(&load.dialog(), &load.dialog(), windowRect, line.rect, load.NextControlId(),
                                 line.gridX, line.gridY, line.cellWidth, line.cellHeight, title);
    calendar->panel = panel;
    CalendarStyle style;
    style.fontSizeTenths = line.pointSizeTenths;
    style.fontFace = line.face;
    // The six colours are taken by position, so this order must match the order in which
    // ReadCalendarLine fills the array.
    style.fullMarkColour = line.colours[0];
    style.innerMarkColour = line.colours[1];
    style.disabledTextColour = line.colours[2];
    style.textColour = line.colours[3];
    style.selectedColour = line.colours[4];
    style.todayColour = line.colours[5];
    style.insetLeft = line.insetLeft;
    style.insetTop = line.insetTop;
    style.rightEdge = line.rightEdge;
    style.bottomEdge = line.bottomEdge;
    calendar->SetStyle(style);
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    calendar->SetImage(looks.rect, looks.main);
    calendar->name = line.name;
    load.Add(calendar);
}

// The font is built from plain flags through MakeSkinFont, not from "T" and "F" tokens. That
// function uses only the magnitude of the cell height, so 16 and -16 give the same font, and 0 is
// treated as 1.
void CreateEdit(SkinLoad &load, const std::string &text) {
    EditLine line = ReadEditLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    auto *edit = new CSkinEdit(&load.dialog(), &load.dialog(), windowRect, load.NextControlId());
    edit->panel = panel;
    // IP mode is switched on before the font, filter, password and margin are set, so those calls
    // reach an edit that is already in that mode.
    if (line.ipMode) edit->SetIPMode();
    edit->SetFont(MakeSkinFont(line.face, line.bold, line.italic, line.cellHeight), line.colour);
    // Both flags come from one enum value, so at most one is true; any other filter value passes
    // false twice.
    edit->SetFilter(line.filter == EditLine::Filter::DigitsOnly, line.filter == EditLine::Filter::PhoneChars);
    edit->SetPassword(line.password);
    edit->SetLeftMargin(line.leftMargin);
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    edit->SetImages(looks.rect, looks.main, looks.disabled);
    edit->name = line.name;
    load.Add(edit);
}

}  // namespace nw
