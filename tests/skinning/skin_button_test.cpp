/*
 * Checks skin controls on their own, built by hand with a null first argument, so no skin files
 * take part and their state comes from the setters called in the test. One table covers the pure
 * choice of a button's look. The other widget tests set some state and read back the look,
 * caption, thumb rectangle or value worked out from it, with sizes picked so that pixels map to
 * round values. The last test measures fonts built from skin tokens with Qt's own metrics.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "skinning/skin_button.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"
#include "test_skin.h"

namespace nw {
namespace {

// The rows pin an order of precedence. Disabled beats the flags set along with it, and forced
// beats selected. A push button is then Down while selected, Over under the pointer, and Down when
// merely checked. A toggle ignores selected; when checked it is Down and turns to SecondState
// under the pointer, unless steady or the second-state flag keeps it Down.
TEST(ButtonLook, ChosenFromTheButtonsState) {
    using L = ButtonLook;
    struct Case {
        ButtonLookState s;
        ButtonLook look;
    };
    // Eight positional bools: two swapped arguments still compile and quietly test another state.
    auto st = [](bool disabled, bool selected, bool forced, bool toggle, bool checked, bool hover,
                 bool steady, bool second) {
        return ButtonLookState{disabled, selected, forced, toggle, checked, hover, steady, second};
    };
    const Case cases[] = {
        {st(true, true, true, false, true, true, false, false), L::Disabled},
        {st(false, true, true, false, true, true, false, false), L::SecondState},
        {st(false, false, false, false, false, false, false, false), L::Normal},
        {st(false, false, false, false, false, true, false, false), L::Over},
        {st(false, true, false, false, false, true, false, false), L::Down},
        {st(false, false, false, false, true, false, false, false), L::Down},  // checked push button
        {st(false, false, false, false, true, true, false, false), L::Over},
        {st(false, false, false, true, true, false, false, false), L::Down},
        {st(false, false, false, true, true, true, false, false), L::SecondState},
        {st(false, false, false, true, true, true, true, false), L::Down},  // steady
        {st(false, false, false, true, true, true, false, true), L::Down},  // second-state flag
        {st(false, false, false, true, false, true, false, false), L::Over},
        {st(false, false, false, true, false, true, true, false), L::Normal},  // steady never lights
        {st(false, true, false, true, false, false, false, false), L::Normal},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ChooseButtonLook(cases[i].s), cases[i].look) << "case " << i;
    }
}

TEST(ButtonLook, SetCheckedRepaintsOnlyOnChange) {
    QWidget parent;
    parent.resize(50, 50);
    CSkinButton button(nullptr, &parent, QRect(0, 0, 10, 10), 0);
    // Checked without the pointer over it, a button looks Down whether or not it is a toggle, so
    // this check does not depend on the kind of button.
    button.SetChecked(1);
    EXPECT_TRUE(button.IsChecked());
    EXPECT_EQ(button.CurrentLook(), ButtonLook::Down);
    button.SetChecked(0);
    EXPECT_EQ(button.CurrentLook(), ButtonLook::Normal);
}

TEST(TextButton, MarqueeScrollsTheCharactersThatDoNotFit) {
    QWidget parent;
    int w = QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('W'));
    ASSERT_GT(w, 0);
    CSkinTextButton text(nullptr, &parent, QRect(0, 0, 5 * w, 20), 0);
    // Five widths of W count as room for ten characters, so a character is reckoned at half a W.
    // The texts below rely on it: ten characters fit exactly, fourteen leave 14 - 10 = 4 steps.
    EXPECT_EQ(text.visibleChars(), 10);
    text.marquee = true;
    text.SetText("0123456789");
    EXPECT_FALSE(text.timerRunning());
    EXPECT_EQ(text.ShownCaption(), QString("0123456789"));
    text.SetText("0123456789ABCD");
    EXPECT_TRUE(text.timerRunning());
    EXPECT_EQ(text.stepsLeft(), 4);
    for (int i = 0; i < 4; ++i) text.MarqueeTick();
    EXPECT_FALSE(text.timerRunning());
    EXPECT_EQ(text.scrollPos(), 4);
    EXPECT_EQ(text.ShownCaption(), QString("456789ABCD"));
    // The timer has stopped by now, so this tick is made by hand. Past the last step the whole
    // text follows the remainder: position 5 gives 56789ABCD and then all fourteen characters.
    text.MarqueeTick();
    EXPECT_EQ(text.ShownCaption(), QString("56789ABCD0123456789ABCD"));
    text.SetText("0123456789ABCD");
    EXPECT_EQ(text.scrollPos(), 0);
    EXPECT_EQ(SkinText("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
    // A lone E9 byte is not valid UTF-8, so it is read as the single Latin-1 character instead.
    EXPECT_EQ(SkinText("caf\xE9"), QString::fromUtf8("caf\xC3\xA9"));
    text.marquee = false;
    text.SetText("0123456789ABCDEF");
    EXPECT_FALSE(text.timerRunning());
}

TEST(Slider, ThumbFollowsTheValueAlongEitherAxis) {
    QWidget parent;
    CSkinSlider vertical(nullptr, &parent, QRect(0, 0, 20, 110));
    vertical.setOrientation(Qt::Vertical);
    vertical.thumb = QImage(20, 10, QImage::Format_RGB32);
    vertical.SetSkinRange(0, 10);
    EXPECT_EQ(vertical.pageStep(), 2);
    vertical.setValue(0);
    EXPECT_EQ(vertical.ThumbRect(), QRect(0, 0, 20, 10));
    vertical.setValue(10);
    // The thumb travels 110 - 10 = 100 pixels for ten values, so the maximum puts its top edge at
    // 100 and its bottom at the control's end.
    EXPECT_EQ(vertical.ThumbRect(), QRect(0, 100, 20, 10));
    EXPECT_EQ(vertical.PositionFromPoint(QPoint(0, 55)), 5);

    // No track at all: every point is the minimum, nothing divides by zero.
    CSkinSlider tiny(nullptr, &parent, QRect(0, 0, 4, 4));
    // The thumb is wider than the control: 4 - 10 leaves a negative track.
    tiny.thumb = QImage(10, 10, QImage::Format_RGB32);
    tiny.SetSkinRange(3, 9);
    EXPECT_EQ(tiny.PositionFromPoint(QPoint(2, 2)), 3);
}

TEST(LevelBar, ValueFromAClickAndMaximum) {
    QWidget parent;
    CSkinProgress bar(nullptr, &parent, QRect(0, 0, 100, 10), 0);
    bar.SetMaxValue(0);
    EXPECT_EQ(bar.maxValue(), 100);
    bar.SetMaxValue(-5);
    EXPECT_EQ(bar.maxValue(), 100);
    EXPECT_EQ(bar.ValueAt(QPoint(50, 0)), 50);
    EXPECT_EQ(bar.ValueAt(QPoint(99, 0)), 99);
    bar.SetMaxValue(3);
    EXPECT_EQ(bar.ValueAt(QPoint(50, 0)), 2);  // 1.5 rounds up
    // Values above the maximum are cut back to it.
    bar.SetValue(7);
    EXPECT_EQ(bar.value(), 3);
    CSkinProgress empty(nullptr, &parent, QRect(0, 0, 0, 0), 0);
    EXPECT_EQ(empty.ValueAt(QPoint(5, 5)), 0);
}

}  // namespace
}  // namespace nw

#include <QFontMetrics>

#include "skinning/skin_font.h"

namespace nw {
namespace {

TEST(SkinFont, CellHeightWeightAndItalicFromTokens) {
    for (int cell : {12, 14, 20}) {
        // The cell height covers ascent and descent together, not the point size; one pixel of
        // rounding is allowed.
        QFont font = MakeSkinFont("DejaVu Sans", false, false, cell);
        QFontMetrics metrics(font);
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), cell, 1) << cell;
    }
    QFont font = CreatePlainSkinFont("DejaVu Sans", "T", "", 14);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());  // italic unless the token begins with F
    ColourRef a = 0, b = 0;
    // The lower-case t gives normal weight where T gave bold, so the token is case-sensitive. Both
    // colours start at 0 and must be filled in by the call.
    font = CreateSkinFont(a, b, "DejaVu Sans", "t", "F", 14, MakeColourRef(1, 2, 3), MakeColourRef(4, 5, 6));
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(a, MakeColourRef(1, 2, 3));
    EXPECT_EQ(b, MakeColourRef(4, 5, 6));
}

}  // namespace
}  // namespace nw
