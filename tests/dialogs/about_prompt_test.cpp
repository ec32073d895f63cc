// The about box and the text prompt.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dialog_fixtures.h"
#include "dialogs/about_box.h"
#include "dialogs/input_box.h"
#include "skinning/skin_button.h"

namespace nw {
namespace {

// Checks the about box and the one-line text prompt through real widgets, after a plain test of
// how a version number becomes text. The about box is driven by synthetic clicks on its skinned
// button. The prompt blocks inside Run, so its tests queue a zero-delay timer first and do the
// typing from that callback.
TEST(AboutText, VersionParts) {
    EXPECT_EQ(AboutVersionText(4005012), "Version 4.5.12");
    EXPECT_EQ(AboutVersionText(4000005), "Version 4.0.5");
    // Millions, thousands and the remainder become the three parts: 12034567 gives 12, 034 and
    // 567, and leading zeros are dropped.
    EXPECT_EQ(AboutVersionText(12034567), "Version 12.34.567");
    EXPECT_EQ(AboutVersionText(0), "Version 0.0.0");
    // The largest 32-bit value shows that the number is unsigned and the first part has no
    // three-digit limit.
    EXPECT_EQ(AboutVersionText(4294967295u), "Version 4294.967.295");
}

using AboutWindow = nwtest::DialogFixture;

TEST_F(AboutWindow, OpensFromItsSkinOnceAndHidesOnOk) {
    CAboutDlg about(nullptr, 4005012);
    about.ShowAbout();
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(about.versionShown(), "Version 4.5.12");
    const size_t controls = about.buttons().size();
    EXPECT_EQ(controls, 1u);
    CSkinDialogButton *ok = about.FindButton("BUTTON_OK");
    ASSERT_NE(ok, nullptr);
    nwtest::ClickControl(*ok);
    EXPECT_FALSE(about.isVisible());
    about.ShowAbout();  // shown again, not made again
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.buttons().size(), controls);
    // The same pointer as before proves the button survived hiding and was not rebuilt.
    EXPECT_EQ(about.buttons()[0], ok);
}

TEST(InputBox, OkOnlyWithText) {
    EXPECT_FALSE(InputBoxOkEnabled(""));
    // A single space counts as text; nothing is trimmed.
    EXPECT_TRUE(InputBoxOkEnabled(" "));
    CInputBox box;
    int result = -1;
    // Must be queued before Run, which returns only once the box is closed.
    QTimer::singleShot(0, &box, [&] {
        EXPECT_FALSE(box.okButton()->isEnabled());
        QTest::keyClick(box.edit(), Qt::Key_Return);  // does nothing while OK is disabled
        EXPECT_TRUE(box.isVisible());
        QTest::keyClicks(box.edit(), "upgrade=x;");
        EXPECT_TRUE(box.okButton()->isEnabled());
        QTest::keyClick(box.edit(), Qt::Key_Return);
    });
    result = box.Run(nullptr, "Upgrade", "Enter Upgrade Command", "", false);
    EXPECT_EQ(result, kInputBoxOk);
    EXPECT_EQ(box.GetText(), "upgrade=x;");
    EXPECT_EQ(box.windowTitle(), "Upgrade");
    EXPECT_EQ(box.promptLabel()->text(), "Enter Upgrade Command");
}

TEST(InputBox, CancelKeepsTheTextAndPasswordsAreHidden) {
    CInputBox box;
    QTimer::singleShot(0, &box, [&] {
        EXPECT_EQ(box.edit()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(box.edit(), "secret");
        box.cancelButton()->click();
    });
    EXPECT_EQ(box.Run(nullptr, "PIN", "Enter the PIN", "", true), kInputBoxCancel);
    EXPECT_EQ(box.GetText(), "secret");
    QTimer::singleShot(0, &box, [&] { QTest::keyClick(box.edit(), Qt::Key_Escape); });
    // The initial text comes back untouched when Escape cancels without typing.
    EXPECT_EQ(box.Run(nullptr, "Name", "Enter a name", "kept", false), kInputBoxCancel);
    EXPECT_EQ(box.GetText(), "kept");
}

}  // namespace
}  // namespace nw
