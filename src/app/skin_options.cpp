/*
 * Reads the table of skins from text with sscanf and picks the entry that suits the screen.
 * ReadSkinOptions loads the file and hands its text to ParseSkinOptions, which sets ok only once
 * its loop has ended without a bad entry. ChooseSkin then ties the entries to display modes,
 * writing into the options passed in, and settles on one of them.
 */
#include "app/skin_options.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "skinning/skin_tokens.h"

namespace nw {
namespace {

bool StartsWithYes(const char *word) { return word[0] == 'y' || word[0] == 'Y'; }

}  // namespace

SkinOptionsRead ParseSkinOptions(const std::string &text) {
    SkinOptionsRead result;
    const char *p = text.c_str();
    char word[128] = {};
    int used = -1;
    // %n is not counted in the result and stores how far the scan got; the \n before it skips any
    // run of white space, so blank lines do not matter.
    if (std::sscanf(p, "DEFAULT TO CURRENT SCREEN RESOLUTION: %127s\n%n", word, &used) < 1) {
        result.message = "syntax error in skinOptions.txt";
        return result;
    }
    result.options.defaultToCurrent = StartsWithYes(word);
    p += used >= 0 ? used : static_cast<int>(std::string(p).size());

    while (static_cast<int>(result.options.entries.size()) < kMaxSkinOptions) {
        char path[kMaxSkinPathLength + 1] = {};
        char full[128] = {};
        int width = 0, height = 0;
        used = -1;
        // %99s leaves room for the closing zero. Of a 120-character path it takes 99, the rest
        // fails to match FULLSCREEN=, and the count of 1 makes the entry bad; a space inside a
        // path does the same.
        const int fields = std::sscanf(p, "SKIN=%99s FULLSCREEN=%127s WIDTH=%d HEIGHT=%d\n%n", path, full,
                                       &width, &height, &used);
        if (fields <= 0) break;  // the end, or a line that is not an entry
        if (fields < 4) {
            result.message = std::string("bad line in skinOptions.txt ") + path + "\n";
            result.caption = "ERROR";
            return result;
        }
        SkinOption entry;
        entry.width = width;
        entry.height = height;
        entry.wantsFullScreen = StartsWithYes(full);
        entry.skinPath = SkinRelativePath(path);  // written with '\\' or '/'
        result.options.entries.push_back(entry);
        if (used < 0) break;
        p += used;
    }
    result.ok = true;
    return result;
}

SkinOptionsRead ReadSkinOptions(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SkinOptionsRead result;
        result.message = "Can't open " + path;
        result.caption = "ERROR";
        return result;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseSkinOptions(text);
}

SkinChoice ChooseSkin(const ScreenInfo &screen, const std::vector<DisplayMode> &modes, SkinOptions &options) {
    auto &entries = options.entries;
    for (auto &entry : entries) {
        entry.modeIndex = -1;
        entry.matchesScreen = false;
    }
    // Each entry gets the last mode of its size with the screen's depth, else
    // the first of its size with at least 24 bits per pixel. Record 0 is not
    // considered.
    for (size_t i = 1; i < modes.size(); ++i) {
        // With 800x600 at 24 and then 32 bits, a 32-bit screen moves the entry from the first to
        // the second, while a 24-bit screen keeps it on the first.
        const DisplayMode &mode = modes[i];
        if (mode.bitsPerPixel < 24) continue;
        for (auto &entry : entries) {
            if (mode.width != entry.width || mode.height != entry.height) continue;
            if (entry.modeIndex == -1 || mode.bitsPerPixel == screen.bitsPerPixel)
                entry.modeIndex = static_cast<int>(i);
        }
    }

    SkinChoice choice;
    int currentSize = -1;
    if (screen.bitsPerPixel >= 24) {
        for (size_t i = 0; i < entries.size(); ++i) {
            // The last windowed entry is the fallback should nothing below fit.
            if (!entries[i].wantsFullScreen) choice.chosenSkin = static_cast<int>(i);
            if (entries[i].width == screen.width && entries[i].height == screen.height) {
                entries[i].matchesScreen = true;
                currentSize = static_cast<int>(i);
            }
        }
    }
    if (options.defaultToCurrent && currentSize != -1) {
        choice.chosenSkin = currentSize;
    } else {
        // The first entry that has a mode, or is windowed and fits, replaces the fallback. On a
        // 1280x800 screen a windowed 1280x1024 entry without a mode is too high and is passed
        // over.
        for (size_t i = 0; i < entries.size(); ++i) {
            const SkinOption &entry = entries[i];
            if (entry.modeIndex != -1) {
                choice.chosenSkin = static_cast<int>(i);
                choice.fullScreenSkin = static_cast<int>(i);
                break;
            }
            if (!entry.wantsFullScreen && entry.width <= screen.width && entry.height <= screen.height) {
                choice.chosenSkin = static_cast<int>(i);
                break;
            }
        }
    }
    // Needed for the current-size choice, which has not set fullScreenSkin; that entry's modeIndex
    // may still be -1.
    if (choice.chosenSkin != -1 && entries[choice.chosenSkin].wantsFullScreen)
        choice.fullScreenSkin = choice.chosenSkin;
    return choice;
}

}  // namespace nw
