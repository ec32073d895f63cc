// Draws every picture a main-window skin.ini names, laid out from the file
// itself, into the skin's folder; the window pictures have the given size.
#pragma once

#include <string>

namespace nwskin {

// False (with a line on the error stream) when a picture cannot be written.
// A dialog's skin has no panes, so no pane backdrops.
bool DrawSkinPictures(const std::string &skinIniPath, int skinWidth, int skinHeight,
                      bool paneBackdrops = true);

}  // namespace nwskin
