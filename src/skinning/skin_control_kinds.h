// Which function creates the controls of each skin.ini section.
#pragma once

#include <string>

#include "skinning/skin_file.h"

namespace nw {

class SkinLoad;

using SkinControlCreator = void (*)(SkinLoad &load, const std::string &line);
SkinControlCreator CreatorOf(SkinSection section);

// The creators, one per kind, each in the file of its kind.
void CreatePanel(SkinLoad &load, const std::string &line);

void CreateButton(SkinLoad &load, const std::string &line);

void CreateText(SkinLoad &load, const std::string &line);

void CreateTrackbar(SkinLoad &load, const std::string &line);

void CreateProgress(SkinLoad &load, const std::string &line);

void CreateList(SkinLoad &load, const std::string &line);

void CreateIpField(SkinLoad &load, const std::string &line);

void CreateListBox(SkinLoad &load, const std::string &line);

void CreateWheel(SkinLoad &load, const std::string &line);

void CreateKnob(SkinLoad &load, const std::string &line);

void CreateTime(SkinLoad &load, const std::string &line);

void CreateCalendar(SkinLoad &load, const std::string &line);

void CreateRuler(SkinLoad &load, const std::string &line);

void CreateEdit(SkinLoad &load, const std::string &line);

void CreateAnimated(SkinLoad &load, const std::string &line);

}  // namespace nw
