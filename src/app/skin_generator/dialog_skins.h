// The settings windows' skins: every folder skin/<name>/ of the source that
// no main-window skin uses holds a dialog's skin.ini (and skin.ena when it
// has one); they are copied into the run folder and their pictures drawn,
// with the picture-format window's sample picture and the POS window's
// search animation.
#pragma once

#include <QString>
#include <set>
#include <string>

namespace nwskin {

// Copies a source file into the run folder (making its folder, replacing
// what is there, leaving it writable by its owner); false, with a message, when it cannot.
bool CopySkinFile(const QString &from, const QString &to);

// mainFolders: the folders (as "skin/main1024") the main-window skins use.
bool DrawDialogSkins(const std::string &sourceRoot, const std::string &runRoot,
                     const std::set<std::string> &mainFolders);

// The POS window's "searching" animation: a light band running along a dark field.
bool DrawSearchBar(const std::string &path);

// The picture-format window's sample: a 640 x 480 24-bit test card.
bool DrawQualitySample(const std::string &path);

}  // namespace nwskin
