// The skins of the program's dialogs: each skin.ini is copied from the
// source folder and its pictures drawn at the dialog's size, with the
// pictures a dialog needs beyond its controls.
#pragma once

#include <string>

namespace nwskin {

bool DrawDialogSkins(const std::string &sourceRoot, const std::string &runRoot);

}  // namespace nwskin
