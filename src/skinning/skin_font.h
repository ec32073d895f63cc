// Fonts made from skin tokens.
#pragma once

#include <QFont>
#include <string>

#include "skinning/colour_ref.h"

namespace nw {

// The font of a face with the given character cell height in pixels (ascent
// plus descent), bold weight 700 or 400, italic or not.
QFont MakeSkinFont(const std::string &face, bool bold, bool italic, int cellHeight);

// Bold when the bold token begins with "T"; italic unless the italic token
// begins with "F" (so an empty italic token gives italic).
QFont CreatePlainSkinFont(const std::string &face, const std::string &boldToken,
                          const std::string &italicToken, int cellHeight);
QFont CreateSkinFont(ColourRef &colourOut, ColourRef &secondColourOut, const std::string &face,
                     const std::string &boldToken, const std::string &italicToken, int cellHeight,
                     ColourRef colour, ColourRef secondColour);

}  // namespace nw
