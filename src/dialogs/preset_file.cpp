/*
 * Reads and writes presets as a text file with three lines each: name, description and pane
 * layout. Loading splits the bytes into lines, groups them by three and parses each layout; saving
 * formats the whole text first and then replaces the file in one call. Within a layout, stars
 * separate the fields, so names that contain a star or a line break are left out when writing.
 * Numbers are converted without regard to the locale, so a file reads the same under any setting.
 */
#include "dialogs/preset_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/replace_file.h"
#include "platform/text_number.h"

namespace nw {
namespace {

// A decimal number as atof reads it, in the C locale whatever the program's
// locale is; 0 when there is none.
float ReadFloat(const std::string &text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    // std::from_chars does not accept a leading plus sign, unlike atof.
    if (at < text.size() && text[at] == '+') ++at;
    float v = 0.0f;
    const auto r =
        std::from_chars(text.data() + at, text.data() + text.size(), v, std::chars_format::general);
    // A number out of range for a float also ends up as 0.
    if (r.ec != std::errc()) return 0.0f;
    return v;
}

std::string FormatFloat(float v) {
    // The largest float has 39 digits before the point, so with sign, point and six decimals it
    // takes 47 bytes.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000");
}

std::string Limited(std::string text) {
    if (text.size() > kPresetTextLimit) text.resize(kPresetTextLimit);
    return text;
}

// One line of the text for a file line: no line break can split it.
std::string OneLine(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != '\n' && c != '\r') out += c;
    return out;
}

}  // namespace

std::string StripTrailingNewlines(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool IsPresetServerName(const std::string &name) {
    return !name.empty() && name.find_first_of("*\r\n") == std::string::npos;
}

std::string FormatPresetLayout(const PresetEntry &entry) {
    std::string line;
    for (int pane = 0; pane < kPresetPanes; ++pane) {
        const auto &server = entry.servers[pane];
        // A skipped pane writes nothing. Its number is part of each group, so the others keep
        // their places. Pane 2 with server Shop, camera 5 and scale 1.5 gives 2*Shop*5*1.500000*.
        if (!server || !IsPresetServerName(*server)) continue;
        line += std::to_string(pane) + "*" + *server + "*" + std::to_string(entry.cameras[pane]) + "*" +
                FormatFloat(entry.scales[pane]) + "*";
    }
    return line;
}

PresetEntry ParsePresetLayout(const std::string &line) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == '*') ++at;
        const size_t end = line.find('*', at);
        if (at < line.size()) pieces.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? line.size() : end;
    }
    PresetEntry entry;
    // Takes complete groups of four and ignores a shorter rest. An invalid pane number drops only
    // its own group, and if a pane occurs twice the later group wins.
    for (size_t i = 0; i + 3 < pieces.size(); i += 4) {
        const int32_t pane = ReadLeadingInt(pieces[i]);
        if (pane < 0 || pane >= kPresetPanes) continue;
        entry.servers[pane] = pieces[i + 1];
        entry.cameras[pane] = ReadLeadingInt(pieces[i + 2]);
        entry.scales[pane] = ReadFloat(pieces[i + 3]);
    }
    return entry;
}

std::vector<PresetEntry> ParsePresetFile(const std::string &bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find('\n', at);
        // A last line without a line break still counts.
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at));
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    std::vector<PresetEntry> presets;
    // A preset needs all three lines: 7 lines give two presets and the seventh is ignored.
    for (size_t i = 0; i + 2 < lines.size() && presets.size() < static_cast<size_t>(kMaxPresets); i += 3) {
        // The split at the line feed leaves the carriage return on the line, and this takes it
        // off.
        PresetEntry e = ParsePresetLayout(StripTrailingNewlines(lines[i + 2]));
        e.name = Limited(StripTrailingNewlines(lines[i]));
        e.description = Limited(StripTrailingNewlines(lines[i + 1]));
        presets.push_back(std::move(e));
    }
    return presets;
}

std::string FormatPresetFile(const std::vector<PresetEntry> &presets) {
    std::string out;
    for (const PresetEntry &e : presets) {
        // Each preset writes three lines even if they are empty; one more or less would shift
        // every preset after it.
        out += OneLine(e.name) + "\r\n";
        out += OneLine(e.description) + "\r\n";
        out += FormatPresetLayout(e) + "\r\n";
    }
    return out;
}

std::vector<PresetEntry> LoadPresetFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives the same result as an empty one.
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParsePresetFile(bytes);
}

bool SavePresetFile(const std::vector<PresetEntry> &presets, const std::string &path) {
    const std::string text = FormatPresetFile(presets);
    return ReplaceFileWithMode(path, std::vector<uint8_t>(text.begin(), text.end()), 0644);
}

}  // namespace nw
