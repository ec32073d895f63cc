// The table of main-window skins in "skinOptions.txt" and the choice of skin
// and screen mode for the screen the program starts on.
#pragma once

#include <string>
#include <vector>

#include "app/display_modes.h"

namespace nw {

constexpr int kMaxSkinOptions = 20;
constexpr int kMaxSkinPathLength = 99;

struct SkinOption {
    int width = 0;  // screen size the skin is made for
    int height = 0;
    int modeIndex = -1;          // display mode chosen for this size, -1 none
    bool matchesScreen = false;  // the size equals the current screen
    bool wantsFullScreen = false;
    std::string skinPath;  // path of the skin's skin.ini
};

struct SkinOptions {
    bool defaultToCurrent = false;
    std::vector<SkinOption> entries;
};

// Result of reading the file: on failure the message and caption to show
// before the program ends ("" caption: the application's own title).
struct SkinOptionsRead {
    bool ok = false;
    std::string message;
    std::string caption;
    SkinOptions options;
};

// Parses the text of skinOptions.txt: the header line, then entries until a
// line that does not start with "SKIN=" or the end; an entry with only some of
// its four fields, or a longer path than the table holds, is refused. Entries
// past the twentieth are ignored.
SkinOptionsRead ParseSkinOptions(const std::string &text);
// Reads the file; a file that cannot be opened is refused with a message.
SkinOptionsRead ReadSkinOptions(const std::string &path = "skinOptions.txt");

struct ScreenInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

struct SkinChoice {
    int chosenSkin = -1;      // index into the entries, -1 none usable
    int fullScreenSkin = -1;  // the entry used for full screen, -1 none
};

// Fills each entry's modeIndex and matchesScreen from the sorted mode table and
// chooses the skin for the screen.
SkinChoice ChooseSkin(const ScreenInfo &screen, const std::vector<DisplayMode> &modes, SkinOptions &options);

}  // namespace nw
