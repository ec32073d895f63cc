#pragma once
// Numbers typed by a user or kept in a text file, read the way atoi reads
// them but without its overflow: leading blanks, a sign, digits; 0 when there
// are none; a value beyond the int32 range gives the nearest end of it.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace nw {

inline int32_t ReadLeadingInt(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int64_t v = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        v = std::min<int64_t>(v * 10 + (text[at] - '0'), int64_t{1} << 32);
        ++at;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
}

}  // namespace nw
