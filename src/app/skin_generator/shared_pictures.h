// The pictures every skin shares: the splash, the connecting animation, the
// AVI export buttons, the bitmap fonts and the video overlay icons.
#pragma once

#include <string>

namespace nwskin {

// skinRoot is the folder "skin", runRoot the folder the program runs in.
bool DrawSharedPictures(const std::string &skinRoot, const std::string &runRoot);

}  // namespace nwskin
