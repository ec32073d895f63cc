// The working copy of the POS exception rules as the rules window edits it:
// the nine kind toggles, the price-range lines and the string lines, with
// the window's rules for adding, removing and reading them back.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "pos/pos_exception_spec.h"

namespace nw {

// The nine toggles, Void .. Zero Sale, and their bits (0x4 .. 0x400).
constexpr int kPosRuleToggles = 9;
constexpr int32_t PosRuleToggleBit(int toggle) { return static_cast<int32_t>(1u << (toggle + 2)); }

struct PosExceptionRules {
    std::array<bool, kPosRuleToggles> toggles{};
    std::vector<std::string> priceLines;  // "low   <<   high" with two decimals
    std::vector<std::string> stringLines;
};

// "%.2f   <<   %.2f".
std::string FormatPriceRangeLine(float low, float high);
// Reads a range line back ("%f   <<   %f"); nullopt when it does not parse.
std::optional<PosPriceRange> ParsePriceRangeLine(const std::string &line);
// A price text as "%f" takes it: leading white space, then a number; what
// follows is ignored. nullopt when it does not begin with a number.
std::optional<float> ParsePriceText(const std::string &text);

// The window's state after a load (empty for no rules).
PosExceptionRules RulesFromSpec(const PosExceptionSpec &spec);
// What a save sends: the checked toggles' bits, the ranges read back from
// their lines (lines that do not parse are left out), the strings.
PosExceptionSpec SpecFromRules(const PosExceptionRules &rules);

// The message of a refused add, or nullopt when the line was added or was
// dropped as a duplicate (letter case ignored).
inline constexpr const char *kPosTooManyRanges = "Only 10 price ranges are allowed";
inline constexpr const char *kPosBadPrice = "Incorrect Price Entry";
inline constexpr const char *kPosTooManyStrings = "Only 10 strings are allowed";
std::optional<std::string> AddPriceRange(PosExceptionRules &rules, const std::string &lowText,
                                         const std::string &highText);
std::optional<std::string> AddExceptionString(PosExceptionRules &rules, const std::string &text);

// Removes the line; nothing when the line is -1 or out of range.
void RemoveLine(std::vector<std::string> &lines, int line);

}  // namespace nw
