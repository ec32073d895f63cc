// Draws every picture a main-window skin.ini names, laid out from the file
// itself, into the skin's folder; the window pictures have the given size.
#pragma once

#include <string>

namespace nwskin {

// False (with a line on the error stream) when a picture cannot be written.
bool DrawSkinPictures(const std::string &skinIniPath, int skinWidth, int skinHeight);

// The pictures of a dialog's skin.ini: a titled background of the given size
// with the faces of its controls (list boxes included), every state picture
// of [Screen] and the drop-down overlays.
bool DrawDialogSkinPictures(const std::string &skinIniPath, int width, int height, const std::string &title);

}  // namespace nwskin
