// The program's settings file: "settings.txt" in the start folder, one
// "key=value" line per setting. A key is matched exactly at the start of a
// line; its value runs to the line end, without trailing CR and blanks.
// Every byte read from the file is wiped once the values are taken, so the
// file may hold secrets; the caller wipes what it keeps (WipeSetting).
#pragma once

#include <string>
#include <vector>

namespace nw {

constexpr char kSettingsFileName[] = "settings.txt";

// Every value of the key in file order; empty when the file or key is missing.
std::vector<std::string> ReadSettingValues(const std::string &key,
                                           const std::string &path = kSettingsFileName);

// The first non-empty value of the key, or the fallback.
std::string ReadSetting(const std::string &key, const std::string &fallback,
                        const std::string &path = kSettingsFileName);

// Overwrites the text's characters with zeros, then empties it.
void WipeSetting(std::string &value);

}  // namespace nw
