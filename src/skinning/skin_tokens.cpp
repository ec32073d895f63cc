/*
 * Splits a control line into tokens and turns them into numbers, colours, flags and paths.
 * SkinLine holds the shortened line and passes it to GetNextToken, which eats it from the front,
 * so reads must follow the order of the fields. The parsers report no errors: text they cannot
 * read yields zeros or false.
 */
#include "skinning/skin_tokens.h"

#include <cctype>
#include <climits>
#include <filesystem>

namespace nw {

namespace {
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::string TrimWhite(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsWhite(s[b])) ++b;
    while (e > b && IsWhite(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

SkinLine::SkinLine(std::string_view line)
    : rest_(line.substr(0, std::min(line.size(), kMaxSkinLineLength))) {}

std::string GetNextToken(std::string &rest) {
    size_t comma = rest.find(',');
    if (comma == std::string::npos) return rest;
    std::string token = rest.substr(0, comma);
    // TrimWhite builds a new string before the assignment, so its view into rest is finished with
    // when rest changes.
    rest = TrimWhite(std::string_view(rest).substr(comma + 1));
    return token;
}

std::string SkinLine::NextToken() { return GetNextToken(rest_); }

int SkinLine::NextNumber() { return ParseSkinNumber(NextToken()); }
ColourRef SkinLine::NextColour() { return ParseSkinColour(NextToken()); }
bool SkinLine::NextFlag(char letter) { return SkinFlag(NextToken(), letter); }

int ParseSkinNumber(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsWhite(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Holding the value at 2147483648 keeps a long run of digits from overflowing, and still
        // lets a minus sign reach INT_MIN.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

ColourRef ParseSkinColour(std::string_view s) {
    int parts[3] = {0, 0, 0};
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        // Each part is a %d: white space, sign, digits; parts are joined by ':'.
        size_t i = pos;
        while (i < s.size() && IsWhite(s[i])) ++i;
        size_t j = i;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t digits = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        // A part without digits ends the reading: "10::30" gives 10, 0, 0, not 10, 0, 30.
        if (j == digits) break;
        parts[k] = ParseSkinNumber(s.substr(i, j - i));
        if (k < 2) {
            if (j >= s.size() || s[j] != ':') break;
            pos = j + 1;
        }
    }
    return MakeColourRef(parts[0], parts[1], parts[2]);
}

bool SkinFlag(std::string_view token, char letter) { return !token.empty() && token[0] == letter; }

std::string GetFileDirectory(const std::string &path) {
    std::filesystem::path p = std::filesystem::absolute(SkinRelativePath(path)).lexically_normal();
    // The root folder is stripped to an empty string here and becomes "/" again below.
    std::string dir = p.parent_path().string();
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir + "/";
}

std::string SkinRelativePath(std::string_view value) {
    std::string out(value);
    for (char &c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

}  // namespace nw
