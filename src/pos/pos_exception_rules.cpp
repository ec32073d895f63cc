/*
 * Converts exception rules between the numeric spec and the text lines of the rules window, and
 * edits those lines. The lines are the working state: a save parses the prices back out of them,
 * so a loaded price of 1.999 becomes "2.00" and is saved as 2.00.
 */
#include "pos/pos_exception_rules.h"

#include <strings.h>
#include <cmath>
#include <cstdio>

namespace nw {

namespace {

// Sizes are compared first, so "Coke" matches "COKE" but not "Coke ".
bool HasLineIgnoringCase(const std::vector<std::string> &lines, const std::string &text) {
    for (const std::string &l : lines)
        if (l.size() == text.size() && ::strncasecmp(l.c_str(), text.c_str(), l.size()) == 0) return true;
    return false;
}

}  // namespace

// The buffer holds the longest finite pair: 39 digits, a sign and two decimals make 43 characters
// each, 94 with the separator.
std::string FormatPriceRangeLine(float low, float high) {
    char text[128];
    std::snprintf(text, sizeof text, "%.2f   <<   %.2f", static_cast<double>(low), static_cast<double>(high));
    return text;
}

std::optional<PosPriceRange> ParsePriceRangeLine(const std::string &line) {
    PosPriceRange r;
    // Blanks in a scanf format match any amount of white space, even none, so "1<<2" parses as
    // well.
    if (std::sscanf(line.c_str(), "%f   <<   %f", &r.low, &r.high) != 2) return std::nullopt;
    return r;
}

std::optional<float> ParsePriceText(const std::string &text) {
    // The text up to a NUL, as the edit field holds it.
    const std::string s = text.substr(0, text.find('\0'));
    float v = 0.0f;
    if (std::sscanf(s.c_str(), "%f", &v) != 1) return std::nullopt;
    // "nan", "inf" and numbers past the float's range are no price.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// Toggle 0 reads bit 0x4 and toggle 8 reads 0x400; other bits of flags have no place in the rules.
PosExceptionRules RulesFromSpec(const PosExceptionSpec &spec) {
    PosExceptionRules rules;
    for (int k = 0; k < kPosRuleToggles; ++k)
        rules.toggles[static_cast<size_t>(k)] = (spec.flags & PosRuleToggleBit(k)) != 0;
    for (const PosPriceRange &r : spec.ranges)
        rules.priceLines.push_back(FormatPriceRangeLine(r.low, r.high));
    rules.stringLines = spec.strings;
    return rules;
}

PosExceptionSpec SpecFromRules(const PosExceptionRules &rules) {
    PosExceptionSpec spec;
    // Each toggle has its own bit, so adding equals or-ing: toggles 0 and 8 give 0x404.
    for (int k = 0; k < kPosRuleToggles; ++k)
        if (rules.toggles[static_cast<size_t>(k)]) spec.flags += PosRuleToggleBit(k);
    for (const std::string &line : rules.priceLines)
        if (const std::optional<PosPriceRange> r = ParsePriceRangeLine(line)) spec.ranges.push_back(*r);
    spec.strings = rules.stringLines;
    return spec;
}

// The count is tested first, so a full list refuses even a duplicate or an unreadable price.
// Duplicates are found on the formatted line: 1.999 and 2.001 both read "2.00".
std::optional<std::string> AddPriceRange(PosExceptionRules &rules, const std::string &lowText,
                                         const std::string &highText) {
    if (rules.priceLines.size() >= static_cast<size_t>(kMaxPosRanges)) return std::string(kPosTooManyRanges);
    const std::optional<float> low = ParsePriceText(lowText);
    const std::optional<float> high = ParsePriceText(highText);
    if (!low || !high) return std::string(kPosBadPrice);
    const std::string line = FormatPriceRangeLine(*low, *high);
    if (!HasLineIgnoringCase(rules.priceLines, line)) rules.priceLines.push_back(line);
    return std::nullopt;
}

std::optional<std::string> AddExceptionString(PosExceptionRules &rules, const std::string &text) {
    // True from ten lines on, and tested before the duplicate check.
    if (rules.stringLines.size() > 9) return std::string(kPosTooManyStrings);
    if (!HasLineIgnoringCase(rules.stringLines, text)) rules.stringLines.push_back(text);
    return std::nullopt;
}

void RemoveLine(std::vector<std::string> &lines, int line) {
    if (line < 0 || line >= static_cast<int>(lines.size())) return;
    lines.erase(lines.begin() + line);
}

}  // namespace nw
