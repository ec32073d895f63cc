/*
 * Parses INI text once into sections and entries kept in file order, with maps from folded names
 * to their indexes, so lookups don't touch the file again. SetPath reads the file and passes its
 * text to SetText, which replaces all that was held before. Reading a value and listing keys both
 * go through FindSection.
 */
#include "skinning/ini_reader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "skinning/skin_tokens.h"

namespace nw {

namespace {
// Names match without regard to (ASCII) case: they are looked up folded.
std::string Folded(const std::string &name) {
    std::string folded = name;
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}
}  // namespace

void IniReader::SetPath(const std::string &path) {
    path_ = path;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // On some platforms a directory opens as a stream, so it is ruled out separately.
    opened_ = in.is_open() && !std::filesystem::is_directory(path, ec);
    SetText(opened_ ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
                    : std::string());
}

void IniReader::SetText(const std::string &text) {
    sections_.clear();
    bySection_.clear();
    size_t pos = 0;
    // A UTF-8 byte order mark would otherwise hide the bracket of a section on the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    Section *current = nullptr;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = TrimWhite(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // For "[ab]" close is 3, so two characters are taken; without a closing bracket the
            // rest of the line is the name.
            std::string name =
                TrimWhite(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // A section named again goes on filling the first one, as try_emplace leaves the old
            // index in place.
            auto [at, added] = bySection_.try_emplace(Folded(name), sections_.size());
            if (added) sections_.push_back(Section{name, {}, {}});
            // Taken anew after each push_back, which may move the sections.
            current = &sections_[at->second];
            continue;
        }
        if (current == nullptr) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = TrimWhite(line.substr(0, eq));
        std::string value = TrimWhite(line.substr(eq + 1));
        // The size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
        // The first of two equal keys wins.
        if (current->byKey.try_emplace(Folded(key), current->entries.size()).second) {
            current->entries.push_back(Entry{key, value});
        }
    }
}

const IniReader::Section *IniReader::FindSection(const std::string &name) const {
    auto at = bySection_.find(Folded(name));
    return at == bySection_.end() ? nullptr : &sections_[at->second];
}

std::string IniReader::ReadString(const std::string &section, const std::string &key,
                                  const std::string &defaultValue) const {
    // An empty stored value is returned as it is; the default serves only for a missing section or
    // key.
    if (const Section *s = FindSection(section)) {
        auto at = s->byKey.find(Folded(key));
        if (at != s->byKey.end()) return s->entries[at->second].value;
    }
    return defaultValue.substr(0, std::min(defaultValue.size(), kMaxValueLength));
}

bool IniReader::ListKeys(const std::string &section, std::vector<std::string> &keys) const {
    keys.clear();
    const Section *s = FindSection(section);
    if (s == nullptr) return false;
    size_t used = 1;  // the list ends with an extra zero byte
    for (const Entry &e : s->entries) {
        // Each name costs its length and a zero byte: "abc" takes used from 1 to 5.
        if (used + e.key.size() + 1 > kKeyListBytes) break;
        used += e.key.size() + 1;
        keys.push_back(e.key);
    }
    return !keys.empty();
}

}  // namespace nw
