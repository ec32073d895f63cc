#include "skinning/skin_control_kinds.h"

#include "skinning/skin_load.h"

namespace nw {

namespace {
// Sections whose kind this toolkit does not build: the line is read, its panel
// checked and its control id kept.
void SkipWheel(SkinLoad &load, const std::string &line) { load.Skip(ReadWheelLine(line).panel); }

void SkipKnob(SkinLoad &load, const std::string &line) { load.Skip(ReadKnobLine(line).panel); }

void SkipTime(SkinLoad &load, const std::string &line) { load.Skip(ReadTimeLine(line).panel); }

void SkipRuler(SkinLoad &load, const std::string &line) { load.Skip(ReadRulerLine(line).panel); }

void SkipCalendar(SkinLoad &load, const std::string &line) { load.Skip(ReadCalendarLine(line).panel); }

void SkipAnimated(SkinLoad &load, const std::string &line) { load.Skip(ReadAnimatedLine(line).panel); }

void SkipEdit(SkinLoad &load, const std::string &line) { load.Skip(ReadEditLine(line).panel); }

}  // namespace

// One case per section, each on its own line between blank lines.
SkinControlCreator CreatorOf(SkinSection section) {
    switch (section) {
    case SkinSection::Panel: return &CreatePanel;

    case SkinSection::Button: return &CreateButton;

    case SkinSection::Text: return &CreateText;

    case SkinSection::Trackbar: return &CreateTrackbar;

    case SkinSection::Progress: return &CreateProgress;

    case SkinSection::List: return &CreateList;

    case SkinSection::Wheel: return &SkipWheel;

    case SkinSection::Knob: return &SkipKnob;

    case SkinSection::Time: return &SkipTime;

    case SkinSection::Ruler: return &SkipRuler;

    case SkinSection::Calendar: return &SkipCalendar;

    case SkinSection::Animated: return &SkipAnimated;

    case SkinSection::Edit: return &SkipEdit;

    case SkinSection::Ip: return &CreateIpField;

    case SkinSection::ListBox: return &CreateListBox;
    }
    return nullptr;
}

}  // namespace nw
