#include <gtest/gtest.h>

#include "skinning/edit_model.h"

namespace nw {
namespace {

// Every character 10 pixels wide: boundaries are easy to work out by hand.
int TenEach(const QString &s) { return static_cast<int>(s.size()) * 10; }

EditModel Field(int width = 400, bool ip = false) {
    EditModel m;
    m.SetMeasure(&TenEach);
    if (ip) m.SetIPMode();
    m.Layout(width, 22, ip ? 0 : 4);
    return m;
}

void Type(EditModel &m, const QString &text) {
    for (QChar c : text) m.InsertChar(c);
}

TEST(EditModel, FiltersDecideInTheirOrder) {
    struct Case {
        const char *kind;
        const char *accepted;
        const char *refused;
    } cases[] = {
        {"digits", "0123456789", "a-) *."},
        {"phone", "0129-),*", "(a .#"},
        {"restricted", "azAZ09 @#(),._", "-!*+/:\\"},
        {"password", "!*-+/:\\ a1", ""},
    };
    for (const Case &c : cases) {
        EditModel m = Field();
        std::string kind = c.kind;
        if (kind == "digits") m.digitsOnly = true;
        if (kind == "phone") m.phoneChars = true;
        if (kind == "password") m.restrictedChars = false;
        for (const char *p = c.accepted; *p; ++p)
            EXPECT_TRUE(m.Accepts(QLatin1Char(*p))) << kind << " " << *p;
        for (const char *p = c.refused; *p; ++p)
            EXPECT_FALSE(m.Accepts(QLatin1Char(*p))) << kind << " " << *p;
        // Control characters and letters beyond ASCII.
        EXPECT_FALSE(m.Accepts(QChar(0x1b))) << kind;
        EXPECT_FALSE(m.Accepts(QChar(0x7f))) << kind;
        EXPECT_EQ(m.Accepts(QChar(0xe9)), kind == "password") << kind;
    }
}

TEST(EditModel, CharactersStopAtTheLimitAndTheRightEdge) {
    EditModel wide = Field(400);
    Type(wide, QString(35, QLatin1Char('a')));
    EXPECT_EQ(wide.GetText().size(), 30);
    // 130 pixels: text starts at 4 + 4; the 13th character ends at 138, past
    // the edge, so no 14th is taken.
    EditModel narrow = Field(130);
    EXPECT_EQ(narrow.segment(0).positions[0], 8);
    Type(narrow, QString(20, QLatin1Char('b')));
    EXPECT_EQ(narrow.GetText().size(), 13);
    EXPECT_EQ(narrow.segment(0).positions.back(), 138);
    // Refused characters change nothing and are not reported.
    EditOutcome refused = narrow.InsertChar(QLatin1Char('c'));
    EXPECT_TRUE(refused.handled);
    EXPECT_EQ(refused.changedCount, 0);
}

TEST(EditModel, IpSegmentsAdvanceSelectAndJoin) {
    EditModel m = Field(120, true);
    EXPECT_EQ(m.GetIPAddress(), "0.0.0.0");
    // Segment i spans 30 i .. 30 i + 30; two centred digits start at left + 4 + 3.
    m.SetIPAddress(10, 20, 30, 40);
    EXPECT_EQ(m.segment(1).left, 30);
    EXPECT_EQ(m.segment(1).right, 60);
    EXPECT_EQ(m.segment(1).positions[0], 30 + 4 + (30 - 20) / 2);
    EXPECT_EQ(m.currentSegment(), 0);

    m.PressAt(29);  // the end of "10"
    EXPECT_EQ(m.caretIndex(), 2);
    m.InsertChar(QLatin1Char('5'));  // third digit: on to "20", selected
    EXPECT_EQ(m.currentSegment(), 1);
    EXPECT_EQ(m.caretIndex(), 0);
    EXPECT_EQ(m.anchor(), 2);
    m.InsertChar(QLatin1Char('7'));  // replaces it
    EXPECT_EQ(m.GetIPAddress(), "105.7.30.40");

    EditOutcome tab = m.Tab();
    EXPECT_EQ(tab.notifyKey, 9);
    EXPECT_EQ(m.currentSegment(), 2);
    EXPECT_EQ(m.SelectedText(), "30");
    // Left at the start of the third segment: the second, all selected, caret at its end.
    m.PressAt(61);  // 60 is the second segment's right edge
    m.ToStart(false);
    m.Left(false);
    EXPECT_EQ(m.currentSegment(), 1);
    EXPECT_EQ(m.caretIndex(), 1);
    EXPECT_EQ(m.anchor(), 0);
    // The last segment takes three digits and no fourth; Tab there stays put.
    m.PressAt(119);
    m.Backspace();
    m.Backspace();
    Type(m, "2556");
    EXPECT_EQ(m.GetIPAddress(), "105.7.30.255");
    EXPECT_EQ(m.Tab().notifyKey, 9);
    EXPECT_EQ(m.currentSegment(), 3);
    // Parts beyond a byte are held to one.
    m.SetIPAddress(300, -1, 256, 7);
    EXPECT_EQ(m.GetIPAddress(), "255.0.255.7");
    EXPECT_FALSE(m.Accepts(QLatin1Char('a')));
}

TEST(EditModel, PasswordsAcceptAnythingShowStarsAndNeverCopy) {
    EditModel m = Field();
    m.password = true;
    m.restrictedChars = false;
    Type(m, "p!ss wd");
    EXPECT_EQ(m.GetText(), "p!ss wd");
    EXPECT_EQ(m.Shown(m.GetText()), "*******");
    m.ToStart(false);
    m.ToEnd(true);
    EXPECT_TRUE(m.HasSelection());
    EXPECT_EQ(m.SelectedText(), "");
}

TEST(EditModel, BackspaceSelectionCopyAndPaste) {
    EditModel m = Field();
    Type(m, "abcdef");
    // Caret at 2 (x 8 + 20), the other end at 5: characters 2, 3 and 4.
    m.PressAt(28);
    m.DragTo(58);
    EXPECT_EQ(m.caretIndex(), 2);
    EXPECT_EQ(m.anchor(), 5);
    EXPECT_EQ(m.SelectedText(), "cde");
    EditOutcome back = m.Backspace();
    EXPECT_EQ(back.changedCount, 1);
    EXPECT_EQ(m.GetText(), "abf");
    EXPECT_EQ(m.caretIndex(), 2);

    // At the start nothing is deleted, yet the change is reported.
    m.ToStart(false);
    EXPECT_EQ(m.Backspace().changedCount, 1);
    EXPECT_EQ(m.GetText(), "abf");

    // Pasting stops at the first line end; each character is a change.
    EditOutcome paste = m.Paste("xy\nzz");
    EXPECT_EQ(paste.changedCount, 2);
    EXPECT_EQ(m.GetText(), "xyabf");
    EXPECT_EQ(m.Paste("q\r\nr").changedCount, 1);
    EXPECT_EQ(m.GetText(), "xyqabf");

    // Shift extends from the caret; a plain move drops the selection.
    m.ToStart(false);
    m.Right(true);
    m.Right(true);
    EXPECT_EQ(m.SelectedText(), "xy");
    m.Right(false);
    EXPECT_FALSE(m.HasSelection());
    EXPECT_EQ(m.caretIndex(), 3);
    // Right past the end of a single segment stays.
    m.ToEnd(false);
    m.Right(false);
    EXPECT_EQ(m.caretIndex(), 6);
}

TEST(EditModel, MouseFindsTheNearestBoundary) {
    EditModel m = Field();
    Type(m, "abc");  // boundaries 8, 18, 28, 38
    struct Click {
        int x, index;
    } clicks[] = {{-50, 0}, {8, 0}, {13, 0}, {14, 1}, {33, 2}, {34, 3}, {500, 3}};
    for (const Click &c : clicks) {
        m.PressAt(c.x);
        EXPECT_EQ(m.caretIndex(), c.index) << c.x;
        EXPECT_EQ(m.anchor(), -1);
    }
    m.SelectSegment();
    EXPECT_EQ(m.SelectedText(), "abc");
    // Text set longer than any limit is kept and measured whole.
    m.SetText(QString(500, QLatin1Char('z')));
    EXPECT_EQ(m.segment(0).positions.size(), 501u);
    EXPECT_LE(m.caretIndex(), 500);
}

}  // namespace
}  // namespace nw
