// The Preset Manager's state as plain data: the preset table, the list's
// selection, the two fields and which buttons are enabled, and the steps of
// its operations, each a pure function of that state (the window only shows
// it).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dialogs/preset_file.h"

namespace nw {

constexpr char kNothingToSaveMessage[] =
    "You do not have any open server connections to save into this preset.";
constexpr char kNothingSavedMessage[] = "You not yet saved anything into this preset.";
constexpr char kOverwriteCaption[] = "Overwrite Preset";
constexpr char kPresetsFullMessage[] = "The preset list is full: delete a preset before saving a new one.";
constexpr char kPresetsNotWrittenMessage[] = "The presets could not be written to presets.dat.";

// A pane as a preset sees it.
struct PresetPane {
    bool connected = false;
    std::string server;  // "" none
    int camera = 0;
    float scale = 0.5f;
};
using PresetPanes = std::array<PresetPane, kPresetPanes>;

struct PresetManagerState {
    std::vector<PresetEntry> table;
    std::vector<std::string> lines;  // PRESET_LIST
    int selected = -1;               // the list's selection
    std::string nameField, descriptionField;
    bool openEnabled = false, deleteEnabled = false, saveEnabled = false;
};

// The fields show the entry (or nothing for an index without one).
void SelectPreset(PresetManagerState &s, int index, bool anyPaneConnected);
// The list again from the table; with no selection the last line is selected.
void RefreshPresetList(PresetManagerState &s, bool anyPaneConnected);
// The manager is shown: the table from the file's presets, then the list.
void ShowPresets(PresetManagerState &s, std::vector<PresetEntry> fromFile, bool anyPaneConnected);

// The layout line of the connected panes with a server (empty: nothing to save).
std::string LayoutOfPanes(const PresetPanes &panes);
// The last preset of exactly that name, or -1.
int FindPresetByName(const std::vector<PresetEntry> &table, const std::string &name);
// The text of the overwrite question.
std::string OverwriteQuestion(const std::string &name);
// Puts the preset of the layout line into the slot (-1: a new one at the
// end). False when a new preset does not fit (5000 are kept).
bool StorePreset(std::vector<PresetEntry> &table, int slot, const std::string &layout,
                 const std::string &name, const std::string &description);
// Removes the selected preset (nothing without a selection) and refreshes the list.
void DeleteSelectedPreset(PresetManagerState &s, bool anyPaneConnected);
// Which preset a "PRESET_BUTTON<n>" name (n 1..4999) shows, or -1.
int PresetButtonIndex(const std::string &buttonName);

}  // namespace nw
