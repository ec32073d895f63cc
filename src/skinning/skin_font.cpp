#include "skinning/skin_font.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "skinning/skin_tokens.h"

namespace nw {

QFont MakeSkinFont(const std::string &face, bool bold, bool italic, int cellHeight) {
    QFont font(QString::fromStdString(face));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    // A cell height's sign only chooses how the height is measured; INT_MIN
    // has no magnitude in int.
    int cell = static_cast<int>(std::clamp<long long>(std::llabs(cellHeight), 1, 1000));
    // Qt's pixel size is the em size; the skin gives the whole cell.
    QFont probe = font;
    probe.setPixelSize(100);
    QFontMetrics metrics(probe);
    int probeCell = metrics.ascent() + metrics.descent();
    int pixelSize = probeCell > 0 ? static_cast<int>(std::lround(cell * 100.0 / probeCell)) : cell;
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

QFont CreatePlainSkinFont(const std::string &face, const std::string &boldToken,
                          const std::string &italicToken, int cellHeight) {
    return MakeSkinFont(face, SkinFlag(boldToken, 'T'), !SkinFlag(italicToken, 'F'), cellHeight);
}

QFont CreateSkinFont(ColourRef &colourOut, ColourRef &secondColourOut, const std::string &face,
                     const std::string &boldToken, const std::string &italicToken, int cellHeight,
                     ColourRef colour, ColourRef secondColour) {
    colourOut = colour;
    secondColourOut = secondColour;
    return CreatePlainSkinFont(face, boldToken, italicToken, cellHeight);
}

}  // namespace nw
