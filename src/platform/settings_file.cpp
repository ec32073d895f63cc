#include "platform/settings_file.h"

#include <cstdio>

namespace nw {

namespace {

void WipeBytes(std::string &s) {
    volatile char *p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
}

// The whole file, or false when it cannot be read.
bool ReadAll(const std::string &path, std::string &out) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    // Read into a buffer sized up front so that no partial copy of the file
    // is left behind in memory freed by a growing string.
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size < 0) size = 0;
    out.assign(static_cast<size_t>(size), '\0');
    size_t got = size > 0 ? std::fread(out.data(), 1, out.size(), f) : 0;
    out.resize(got);
    std::fclose(f);
    return true;
}

}  // namespace

std::vector<std::string> ReadSettingValues(const std::string &key, const std::string &path) {
    std::vector<std::string> values;
    std::string text;
    if (!ReadAll(path, text)) return values;
    const std::string prefix = key + "=";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        size_t len = end - pos;
        while (len > 0 && (text[pos + len - 1] == '\r' || text[pos + len - 1] == ' ')) --len;
        if (len >= prefix.size() && text.compare(pos, prefix.size(), prefix) == 0)
            values.emplace_back(text, pos + prefix.size(), len - prefix.size());
        pos = end + 1;
    }
    WipeBytes(text);
    return values;
}

std::string ReadSetting(const std::string &key, const std::string &fallback, const std::string &path) {
    std::vector<std::string> values = ReadSettingValues(key, path);
    std::string found = fallback;
    bool set = false;
    for (std::string &v : values) {
        if (!v.empty() && !set) {
            found = v;
            set = true;
        }
        WipeSetting(v);
    }
    return found;
}

void WipeSetting(std::string &value) {
    WipeBytes(value);
    value.clear();
}

}  // namespace nw
