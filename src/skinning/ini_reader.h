// Reader of INI text files with the semantics skins were written against:
// section and key names match without regard to case, values are trimmed of
// white space (and of one pair of enclosing quotes) and are never split on
// commas or unescaped; the first of two equal keys wins.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace nw {

class IniReader {
public:
    static constexpr size_t kMaxValueLength = 2047;
    static constexpr size_t kKeyListBytes = 16384;

    IniReader() = default;
    explicit IniReader(const std::string &path) { SetPath(path); }

    // Reads the file; a file that cannot be read behaves as an empty one.
    void SetPath(const std::string &path);
    const std::string &path() const { return path_; }
    bool opened() const { return opened_; }

    std::string ReadString(const std::string &section, const std::string &key,
                           const std::string &defaultValue) const;
    // Empties keys, appends the key names of the section in file order (as many
    // as fit the platform's 16384-byte name list) and tells whether there was one.
    bool ListKeys(const std::string &section, std::vector<std::string> &keys) const;

    // Parses INI text directly (used by SetPath).
    void SetText(const std::string &text);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    // Entries in file order, found by their folded name.
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> byKey;
    };
    const Section *FindSection(const std::string &name) const;

    std::string path_;
    bool opened_ = false;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> bySection_;
};

}  // namespace nw
