// Draws every picture a main-window skin.ini names, laid out from the file
// itself, into the skin's folder; the window pictures have the given size.
#pragma once

#include <string>

namespace nwskin {

// False (with a line on the error stream) when a picture cannot be written.
bool DrawSkinPictures(const std::string &skinIniPath, int skinWidth, int skinHeight);

// The same for a settings window's skin.ini, whose [Screen] section also
// gives the window's Size=width,height and its Title.
bool DrawDialogSkinPictures(const std::string &skinIniPath);

}  // namespace nwskin
