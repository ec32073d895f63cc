/*
 * Turns a section of skin.ini into the function that builds one control from one line of it. The
 * dialog asks once per section and then calls the answer for each line.
 */
#include "skinning/skin_control_kinds.h"

#include "skinning/skin_load.h"

namespace nw {

// One case per section, each on its own line between blank lines.
SkinControlCreator CreatorOf(SkinSection section) {
    switch (section) {
    case SkinSection::Panel: return &CreatePanel;

    case SkinSection::Button: return &CreateButton;

    case SkinSection::Text: return &CreateText;

    case SkinSection::Trackbar: return &CreateTrackbar;

    case SkinSection::Progress: return &CreateProgress;

    case SkinSection::List: return &CreateList;

    case SkinSection::Wheel: return &CreateWheel;

    case SkinSection::Knob: return &CreateKnob;

    case SkinSection::Time: return &CreateTime;

    case SkinSection::Ruler: return &CreateRuler;

    case SkinSection::Calendar: return &CreateCalendar;

    case SkinSection::Animated: return &CreateAnimated;

    case SkinSection::Edit: return &CreateEdit;

    case SkinSection::Ip: return &CreateIpField;

    case SkinSection::ListBox: return &CreateListBox;
    }
    // Reached by a value that matches none of the cases; ReadControlSection takes null to mean
    // that the section creates nothing.
    return nullptr;
}

}  // namespace nw
