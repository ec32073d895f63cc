// The point-of-sale text over a pane: the glyph rectangles of the POS font
// picture, the compaction of a line to 24 characters, and the movement of
// lines from the pending list to the shown list once a second.
#pragma once

#include <string>

#include "connection/camera_display.h"
#include "display/surface.h"

namespace nw {

// Rectangle of the character's glyph in the POS font picture; all 0 for a
// character without a glyph (nothing drawn, no advance).
Rect posGlyph(unsigned char c);

constexpr int kPosLineCharacters = 24;
constexpr int kMaxShownPosLines = 8;

// The line (at most length characters, up to a NUL) with every run of white
// space made one blank, cut to 24 characters; a long line keeps its price
// (the digits around its last '.') at the end after "... ".
std::string compactPosLine(const char *text, int length);

// Drops the oldest shown line (when one is shown), then moves pending lines
// to the end of the shown list, one at a time, while fewer than 8 are shown
// and fewer than half of the pending lines (rounded up) have moved. The
// caller holds the POS lock.
void movePosLines(PosLineList &pending, PosLineList &shown);

// Blits the characters of text from the POS font picture into dst with
// black transparent, the first at (x, y), each next one right by the
// previous glyph's width. A failed blit writes its diagnostic.
void drawPosText(Surface &dst, Surface &font, const std::string &text, int x, int y);

}  // namespace nw
