// presets.dat: the saved pane layouts. Three text lines per preset (name,
// description, layout line), presets one after another, no header; written
// with CR LF line ends, read with CR LF or LF. The layout line holds one
// group "pane*server*camera*scale*" per pane of the preset, in pane order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nw {

constexpr char kPresetFileName[] = "presets.dat";
constexpr int kPresetPanes = 16;
constexpr int kMaxPresets = 5000;
constexpr size_t kPresetTextLimit = 399;  // characters kept of a name or a description

struct PresetEntry {
    // The server of each pane (none: the pane is not part of the preset).
    std::array<std::optional<std::string>, kPresetPanes> servers;
    std::array<int32_t, kPresetPanes> cameras{};
    std::array<float, kPresetPanes> scales{};
    std::string name;
    std::string description;
    bool operator==(const PresetEntry &) const = default;
};

// Removes the line ends (LF and CR) at the end of the text.
std::string StripTrailingNewlines(std::string text);
// Whether a server name can stand in a layout line (not empty, no '*' and no line break).
bool IsPresetServerName(const std::string &name);
// The layout line of the entry (numbers in the C locale; scales with six
// decimals); panes whose server name cannot stand in the line are left out.
std::string FormatPresetLayout(const PresetEntry &entry);
// Reads a layout line: the pieces between runs of '*' in groups of four;
// groups whose pane is outside 0..15 and an incomplete last group are
// skipped; a later group of the same pane wins.
PresetEntry ParsePresetLayout(const std::string &line);

// The presets of a file's bytes (at most 5000; an incomplete last preset is
// dropped; a name or description is cut to 399 characters).
std::vector<PresetEntry> ParsePresetFile(const std::string &bytes);
std::string FormatPresetFile(const std::vector<PresetEntry> &presets);

// The presets of the file (none when it does not exist).
std::vector<PresetEntry> LoadPresetFile(const std::string &path = kPresetFileName);
// Replaces the file; false when it could not be written (it then stays as it was).
bool SavePresetFile(const std::vector<PresetEntry> &presets, const std::string &path = kPresetFileName);

}  // namespace nw
