/*
 * Prepares point-of-sale text and draws it over a pane. compactPosLine shortens a raw line,
 * movePosLines carries queued lines over to the list on show, and drawPosText paints a string
 * glyph by glyph. Drawing looks up each character in a constant table of rectangles that is built
 * on first use. The line lists belong to the caller; the functions here keep no state between
 * calls apart from constants.
 */
#include "display/pos_overlay.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace nw {
namespace {

struct GlyphTable {
    std::array<Rect, 256> rects{};
    // Enters one row of the font picture: cols holds the left and right edge for each character of
    // chars in the same order, and needs at least as many pairs as chars has characters.
    void row(const char *chars, const int (*cols)[2], int top, int bottom) {
        for (int i = 0; chars[i]; ++i)
            rects[static_cast<unsigned char>(chars[i])] = {cols[i][0], top, cols[i][1], bottom};
    }
};

const GlyphTable &glyphTable() {
    static const GlyphTable table = [] {
        GlyphTable t;
        static const int capitals[][2] = {
            {1, 8},     {9, 16},    {16, 23},   {24, 30},   {30, 37},   {38, 45},   {46, 53},
            {53, 60},   {61, 67},   {68, 74},   {74, 82},   {82, 89},   {89, 97},   {97, 104},
            {104, 111}, {111, 118}, {119, 126}, {126, 134}, {134, 141}, {141, 148}, {148, 155},
            {155, 162}, {163, 170}, {170, 178}, {178, 184}, {185, 192}};
        t.row("ABCDEFGHIJKLMNOPQRSTUVWXYZ", capitals, 0, 10);
        static const int small[][2] = {{0, 7},     {7, 15},    {15, 22},   {22, 30},   {30, 37},   {37, 44},
                                       {44, 52},   {52, 59},   {59, 67},   {67, 73},   {73, 81},   {81, 88},
                                       {88, 96},   {96, 103},  {103, 110}, {110, 118}, {118, 126}, {126, 132},
                                       {133, 140}, {140, 147}, {147, 155}, {154, 161}, {162, 169}, {169, 176},
                                       {177, 184}, {184, 191}};
        t.row("abcdefghijklmnopqrstuvwxyz", small, 12, 22);
        // These letters reach below the base line, so their rectangles are 12 high instead of 10.
        for (char c : std::string("gjpqry")) t.rects[static_cast<unsigned char>(c)].bottom = 24;
        static const int signs[][2] = {{2, 8},     {8, 16},    {16, 24},   {24, 31},   {31, 38},   {39, 46},
                                       {46, 52},   {53, 60},   {60, 68},   {67, 75},   {76, 81},   {90, 97},
                                       {97, 105},  {104, 111}, {112, 119}, {118, 124}, {134, 141}, {140, 148},
                                       {163, 170}, {170, 177}, {214, 220}, {220, 230}};
        t.row("1234567890!#$*()+-:;./", signs, 25, 35);
        // An area with a real width, because drawPosText skips empty rectangles and a blank must
        // still advance, here by 6.
        t.rects[' '] = {194, 2, 200, 10};
        // The table of the font picture has 255 entries: code 255 has none.
        t.rects[255] = {};
        return t;
    }();
    return table;
}

// Deletes just this one node, so the caller must have unlinked it first. Nodes in the lists must
// come from new.
void freeLine(PosLine *line) { delete line; }

}  // namespace

Rect posGlyph(unsigned char c) { return glyphTable().rects[c]; }

std::string compactPosLine(const char *text, int length) {
    std::string s;
    bool inSpace = false;
    for (int i = 0; text && i < length && text[i] != 0; ++i) {
        // std::isspace is undefined for negative values other than EOF, which a plain char above
        // 127 may be.
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            if (!inSpace) s += ' ';
            inSpace = true;
        } else {
            s += static_cast<char>(c);
            inSpace = false;
        }
    }
    const int n = static_cast<int>(s.size());
    if (n <= kPosLineCharacters) return s;

    int start = 0, end = 0, digits = 0;
    auto isDigit = [&](int i) { return s[i] >= '0' && s[i] <= '9'; };
    // Each '.' replaces the range found before, so a later one wins, while digits counts over the
    // whole line.
    for (int d = 0; d < n; ++d) {
        if (s[d] != '.') continue;
        int k = d - 1;
        while (k >= 0 && (isDigit(k) || s[k] == '$')) --k;
        if (k > 0)
            start = k + 1;
        else if (k == 0)
            start = d;
        int e = d + 1;
        while (e < n && isDigit(e)) {
            ++digits;
            ++e;
        }
        if (e < n) end = e;
    }
    // Room left for the start of the line after the four characters of "... " and the price. A
    // price that ends within the first 24 characters needs no special treatment, as the plain cut
    // keeps it.
    const int head = kPosLineCharacters - 4 - (end - start);
    // A price longer than 20 characters leaves no room for a head: the line
    // is then cut like one without a price.
    if (start == end || digits == 0 || end <= kPosLineCharacters || head < 0 || end < start)
        return s.substr(0, kPosLineCharacters);
    // "COFFEE LARGE WITH MILK $12.50 X" has its price at 23 to 29, so the head gets 24 - 4 - 6 =
    // 14 characters and the result is "COFFEE LARGE W... $12.50".
    return s.substr(0, head) + "... " + s.substr(start, end - start);
}

void movePosLines(PosLineList &pending, PosLineList &shown) {
    if (shown.head) {
        PosLine *oldest = shown.head;
        shown.head = oldest->next;
        // Without this the tail would still point at the line about to be deleted, and the next
        // append would write into it.
        if (!shown.head) shown.tail = nullptr;
        --shown.count;
        freeLine(oldest);
    }
    // Fixed before the loop, since pending.count shrinks as lines move. Rounding up lets a single
    // waiting line through. With 5 pending and 7 shown, one is dropped and 3 may move, but the
    // limit of 8 stops after 2.
    const int toMove = (pending.count + 1) / 2;
    int moved = 0;
    while (pending.head && shown.count < kMaxShownPosLines && moved < toMove) {
        PosLine *line = pending.head;
        pending.head = line->next;
        if (!pending.head) pending.tail = nullptr;
        --pending.count;
        // The node itself changes lists and becomes the new tail, so its link into the pending
        // list must be cut.
        line->next = nullptr;
        if (shown.tail)
            shown.tail->next = line;
        else
            shown.head = line;
        shown.tail = line;
        ++shown.count;
        ++moved;
    }
}

void drawPosText(Surface &dst, Surface &font, const std::string &text, int x, int y) {
    static const ColourKey black{0, 0};
    for (char ch : text) {
        const Rect g = posGlyph(static_cast<unsigned char>(ch));
        if (g.width() <= 0 || g.height() <= 0) continue;
        const Rect to{x, y, x + g.width(), y + g.height()};
        if (stretchBlit(dst, to, font, g, &black) != SurfaceResult::Ok)
            std::fprintf(stderr, "Error button blt (%d, %d) (%d, %d)\n", g.left, g.top, g.right, g.bottom);
        // Advances after a failed blit too, so the remaining characters keep their places. In "A
        // 1" the digit starts 7 + 6 = 13 pixels right of x.
        x += g.width();
    }
}

}  // namespace nw
