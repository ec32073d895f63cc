// What the main window uses of the rest of the program, each behind a small
// interface so a test can give its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/display_modes.h"
#include "app/skin_options.h"

namespace nw {

// A question with Yes and No buttons; true for Yes.
class YesNoPrompt {
public:
    virtual ~YesNoPrompt() = default;
    virtual bool Ask(const std::string &text, const std::string &caption) = 0;
};

// Plays a channel's first local recording in a pane (folder mode's autoplay).
class ChannelAutoplay {
public:
    virtual ~ChannelAutoplay() = default;
    virtual void PlayChannel(int pane, int channel) = 0;
};

// Stops a pane's display session (the display lifecycle); the session clears
// the pane's session-active flag when it has ended.
class PaneSessionControl {
public:
    virtual ~PaneSessionControl() = default;
    virtual void StopDisplay(int pane) = 0;
};

class SoundBackend;
class DialogPrompts;

struct MainWindowServices {
    SoundBackend *soundBackend = nullptr;       // none: ALSA (the "null" device without a card)
    DisplayModeDriver *displayModes = nullptr;  // none: the X server's
    std::optional<ScreenInfo> screen;           // none: the primary screen
    YesNoPrompt *prompt = nullptr;              // none: a message box
    ChannelAutoplay *playback = nullptr;        // none: the window plays the channel itself
    PaneSessionControl *sessions = nullptr;     // none: the window's own display engine
    DialogPrompts *dialogPrompts = nullptr;     // none: the settings windows' message boxes
    bool suspendScreenSaver = true;
    int autoplaySpacingMs = 2000;
};

}  // namespace nw
