#include "display/pos_overlay.h"

#include <gtest/gtest.h>

namespace nw {
namespace {

TEST(PosOverlay, CompactsLinesToTwentyFourCharactersKeepingThePrice) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        // 47 characters, price 12.50 at 38..42: 15 characters, "... ", the price.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghij 12.50 USD", "ABCDEFGHIJKLMNO... 12.50"},
        {"ITEM  12.50", "ITEM 12.50"},
        {"\t  lead   and\ttail  ", " lead and tail "},
        {"A LONG DESCRIPTION OF SOMETHING $ 3.25 AND 7.10 MORE TEXT", "A LONG DESCRIPTI... 7.10"},
        // No digit after the '.', a price at the very start, no '.' at all.
        {"THIS LINE HAS A DOT. BUT NO PRICE AT ALL", "THIS LINE HAS A DOT. BUT"},
        {"12.50 AND THEN A LONG TAIL OF WORDS", "12.50 AND THEN A LONG TA"},
        {"NOTHING BUT WORDS IN THIS LONG LINE", "NOTHING BUT WORDS IN THI"},
        // A price of 23 characters leaves no head: the first 24 characters.
        {"A 12345678901234567890.12 B", "A 12345678901234567890.1"},
    };
    for (const Case &c : cases) {
        const std::string got = compactPosLine(c.in.c_str(), static_cast<int>(c.in.size()) + 1);
        EXPECT_EQ(got, c.out) << c.in;
        EXPECT_LE(got.size(), 24u);
    }
    // The length bounds the copy; a NUL ends it.
    EXPECT_EQ(compactPosLine("ABCDEF", 3), "ABC");
    EXPECT_EQ(compactPosLine("AB\0CD", 5), "AB");
}

PosLineList listOf(int n) {
    PosLineList l;
    for (int i = 0; i < n; ++i) {
        auto *line = new PosLine{std::to_string(i), 2, nullptr};
        if (l.tail)
            l.tail->next = line;
        else
            l.head = line;
        l.tail = line;
        ++l.count;
    }
    return l;
}

std::string texts(const PosLineList &l) {
    std::string s;
    for (PosLine *p = l.head; p; p = p->next) s += p->text;
    return s;
}

void freeList(PosLineList &l) {
    while (l.head) {
        PosLine *n = l.head->next;
        delete l.head;
        l.head = n;
    }
}

TEST(PosOverlay, MovesHalfThePendingLinesEachSecondAndShowsAtMostEight) {
    struct Case {
        int pending, shown;
        std::string shownAfter;
        int pendingAfter;
    } cases[] = {
        {10, 0, "01234", 5},  // nothing shown to drop: 5 of 10 move
        {3, 0, "01", 1},      // half of 3, rounded up
        {0, 2, "1", 0},       // the oldest shown line goes
        {10, 8,
         "1234567"
         "0",
         9},  // 7 left after the drop, room for one
        {0, 0, "", 0},
    };
    for (const Case &c : cases) {
        PosLineList pending = listOf(c.pending), shown = listOf(c.shown);
        movePosLines(pending, shown);
        EXPECT_EQ(texts(shown), c.shownAfter) << c.pending << "/" << c.shown;
        EXPECT_EQ(shown.count, static_cast<int>(c.shownAfter.size()));
        EXPECT_EQ(pending.count, c.pendingAfter);
        EXPECT_EQ(pending.head == nullptr, pending.tail == nullptr);
        freeList(pending);
        freeList(shown);
    }
}

TEST(PosOverlay, GlyphTableFollowsTheFontPicture) {
    struct Case {
        unsigned char c;
        Rect r;
    } cases[] = {
        {'A', {1, 0, 8, 10}},
        {'Z', {185, 0, 192, 10}},
        {'a', {0, 12, 7, 22}},
        {'g', {44, 12, 52, 24}},
        {'y', {177, 12, 184, 24}},
        {'0', {67, 25, 75, 35}},
        {'/', {220, 25, 230, 35}},
        {' ', {194, 2, 200, 10}},
        {'%', {}},
        {255, {}},
        {0, {}},
    };
    for (const Case &c : cases) EXPECT_EQ(posGlyph(c.c), c.r) << int(c.c);
}

}  // namespace
}  // namespace nw
