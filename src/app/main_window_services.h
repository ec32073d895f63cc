// What the main window uses of the rest of the program, each behind a small
// interface so a test can give its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/display_modes.h"
#include "app/skin_options.h"

namespace nw {

// The names of the server list's entries, in list order.
class ServerDirectory {
public:
    virtual ~ServerDirectory() = default;
    virtual std::vector<std::string> names() = 0;
    bool contains(const std::string &name) {
        for (const std::string &n : names())
            if (n == name) return true;
        return false;
    }
};

// A question with Yes and No buttons; true for Yes.
class YesNoPrompt {
public:
    virtual ~YesNoPrompt() = default;
    virtual bool Ask(const std::string &text, const std::string &caption) = 0;
};

// Plays a channel's first local recording in a pane (folder mode's autoplay).
class LocalPlayback {
public:
    virtual ~LocalPlayback() = default;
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

struct MainWindowServices {
    SoundBackend *soundBackend = nullptr;       // none: ALSA (the "null" device without a card)
    DisplayModeDriver *displayModes = nullptr;  // none: the X server's
    std::optional<ScreenInfo> screen;           // none: the primary screen
    ServerDirectory *servers = nullptr;         // none: an empty list
    YesNoPrompt *prompt = nullptr;              // none: a message box
    LocalPlayback *playback = nullptr;          // none: autoplay plays nothing
    PaneSessionControl *sessions = nullptr;     // none: a stopped pane only lets its display go
    bool suspendScreenSaver = true;
    int autoplaySpacingMs = 2000;
};

}  // namespace nw
