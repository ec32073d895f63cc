/*
 * Applies the manager's operations to plain data, without touching files or controls. ShowPresets
 * and DeleteSelectedPreset change the table and then call RefreshPresetList, which rebuilds the
 * lines and ends in SelectPreset, so fields and buttons follow the selection. StorePreset changes
 * the bare table and leaves lines and selection as they are.
 */
#include "dialogs/preset_manager_logic.h"

#include <cctype>

namespace nw {

// Leaves s.selected alone, so an entry can be shown without being the list's selection.
void SelectPreset(PresetManagerState &s, int index, bool anyPaneConnected) {
    const bool valid = index >= 0 && index < static_cast<int>(s.table.size());
    s.nameField = valid ? s.table[index].name : std::string();
    s.descriptionField = valid ? s.table[index].description : std::string();
    s.openEnabled = s.deleteEnabled = valid;
    s.saveEnabled = anyPaneConnected;
}

void RefreshPresetList(PresetManagerState &s, bool anyPaneConnected) {
    int index = s.selected;
    s.lines.clear();
    for (const PresetEntry &e : s.table) s.lines.push_back(e.name);
    const int count = static_cast<int>(s.lines.size());
    if (index < 0) index = count - 1;
    s.selected = index < count ? index : -1;
    SelectPreset(s, index, anyPaneConnected);
}

void ShowPresets(PresetManagerState &s, std::vector<PresetEntry> fromFile, bool anyPaneConnected) {
    s.table = std::move(fromFile);
    RefreshPresetList(s, anyPaneConnected);
}

std::string LayoutOfPanes(const PresetPanes &panes) {
    PresetEntry e;
    for (int i = 0; i < kPresetPanes; ++i) {
        const PresetPane &p = panes[i];
        // A skipped pane keeps an empty server, so the others keep their own pane numbers.
        if (!p.connected || !IsPresetServerName(p.server)) continue;
        e.servers[i] = p.server;
        e.cameras[i] = p.camera;
        e.scales[i] = p.scale;
    }
    return FormatPresetLayout(e);
}

int FindPresetByName(const std::vector<PresetEntry> &table, const std::string &name) {
    for (int i = static_cast<int>(table.size()) - 1; i >= 0; --i)
        if (table[i].name == name) return i;
    return -1;
}

std::string OverwriteQuestion(const std::string &name) {
    return "A preset with the name \"" + name + "\" already exists.  Would you like to overwrite it?";
}

bool StorePreset(std::vector<PresetEntry> &table, int slot, const std::string &layout,
                 const std::string &name, const std::string &description) {
    PresetEntry e = ParsePresetLayout(layout);
    e.name = name.substr(0, kPresetTextLimit);
    e.description = description.substr(0, kPresetTextLimit);
    // Checked before the size limit, so overwriting works in a full table too.
    if (slot >= 0 && slot < static_cast<int>(table.size())) {
        table[slot] = std::move(e);
        return true;
    }
    if (table.size() >= static_cast<size_t>(kMaxPresets)) return false;
    table.push_back(std::move(e));
    return true;
}

void DeleteSelectedPreset(PresetManagerState &s, bool anyPaneConnected) {
    if (s.selected < 0 || s.selected >= static_cast<int>(s.table.size())) return;
    s.table.erase(s.table.begin() + s.selected);
    // The line that moved up into its place is selected; after the last line, none.
    RefreshPresetList(s, anyPaneConnected);
}

int PresetButtonIndex(const std::string &buttonName) {
    static const std::string prefix = "PRESET_BUTTON";
    if (buttonName.rfind(prefix, 0) != 0 || buttonName.size() == prefix.size() ||
        buttonName.size() > prefix.size() + 4)
        return -1;
    int n = 0;
    for (size_t i = prefix.size(); i < buttonName.size(); ++i) {
        // The cast matters: isdigit is undefined for a negative char.
        if (!std::isdigit(static_cast<unsigned char>(buttonName[i]))) return -1;
        n = n * 10 + (buttonName[i] - '0');
    }
    // At most four digits get here, so n cannot overflow. "PRESET_BUTTON12" gives 11;
    // "PRESET_BUTTON0" and "PRESET_BUTTON5000" give -1.
    return n >= 1 && n <= 4999 ? n - 1 : -1;
}

}  // namespace nw
