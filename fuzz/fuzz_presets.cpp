// presets.dat and its layout lines, from any bytes.
#include <cstdlib>

#include "dialogs/preset_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::vector<nw::PresetEntry> presets = nw::ParsePresetFile(bytes);
    if (presets.size() > static_cast<size_t>(nw::kMaxPresets)) std::abort();
    for (const nw::PresetEntry &e : presets)
        if (e.name.size() > nw::kPresetTextLimit || e.description.size() > nw::kPresetTextLimit) std::abort();
    // What is written reads back as the same panes (a server name that
    // cannot stand in a layout line is not written).
    const std::vector<nw::PresetEntry> again = nw::ParsePresetFile(nw::FormatPresetFile(presets));
    if (again.size() != presets.size()) std::abort();
    for (size_t i = 0; i < presets.size(); ++i)
        for (int p = 0; p < nw::kPresetPanes; ++p) {
            const auto &server = presets[i].servers[p];
            const bool written = server && nw::IsPresetServerName(*server);
            if (written != again[i].servers[p].has_value()) std::abort();
            if (written && (*again[i].servers[p] != *server || again[i].cameras[p] != presets[i].cameras[p]))
                std::abort();
        }
    nw::ParsePresetLayout(bytes);
    return 0;
}
