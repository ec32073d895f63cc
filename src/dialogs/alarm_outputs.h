// The alarm outputs window's logic: which output a button switches, whether
// the server has that output, where the window sits beside the main window's
// button, and how the main window's refresh keeps it with the current pane.
#pragma once

#include <optional>
#include <string>

namespace nw {

constexpr int kAlarmButtons = 8;

// 1..8 for "BUTTON_ALARM1" .. "BUTTON_ALARM8", else 0.
int AlarmButtonNumber(const std::string &name);

// The output a click switches: output n - 1 when the server has it.
struct AlarmSwitch {
    int output = 0;
    bool on = false;
    bool operator==(const AlarmSwitch &) const = default;
};
std::optional<AlarmSwitch> AlarmButtonClicked(const std::string &name, bool checked, int alarmCount);

// Left of the button, centred on it vertically (window coordinates of the
// screen; the button's rectangle as left, top, width, height).
struct AlarmPlace {
    int x = 0, y = 0;
    bool operator==(const AlarmPlace &) const = default;
};
AlarmPlace PlaceBesideButton(int buttonLeft, int buttonTop, int buttonHeight, int width, int height);

// The window's state between the main window's refreshes: shown while it is
// meant to be visible; it follows a pane until its hide button lets it go.
struct AlarmWindowState {
    bool shown = false;
    bool following = false;
    int pane = -1;
};
enum class AlarmRefresh { Nothing, Hide, Show };
// The refresh of a pane, with BUTTON_ALARM_OUTPUTS enabled or not.
AlarmRefresh RefreshAlarmWindow(AlarmWindowState &state, int pane, bool buttonEnabled);

}  // namespace nw
