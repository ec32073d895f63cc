/*
 * Checks the tooltip markup code in two stages: measuring a text into line sizes, and laying it
 * out into placed items with colours, fonts and pictures. Both stages get their sizes from a fake
 * metrics class with round numbers, so the expected pixels can be worked out by hand and do not
 * depend on installed fonts. A shared test palette supplies the colours that tags pick by index
 * and the default text colour. A separate table covers how the numbers inside tags are read.
 */
#include <gtest/gtest.h>

#include "skinning/tooltip_markup.h"

namespace nw {
namespace {

// Fixed measures: characters 5 pixels wide (6 when bold), lines 10 high (12
// in italics), tab stops every 4 x 5 = 20 pixels; icon 135 is 32 x 32 and
// bitmap 200 is 20 x 20, nothing else exists.
class FixedMetrics : public MarkupMetrics {
public:
    int BaseHeight() const override { return 10; }
    int BaseWeight() const override { return 400; }
    int AverageCharWidth() const override { return 5; }
    // Bold changes the width and italics the height, so a wrong font shows up in the result: "ab"
    // in bold is 2 x 6 = 12 wide.
    QSize TextSize(const std::string &text, const MarkupFont &font) const override {
        return QSize(static_cast<int>(text.size()) * (font.weight > 400 ? 6 : 5), font.italic ? 12 : 10);
    }
    // A size given in the tag replaces the picture's own on that axis alone: bitmap 200 with cx =
    // 4 becomes 4 x 20.
    QSize PictureSize(const MarkupPicture &p) const override {
        QSize own;
        if (p.kind == MarkupPicture::Kind::Icon && p.id == 135) own = QSize(32, 32);
        if (p.kind == MarkupPicture::Kind::Bitmap && p.id == 200) own = QSize(20, 20);
        // A default QSize is empty, so an unknown picture ends here even when the tag asks for a
        // size.
        if (own.isEmpty()) return QSize();
        return QSize(p.cx > 0 ? p.cx : own.width(), p.cy > 0 ? p.cy : own.height());
    }
};

TooltipPalette TestPalette() {
    TooltipPalette p{};
    // Entry i gets i in its three colour bytes, so a wrong index yields a recognisably different
    // colour. Entry 17 is what the tests expect for text without a colour tag.
    for (int i = 0; i < kTooltipPaletteSize; ++i) p[i] = 0x010101u * static_cast<ColourRef>(i);
    p[11] = 0x0000FF;
    p[17] = 0x111111;
    p[18] = 0x181818;
    return p;
}

TEST(TooltipMarkup, MeasuresLinesOfATableOfMarkups) {
    struct Case {
        std::string text;
        // One entry per line, in order; an empty text still counts as one line of width 0 and base
        // height.
        std::vector<int> widths, heights;
        QSize size;
    };
    // Tabs go to 20-pixel stops: in "a<t=2>b" the letter ends at 5, two stops lead to 40, and "b"
    // ends at 45. A break of 3 advances three line heights, so the second line starts at 30 and
    // the total is 40. Percent rules are measured against the widest text: 50% of "abcd" is 10,
    // which makes 30 with the text beside it. The bounded break counts as 100 lines: 100 x 10 + 10
    // = 1010.
    const Case cases[] = {
        {"abc", {15}, {10}, {15, 10}},
        {"", {0}, {10}, {0, 10}},
        {"ab\ncd\r\n", {10, 10, 0}, {10, 10, 10}, {10, 30}},
        {"a<br=3>b", {5, 5}, {10, 10}, {5, 40}},
        {"a<br=0>b", {5, 5}, {10, 10}, {5, 20}},
        {"a<BR>b", {5, 5}, {10, 10}, {5, 20}},
        {"<b>ab</b>c", {17}, {10}, {17, 10}},
        {"<i>ab</i>c", {15}, {12}, {15, 12}},
        {"<<b>", {15}, {10}, {15, 10}},
        {"a\tb", {25}, {10}, {25, 10}},
        {"\tb", {5}, {10}, {5, 10}},  // already on a stop: the first tab stays
        {"<t=2>b", {25}, {10}, {25, 10}},
        {"a<t=2>b", {45}, {10}, {45, 10}},
        {"abcd<br><hr=100%>", {20, 20}, {10, 10}, {20, 20}},
        {"<hr=50%>abcd", {30}, {10}, {30, 10}},
        {"ab<hr=10>", {20}, {10}, {20, 10}},
        {"ab<hr>", {110}, {10}, {110, 10}},
        {"<zz=5>ab<img=x cx=9>", {10}, {10}, {10, 10}},
        {"< b >ab", {12}, {10}, {12, 10}},
        {"<icon=135>a", {37}, {32}, {37, 32}},
        {"<icon=135 cx=16 cy=8>", {16}, {10}, {16, 10}},
        {"<icon=999>a<bmp=7>", {5}, {10}, {5, 10}},
        {"<bmp=200 mask=0x00FF00 cx=4 cy=4>", {4}, {10}, {4, 10}},
        // Texts that end inside a tag.
        {"ab<b", {10}, {10}, {10, 10}},
        {"ab<ct=", {10}, {10}, {10, 10}},
        {"ab<", {10}, {10}, {10, 10}},
        {"ab<icon=135 cx", {42}, {32}, {42, 32}},
        {"<", {0}, {10}, {0, 10}},
        // Numbers that ask too much are bounded.
        {"a<br=4000000000>b", {5, 5}, {10, 10}, {5, 1010}},
        {"<hr=99999999>", {4096}, {10}, {4096, 10}},
        {"<t=1000000>", {1980}, {10}, {1980, 10}},
        {"<icon=135 cx=99999 cy=5>", {1024}, {10}, {1024, 10}},
    };
    FixedMetrics metrics;
    const TooltipPalette palette = TestPalette();
    for (const Case &c : cases) {
        MarkupLayout layout = MeasureMarkup(c.text, metrics, palette);
        EXPECT_EQ(layout.lineWidths, c.widths) << c.text;
        EXPECT_EQ(layout.lineHeights, c.heights) << c.text;
        EXPECT_EQ(layout.size, c.size) << c.text;
        // Measuring yields sizes and no items; placing them is the job of LayoutMarkup.
        EXPECT_TRUE(layout.items.empty());
    }
}

TEST(TooltipMarkup, NumbersAreCUnsignedValues) {
    // The prefix chooses the base: 0x is hexadecimal and a leading 0 octal, so "017" is 8 + 7 =
    // 15. Reading stops at the first character that does not fit, which leaves 0 for "09", and a
    // value too large for 32 bits becomes the maximum.
    const std::pair<const char *, uint32_t> cases[] = {
        {"12", 12},  {"0x1F", 31}, {"0XfF", 255},
        {"017", 15}, {"09", 0},    {"12ab", 12},
        {"", 0},     {"x", 0},     {"99999999999", 0xFFFFFFFF},
        {"0x", 0},
    };
    for (auto [text, value] : cases) EXPECT_EQ(MarkupNumber(text), value) << text;
}

// The ruler's title: centred blue bold title, a full-width rule from the left
// edge, then left-aligned text in the default colour.
TEST(TooltipMarkup, DrawsTheRulersTitleForm) {
    FixedMetrics metrics;
    const TooltipPalette palette = TestPalette();
    const std::string text = "<al_c><ct=0xFF0000><b>Title</b><br><hr=100%><br></ct><al>Start";
    MarkupLayout layout = LayoutMarkup(text, metrics, palette, QRect(100, 50, 200, 30));
    // The measured width is that of the bold title, 5 x 6 = 30. The 100% rule adds nothing here,
    // although it is drawn across the full 200 pixels of the rectangle.
    EXPECT_EQ(layout.size, QSize(30, 30));
    ASSERT_EQ(layout.items.size(), 3u);
    const MarkupItem &title = layout.items[0];
    EXPECT_EQ(title.kind, MarkupItem::Kind::Text);
    EXPECT_EQ(title.text, "Title");
    EXPECT_EQ(title.rect, QRect(185, 50, 30, 10));  // 100 + (200 - 30) / 2
    EXPECT_EQ(title.colour, 0xFF0000u);
    EXPECT_EQ(title.font.weight, 800);
    const MarkupItem &rule = layout.items[1];
    EXPECT_EQ(rule.kind, MarkupItem::Kind::Rule);
    // The second line covers y 60 to 69, and the rule is one pixel high in its middle: 60 + 10 / 2
    // = 65.
    EXPECT_EQ(rule.rect, QRect(100, 65, 200, 1));
    EXPECT_EQ(rule.colour, 0xFF0000u);
    const MarkupItem &start = layout.items[2];
    EXPECT_EQ(start.rect, QRect(100, 70, 25, 10));
    // Closing the colour tag brings back palette entry 17, and the bare alignment tag brings back
    // the left edge.
    EXPECT_EQ(start.colour, 0x111111u);
    EXPECT_EQ(start.font.weight, 400);
}

TEST(TooltipMarkup, ColoursBackgroundsAlignmentAndPictures) {
    FixedMetrics metrics;
    const TooltipPalette palette = TestPalette();
    struct Case {
        std::string text;
        std::vector<std::pair<QRect, ColourRef>> items;  // rect and text colour (pictures: 0)
        std::vector<int> opaque;                         // 1 where the text background is painted
    };
    // Index 30 leaves the earlier colour standing, and an index tag without a number returns to
    // the default. Colours keep their low 24 bits, so 0x1000123 becomes 0x000123. In the 100-pixel
    // rectangle, 10-pixel texts land at 90 when right-aligned and at 45 when centred.
    const Case cases[] = {
        {"<ct=0x123456><cti=30>a", {{QRect(0, 0, 5, 10), 0x123456}}, {0}},
        {"<cti=11>a</ct>b<cti>c",
         {{QRect(0, 0, 5, 10), 0x0000FF}, {QRect(5, 0, 5, 10), 0x111111}, {QRect(10, 0, 5, 10), 0x111111}},
         {0, 0, 0}},
        {"<ct=0x1000123>a", {{QRect(0, 0, 5, 10), 0x000123}}, {0}},
        {"<cb=0x00FF00>a</cb>b<cbi>c",
         {{QRect(0, 0, 5, 10), 0x111111}, {QRect(5, 0, 5, 10), 0x111111}, {QRect(10, 0, 5, 10), 0x111111}},
         {1, 0, 1}},
        {"<al_r>ab<br><al_c>cd",
         {{QRect(90, 0, 10, 10), 0x111111}, {QRect(45, 10, 10, 10), 0x111111}},
         {0, 0}},
        // A picture sits on its line's bottom, so does text beside it.
        {"a<icon=135>", {{QRect(0, 22, 5, 10), 0x111111}, {QRect(5, 0, 32, 32), 0}}, {0, 0}},
    };
    for (const Case &c : cases) {
        MarkupLayout layout = LayoutMarkup(c.text, metrics, palette, QRect(0, 0, 100, 40));
        // This has to stop the test on a mismatch, because the loop below indexes the layout by
        // the expected count.
        ASSERT_EQ(layout.items.size(), c.items.size()) << c.text;
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(layout.items[i].rect, c.items[i].first) << c.text << " item " << i;
            if (layout.items[i].kind == MarkupItem::Kind::Text) {
                EXPECT_EQ(layout.items[i].colour, c.items[i].second) << c.text << " item " << i;
                EXPECT_EQ(layout.items[i].opaque, c.opaque[i] == 1) << c.text << " item " << i;
            }
        }
    }
    MarkupLayout bg = LayoutMarkup("<cb=0x00FF00>a<cbi=11>b", metrics, palette, QRect(0, 0, 100, 40));
    EXPECT_EQ(bg.items[0].background, 0x00FF00u);
    EXPECT_EQ(bg.items[1].background, 0x0000FFu);
    // A mask without a value still turns masking on, with 0xFF00FF as its colour.
    MarkupLayout bmp = LayoutMarkup("<bmp=200 mask cx=4>", metrics, palette, QRect(0, 0, 100, 40));
    ASSERT_EQ(bmp.items.size(), 1u);
    EXPECT_TRUE(bmp.items[0].picture.masked);
    EXPECT_EQ(bmp.items[0].picture.maskColour, 0xFF00FFu);
    EXPECT_EQ(bmp.items[0].rect, QRect(0, 0, 4, 20));
}

}  // namespace
}  // namespace nw
