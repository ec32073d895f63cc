/*
 * Pure decisions for the alarm window, free of any widget, so the dialog passes in plain values
 * and acts on the result.
 */
#include "dialogs/alarm_outputs.h"

#include <algorithm>

namespace nw {

int AlarmButtonNumber(const std::string &name) {
    if (name.size() != 13 || name.compare(0, 12, "BUTTON_ALARM") != 0) return 0;
    const int n = name[12] - '0';
    return n >= 1 && n <= kAlarmButtons ? n : 0;
}

std::optional<AlarmSwitch> AlarmButtonClicked(const std::string &name, bool checked, int alarmCount) {
    const int n = AlarmButtonNumber(name);
    // With alarmCount 4, BUTTON_ALARM4 gives output 3 and BUTTON_ALARM5 gives nothing; a negative
    // count is taken as 0.
    if (n == 0 || n - 1 >= std::clamp(alarmCount, 0, kAlarmButtons)) return std::nullopt;
    return AlarmSwitch{n - 1, checked};
}

AlarmPlace PlaceBesideButton(int buttonLeft, int buttonTop, int buttonHeight, int width, int height) {
    // A 120 x 200 window beside a button at 500, 100 of height 20 goes to 380, 10.
    return {buttonLeft - width, buttonTop + buttonHeight / 2 - height / 2};
}

AlarmRefresh RefreshAlarmWindow(AlarmWindowState &s, int pane, bool buttonEnabled) {
    if (!s.following) return AlarmRefresh::Nothing;
    s.pane = pane;
    if (!buttonEnabled) {
        // Hide is answered once; following stays set, so an enabled button later brings the window
        // back.
        const bool wasShown = s.shown;
        s.shown = false;
        return wasShown ? AlarmRefresh::Hide : AlarmRefresh::Nothing;
    }
    return s.shown ? AlarmRefresh::Nothing : AlarmRefresh::Show;
}

}  // namespace nw
