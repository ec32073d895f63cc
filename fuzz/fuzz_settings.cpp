// settings.txt: every key the program reads, from a file of any bytes.
#include "fuzz_support.h"
#include "platform/settings_file.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::EnterEmptyScratchFolder();
    nwfuzz::WriteFile(nw::kSettingsFileName, nwfuzz::Bytes(data, data + size));
    for (const char *key : {"captureDevice", "playbackDevice", "watermarkKey", "", "="}) {
        nw::ReadSettingValues(key);
        std::string value = nw::ReadSetting(key, "default");
        nw::WipeSetting(value);
    }
    return 0;
}
