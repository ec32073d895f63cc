/*
 * Loads a test skin into a recording dialog, sends its edit fields simulated mouse and key events,
 * and checks what comes out. Results are read from screenshots, the field's text, its model
 * (caret, anchor, segment) and the dialog's growing event list. A field is clicked before keys are
 * sent to it, since the click gives it the focus, and the event count is noted after that click so
 * that only later events are compared. The clipboard is shared by the whole application, so a test
 * fills it itself before relying on its content.
 */
#include <QClipboard>
#include <QGuiApplication>

#include "loaded_skin.h"
#include "skinning/skin_edit.h"

namespace nw {
namespace {

using nwtest::NearestDistance;

class SkinEditTest : public nwtest::LoadedSkinTest {
protected:
    // Copies the events from index first to the end. Take first from events.size() before the
    // action under test; it must not exceed the size at the time of the call, or the range is
    // invalid.
    std::vector<std::string> EventsFrom(size_t first) const {
        return std::vector<std::string>(dialog->events.begin() + static_cast<long>(first),
                                        dialog->events.end());
    }
};

// EDIT_NAME lies at (80, 125, 60, 20), black text; EDIT_PASS at (10, 155, 90,
// 20); EDIT_IP at (110, 155, 120, 20), white text.
const QRect kNameRect(80, 125, 60, 20);

TEST_F(SkinEditTest, LooksTextSelectionAndCaretInEveryState) {
    nwtest::RecordingDialog &d = Load();
    CSkinEdit &edit = *d.FindEdit("EDIT_NAME", true);
    EXPECT_EQ(edit.geometry(), kNameRect);
    EXPECT_EQ(NearestDistance(Shot(), kNameRect, Qt::black), 128);  // empty: all background

    // Focused by a click: a one-pixel black caret at the text's start (4 + 4).
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(30, 10));
    ASSERT_TRUE(edit.hasFocus());
    // Screenshots use window coordinates while caretTop() is relative to the field, so the field's
    // top is added. Half the height gives a row well inside the caret.
    int caretY = kNameRect.top() + edit.caretTop() + edit.caretHeight() / 2;
    QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(kNameRect.left() + 8, caretY), QColor(Qt::black));
    // Background directly right of the caret proves that it is only one pixel wide.
    EXPECT_EQ(shot.pixelColor(kNameRect.left() + 9, caretY), nwtest::kMainGrey);
    // It blinks.
    QTest::qWait(QApplication::cursorFlashTime() / 2 + 150);
    // cursorFlashTime() covers a full on and off cycle. With 1000 ms the wait is 650 ms: past the
    // switch-off at 500 and before the caret returns at 1000.
    EXPECT_FALSE(edit.caretShown());

    QTest::keyClicks(&edit, "HI");
    EXPECT_EQ(edit.GetText(), "HI");
    EXPECT_LT(NearestDistance(Shot(), kNameRect, Qt::black), 60);  // the text is drawn
    // No white yet, so the white found after the double click can only come from the selection
    // band.
    EXPECT_GT(NearestDistance(Shot(), kNameRect, Qt::white), 0);
    // A double click selects it all over a white band (black text's selection colour).
    QTest::mouseDClick(&edit, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(edit.model().anchor(), 2);
    EXPECT_EQ(NearestDistance(Shot(), kNameRect, Qt::white), 0);
    // Losing the focus drops the selection.
    d.FindEdit("EDIT_PASS")->setFocus();
    EXPECT_FALSE(edit.model().HasSelection());
    EXPECT_GT(NearestDistance(Shot(), kNameRect, Qt::white), 0);

    // Disabled: the disabled picture with the text in the light grey
    // ((0 + 0 + 0) / 3 + 255) / 2 = 127.
    edit.Enable(false);
    shot = Shot();
    // Pixel (81, 126), one step inside the corner and clear of the text; the refresh check below
    // reads the same point.
    EXPECT_EQ(shot.pixelColor(kNameRect.left() + 1, kNameRect.top() + 1), nwtest::kDisabledDark);
    EXPECT_EQ(CSkinEdit::DisabledGrey(MakeColourRef(0, 0, 0)), QColor(127, 127, 127));
    // A tolerance rather than 0, because smoothed glyph edges need not reach the exact text
    // colour.
    EXPECT_LT(NearestDistance(shot, kNameRect, QColor(127, 127, 127)), 30);
    EXPECT_GT(NearestDistance(shot, kNameRect, Qt::white), 100);
    // A refresh draws nothing.
    d.SetRefreshing(true);
    EXPECT_EQ(nwtest::PixelAt(d, QPoint(81, 126)), nwtest::kUnpainted);
}

TEST_F(SkinEditTest, KeysReportChangesEnterAndTab) {
    nwtest::RecordingDialog &d = Load();
    CSkinEdit &edit = *d.FindEdit("EDIT_NAME");
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(5, 10));
    size_t first = d.events.size();
    QTest::keyClicks(&edit, "a!b");  // "!" is refused and not reported
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Tab);
    // Three edits: "a", "b" and the Backspace. Return and Tab change no text and arrive as
    // notifications with codes 13 and 9.
    EXPECT_EQ(EventsFrom(first),
              (std::vector<std::string>{"edit EDIT_NAME", "edit EDIT_NAME", "edit EDIT_NAME",
                                        "notify EDIT_NAME 13", "notify EDIT_NAME 9"}));
    EXPECT_EQ(edit.GetText(), "a");
    EXPECT_TRUE(edit.hasFocus());  // Tab stays with the field

    // Copy, cut and paste through the clipboard.
    QClipboard &clipboard = *QGuiApplication::clipboard();
    QTest::keyClicks(&edit, "bcd");
    // From the end of "abcd", two steps left select indexes 2 to 4, "cd". Copying keeps the
    // selection, so the cut that follows acts on the same two characters.
    QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), "cd");
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.GetText(), "ab");
    clipboard.setText("x y\nzz");
    first = d.events.size();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    // The paste stops at the line break, so "zz" is dropped. The three characters taken, "x", the
    // space and "y", are each reported as an edit of their own.
    EXPECT_EQ(edit.GetText(), "abx y");
    EXPECT_EQ(EventsFrom(first).size(), 3u);
    // Up and Down go to the start and the end.
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.model().caretIndex(), 0);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.model().caretIndex(), 5);
    // Dragging with the button held selects from the press.
    QTest::mousePress(&edit, Qt::LeftButton, {}, QPoint(8, 10));
    nwtest::Move(edit, QPoint(59, 10), Qt::LeftButton);
    QTest::mouseRelease(&edit, Qt::LeftButton, {}, QPoint(59, 10));
    // The caret index stays where the button was pressed, and the anchor follows the mouse to the
    // end of the five characters. Code that reads a selection must therefore not assume that the
    // anchor is the fixed end.
    EXPECT_EQ(edit.model().caretIndex(), 0);
    EXPECT_EQ(edit.model().anchor(), 5);
}

TEST_F(SkinEditTest, PasswordsShowStarsAndNeverReachTheClipboard) {
    nwtest::RecordingDialog &d = Load();
    CSkinEdit &pass = *d.FindEdit("EDIT_PASS");
    QRect area = pass.geometry();
    QTest::mouseClick(&pass, Qt::LeftButton, {}, QPoint(5, 10));
    // Unlike EDIT_NAME, this field accepts "!".
    QTest::keyClicks(&pass, "p!ss");
    EXPECT_EQ(pass.GetText(), "p!ss");
    QImage first = Shot().copy(area);
    pass.SetText("w-rd");
    EXPECT_EQ(Shot().copy(area), first);  // four stars either way
    pass.SetText("p!ss");

    QClipboard &clipboard = *QGuiApplication::clipboard();
    clipboard.setText("kept");
    // Selects from the caret back to the start. This needs SetText to leave the caret beyond index
    // 0, otherwise nothing would be selected and the copy and cut below would prove nothing.
    QTest::keyClick(&pass, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_TRUE(pass.model().HasSelection());
    QTest::keyClick(&pass, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&pass, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), "kept");
    // The cut is refused as a whole: it neither fills the clipboard nor removes the text.
    EXPECT_EQ(pass.GetText(), "p!ss");
}

TEST_F(SkinEditTest, IpFieldsAdvanceThroughTheirFourParts) {
    nwtest::RecordingDialog &d = Load();
    CSkinEdit &ip = *d.FindEdit("EDIT_IP");
    EXPECT_EQ(ip.GetIPAddress(), "0.0.0.0");
    QTest::mouseClick(&ip, Qt::LeftButton, {}, QPoint(2, 10));
    size_t first = d.events.size();
    QTest::keyClicks(&ip, "192a1681");
    // "192" fills the first part and moves on, "a" is refused, "168" fills the second and "1"
    // starts the third. That makes seven accepted digits, hence seven events, and leaves segment 2
    // current, counting from 0.
    EXPECT_EQ(ip.GetIPAddress(), "192.168.1.0");
    EXPECT_EQ(d.events.size() - first, 7u);
    EXPECT_EQ(ip.model().currentSegment(), 2);
    QTest::keyClick(&ip, Qt::Key_Tab);
    EXPECT_EQ(d.events.back(), "notify EDIT_IP 9");
    // In an address field Tab also steps to the next part, besides being notified.
    EXPECT_EQ(ip.model().currentSegment(), 3);
    ip.SetIPAddress(10, 0, 0, 999);
    // A part above 255 is cut to 255, not refused or wrapped.
    EXPECT_EQ(ip.GetIPAddress(), "10.0.0.255");
    // White text: a black selection band.
    QTest::mouseDClick(&ip, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(CSkinEdit::SelectionColourFor(Qt::white), QColor(Qt::black));
    // Looks only at the first 30 of the field's 120 pixels, a quarter of its width, where the
    // double click landed.
    EXPECT_EQ(NearestDistance(Shot(), QRect(110, 155, 30, 20), Qt::black), 0);
}

}  // namespace
}  // namespace nw
