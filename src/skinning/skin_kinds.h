// The kinds of control a skinned dialog keeps, one list each, in the order the
// dialog holds (and clears) them. Every control class names its kind as
// `static constexpr SkinKind kKind`.
#pragma once

#include <cstddef>

namespace nw {

enum class SkinKind {
    Button,     // CSkinDialogButton
    Slider,     // CSkinDialogSlider
    Text,       // CSkinDialogText
    Progress,   // CSkinDialogProgress
    List,       // CSkinDialogCombo
    Wheel,      // CWheelScroller (wheels and knobs)
    Time,       // CSkinTimeControl
    Calendar,   // CSkinCalendarControl
    Ruler,      // CRulerWnd
    Animation,  // CAnimatedPicture
    Edit,       // CSkinEdit
    Ip,         // CSkinIPControl
    ListBox,    // CSkinDialogListBox
};
inline constexpr size_t kSkinKindCount = static_cast<size_t>(SkinKind::ListBox) + 1;

}  // namespace nw
