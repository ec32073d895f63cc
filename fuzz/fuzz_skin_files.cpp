// A skin's text files: skin.ini read as the INI reader reads it, its screen
// and video sections, and every line of every control section through every
// line reader; skin.ena's lines as enable trees.
#include <array>

#include "fuzz_support.h"
#include "skinning/enable_tree.h"
#include "skinning/ini_reader.h"
#include "skinning/skin_file.h"
#include "skinning/skin_tokens.h"

// The first part is skin.ini behind its length, the second skin.ena up to the end of the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::Input in(data, size);
    const std::vector<nwfuzz::Bytes> parts = nwfuzz::SplitParts(in, 2);
    nw::IniReader ini;
    ini.SetText(nwfuzz::AsText(parts[0]));
    nw::ReadScreenSection(ini);
    nw::ReadVideoInfo(ini);
    for (nw::SkinSection section : nw::SkinSectionOrder()) {
        // Every line goes to every reader, whatever its section, so each reader also meets lines
        // meant for the others.
        for (const std::string &text : nw::ReadSectionLines(ini, nw::SkinSectionName(section))) {
            nw::ReadPanelLine(text);
            nw::ReadButtonLine(text);
            nw::ReadTextLine(text);
            nw::ReadTrackbarLine(text);
            nw::ReadProgressLine(text);
            nw::ReadListLine(text);
            nw::ReadWheelLine(text);
            nw::ReadKnobLine(text);
            nw::ReadTimeLine(text);
            nw::ReadRulerLine(text);
            nw::ReadCalendarLine(text);
            // The shape and the rectangle are read from one SkinLine, one after the other, while
            // the readers above each start from the whole text.
            nw::SkinLine line(text);
            nw::ReadShapeToken(line);
            nw::ReadSkinRect(line);
        }
    }
    nw::IniReader ena;
    ena.SetText(nwfuzz::AsText(parts[1]));
    // Flags 0, 2, 3, 6 and 8 are set; the remaining entries of the 64 are zero.
    const std::array<uint8_t, 64> flags = {1, 0, 1, 1, 0, 0, 1, 0, 1};
    for (const char *name :
         {"BUTTONINFO", "TRACKBARINFO", "TEXTINFO", "LISTINFO", "PROGRESSINFO", "PANELINFO"}) {
        for (const std::string &text : nw::ReadSectionLines(ena, name)) {
            nw::SkinLine line(text);
            // Drops the line's first token, so that only what follows it is parsed as a tree.
            line.NextToken();
            auto tree = nw::ParseEnableTree(nw::TrimWhite(line.rest()));
            nw::EvaluateEnableTree(tree.get(), flags);
        }
    }
    return 0;
}
