// The skins of the program's dialogs: which skin.ini files of the default
// skin belong to dialogs, and the drawing of their pictures.
#pragma once

#include <string>
#include <vector>

namespace nwskin {

struct DialogSkin {
    std::string ini;  // relative to the skin's root, e.g. "skin/pos/skin.ini"
    int width = 0, height = 0;
    std::string title;
};

const std::vector<DialogSkin> &DialogSkins();

// Draws the pictures one dialog skin names, and any picture of its own the
// dialog loads (the POS window's search animation). False on a write error.
bool DrawDialogSkin(const std::string &runFolder, const DialogSkin &skin);

}  // namespace nwskin
