// Reading the comma-separated control lines of skin files, one token at a time.
#pragma once

#include <string>
#include <string_view>

#include "skinning/colour_ref.h"

namespace nw {

// Longest control line the loader reads; longer lines are cut to this length.
inline constexpr size_t kMaxSkinLineLength = 255;

// The rest of a control line. Each NextToken() returns the text before the
// first comma and drops it with the comma, trimming white space at both ends of
// what is left: white space after a comma is skipped, white space before a
// comma stays in the token. When no comma is left the token is the whole
// remaining text and the text stays as it is, so a short line repeats its last
// token for every further read.
class SkinLine {
public:
    explicit SkinLine(std::string_view line);

    std::string NextToken();
    int NextNumber();
    ColourRef NextColour();
    // True when the token begins with the given letter (an empty token is false).
    bool NextFlag(char letter = 'T');

    const std::string &rest() const { return rest_; }
    std::string &rest() { return rest_; }

private:
    std::string rest_;
};

std::string TrimWhite(std::string_view s);

// Takes the next token off the rest of a line (the rules of SkinLine).
std::string GetNextToken(std::string &rest);

// Decimal integer read as the C library reads it: leading white space, an
// optional sign, digits, stopping at the first other character. A text without
// digits is 0; values beyond the int range are held at its ends.
int ParseSkinNumber(std::string_view s);

// Three decimal numbers separated by colons, red, green and blue, each taken
// modulo 256. Components the text does not give are 0.
ColourRef ParseSkinColour(std::string_view s);

bool SkinFlag(std::string_view token, char letter = 'T');

// The folder of a path, made absolute, ending in exactly one '/'.
std::string GetFileDirectory(const std::string &path);

// A file name from a skin value: backslashes become '/'.
std::string SkinRelativePath(std::string_view value);

}  // namespace nw
