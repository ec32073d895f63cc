/*
 * Runs a whole skinned dialog against a small skin on disk and judges it by rendered pixels,
 * geometry, logged events and recorded message boxes. A test first edits skin.ini, skin.ena or the
 * pictures, since the dialog reads them while loading; an edit made later shows up after another
 * LoadSkin(). Synthetic mouse events then go straight to a control or to the dialog, whose
 * handlers append lines such as "clicked BUTTON_PLAY" to events. That list and the recorded boxes
 * keep growing until a test clears them, so exact comparisons depend on the order of steps.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <fstream>
#include <sstream>

#include "skinning/recording_message_boxes.h"
#include "skinning/skin_button.h"
#include "skinning/skin_panel.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"
#include "support/scratch_dir.h"
#include "test_skin.h"

namespace nw {
namespace {

using nwtest::PixelAt;
using nwtest::RecordingDialog;
using Box = RecordingMessageBoxes::Box;

using nwtest::Replace;

using SkinDialogTest = nwtest::SkinFixture;

// The expected numbers all come from the fixture's skin, so adding or moving an entry there shifts
// ids, counts and sample points here. The test goes from the window's shape through ids and tool
// texts to geometry, and ends with the pixels that result.
TEST_F(SkinDialogTest, BuildsTheWindowAndItsControlsFromTheSkin) {
    RecordingDialog &d = Load();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(d.skinLoaded());
    EXPECT_EQ(d.skinLoadedCalls, 1);
    EXPECT_EQ(d.geometry(), QRect(0, 0, nwtest::kSkinWidth, nwtest::kSkinHeight));
    EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
    // The white corner of the mask is cut out of the window.
    EXPECT_FALSE(d.mask().contains(QPoint(5, 5)));
    EXPECT_TRUE(d.mask().contains(QPoint(15, 5)));
    EXPECT_TRUE(d.mask().contains(QPoint(199, 149)));

    // Ids follow the reading order; kinds not built here keep theirs.
    ASSERT_EQ(d.buttons().size(), 5u);
    // AllControls() goes by kind, not by id, which is why 9 stands before 7 and 8. Ids 0 and 1 are
    // missing because the two panels took them, and the counter of 23 is the next free id after
    // 22.
    std::vector<int> ids;
    for (SkinControl *c : d.AllControls()) ids.push_back(c->controlId);
    // Buttons, slider, texts, level bars, list, wheel and knob, pickers,
    // calendar, edits, IP field, list box.
    EXPECT_EQ(ids,
              (std::vector<int>{2, 3, 4, 5, 6, 9, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
    EXPECT_EQ(d.FindPanel("MAIN")->controlId, 0);
    EXPECT_EQ(d.FindPanel("PANEL_A")->controlId, 1);
    EXPECT_EQ(d.controlIdCounter(), 23);
    EXPECT_EQ(d.FindProgress("PROGRESS_V")->index, 1);
    // Eight of the 21 controls are registered for a tool text. The tool id is offset from the
    // control id: BUTTON_PLAY has id 2 and is registered as 200003.
    ASSERT_EQ(d.toolRegistrations().size(), 8u);
    EXPECT_EQ(d.toolRegistrations()[0].id, 200003);
    EXPECT_EQ(d.toolRegistrations()[0].text, "Play");
    EXPECT_EQ(d.toolRegistrations()[5].id, 200011);
    EXPECT_EQ(d.toolRegistrations()[5].window.data(), d.FindProgress("PROGRESS_VOL"));
    EXPECT_EQ(d.toolRegistrations()[7].id, 200013);
    EXPECT_EQ(d.toolRegistrations()[7].text, "Servers");

    // A control on a panel sits at its rectangle moved by the panel's origin.
    EXPECT_EQ(d.FindButton("BUTTON_STOP")->geometry(), QRect(110, 10, 30, 20));
    EXPECT_EQ(d.FindButton("BUTTON_STOP")->panel, d.FindPanel("PANEL_A"));
    EXPECT_TRUE(d.hasVideoArea());
    EXPECT_EQ(d.videoArea(), QRect(100, 70, 40, 20));

    // The background: the window less panels, controls and the video area.
    QRegion background;
    // The rectangles are joined into one region so that the checks below do not depend on how the
    // background was split up.
    for (const QRect &r : d.backgroundRects()) background += r;
    EXPECT_TRUE(background.contains(QPoint(5, 140)));
    EXPECT_FALSE(background.contains(QPoint(20, 25)));
    EXPECT_FALSE(background.contains(QPoint(120, 80)));
    EXPECT_FALSE(background.contains(QPoint(150, 30)));
    EXPECT_TRUE(background.contains(QPoint(30, 52)));  // outside the shaped button's shape

    EXPECT_EQ(PixelAt(d, QPoint(5, 140)), nwtest::kMainGrey);
    EXPECT_EQ(PixelAt(d, QPoint(150, 45)), nwtest::kPanelMain);
    EXPECT_EQ(PixelAt(d, QPoint(20, 25)), nwtest::kMainGrey);
    EXPECT_EQ(PixelAt(d, QPoint(120, 15)), nwtest::kPanelMain);  // BUTTON_STOP, cut from the panel
}

// A shape limits both what is painted and what the mouse can hit. Here two rectangles make a wide
// bar with a taller left end: (35, 60) lies in the bar, while (35, 52) is above it and must fall
// through to the dialog.
TEST_F(SkinDialogTest, ShapesClipPaintingAndHitTesting) {
    RecordingDialog &d = Load();
    CSkinDialogButton *shaped = d.FindButton("BUTTON_SHAPED");
    EXPECT_TRUE(shaped->hasShape());
    EXPECT_EQ(shaped->area(), QRegion(10, 50, 10, 20).united(QRegion(20, 55, 20, 10)));
    EXPECT_EQ(d.childAt(QPoint(15, 60)), shaped);
    EXPECT_EQ(d.childAt(QPoint(35, 60)), shaped);
    EXPECT_EQ(d.childAt(QPoint(35, 52)), nullptr);
    // The colour shape takes the controls mask's blue pixels in the rectangle.
    CSkinDialogButton *masked = d.FindButton("BUTTON_MASKED");
    EXPECT_EQ(masked->area(), QRegion(50, 50, 15, 20));
    EXPECT_EQ(d.childAt(QPoint(55, 60)), masked);
    EXPECT_EQ(d.childAt(QPoint(70, 60)), nullptr);
    EXPECT_EQ(PixelAt(d, QPoint(70, 60)), nwtest::kMainGrey);
    EXPECT_FALSE(d.FindButton("BUTTON_PLAY")->hasShape());
}

TEST_F(SkinDialogTest, PushButtonLooksAndClicks) {
    RecordingDialog &d = Load();
    CSkinDialogButton &play = *d.FindButton("BUTTON_PLAY");
    // The same spot twice: in the button's coordinates for the mouse, and in the window's for the
    // pixel. The button's origin is 10,20, so 15,10 becomes 25,30.
    QPoint at(15, 10), inWindow(25, 30);
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kMainGrey);
    nwtest::Move(play, at);
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kOverGreen);
    nwtest::Press(play, at);
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kDownRed);
    nwtest::Release(play, at);
    EXPECT_EQ(d.events, (std::vector<std::string>{"move BUTTON_PLAY", "clicked BUTTON_PLAY"}));
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kMainGrey);

    // Released outside, or after leaving and coming back: no click.
    d.events.clear();
    nwtest::Move(play, at);
    nwtest::Press(play, at);
    // With the button still held, leaving takes the pressed look away and coming back restores it,
    // but the chance of a click is lost once the pointer has left.
    nwtest::Move(play, QPoint(60, 10), Qt::LeftButton);
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kMainGrey);
    nwtest::Move(play, at, Qt::LeftButton);
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kDownRed);  // pressed, not lit
    nwtest::Release(play, at);
    nwtest::Press(play, at);
    nwtest::Move(play, QPoint(60, 10), Qt::LeftButton);
    nwtest::Release(play, QPoint(60, 10));
    // rfind with position 0 matches at the start of the string alone, so this is a prefix test.
    // Move events may be in the list; a click may not.
    for (const std::string &e : d.events) EXPECT_EQ(e.rfind("clicked", 0), std::string::npos) << e;

    // A double click reports the button's name.
    d.events.clear();
    nwtest::Mouse(play, QEvent::MouseButtonDblClick, at);
    EXPECT_EQ(d.events, (std::vector<std::string>{"double BUTTON_PLAY"}));

    play.setEnabled(false);
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kDisabledDark);
    play.setEnabled(true);
    play.SetSecondState(true);
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kSecondBlue);
    play.SetSecondState(false);

    // While the dialog refreshes, controls draw nothing.
    d.SetRefreshing(true);
    // This point belongs to the button and is therefore left out of the background. With the
    // controls silent nothing else covers it, and the pixel keeps the colour that marks an
    // untouched spot.
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kUnpainted);
    d.SetRefreshing(false);
}

// A click flips the toggle and sets the linked panel to the opposite state: checked hides PANEL_A
// together with the controls on it, unchecked brings them back. The colours follow the toggle
// rule, second look under the pointer and down look after it leaves.
TEST_F(SkinDialogTest, ToggleButtonHidesAndShowsItsLinkedPanel) {
    RecordingDialog &d = Load();
    CSkinDialogButton &page = *d.FindButton("BUTTON_PAGE");
    CSkinPanel &panel = *d.FindPanel("PANEL_A");
    ASSERT_EQ(page.linkedPanel, &panel);
    QPoint at(15, 10), inWindow(65, 30);
    nwtest::Move(page, at);
    nwtest::Press(page, at);
    nwtest::Release(page, at);
    EXPECT_TRUE(page.IsChecked());
    EXPECT_FALSE(panel.visible);
    EXPECT_FALSE(d.FindButton("BUTTON_STOP")->isVisible());
    EXPECT_EQ(PixelAt(d, QPoint(150, 45)), nwtest::kMainGrey);  // the panel's area shows the background
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kSecondBlue);       // checked under the pointer
    nwtest::Leave(page);
    EXPECT_EQ(PixelAt(d, inWindow), nwtest::kDownRed);
    nwtest::Move(page, at);
    nwtest::Press(page, at);
    nwtest::Release(page, at);
    EXPECT_FALSE(page.IsChecked());
    EXPECT_TRUE(panel.visible);
    EXPECT_TRUE(d.FindButton("BUTTON_STOP")->isVisible());
    EXPECT_EQ(d.events, (std::vector<std::string>{"move BUTTON_PAGE", "clicked BUTTON_PAGE",
                                                  "move BUTTON_PAGE", "clicked BUTTON_PAGE"}));
    // The panel follows clicks, not SetChecked.
    page.SetChecked(1);
    EXPECT_TRUE(panel.visible);
    // A blocked click neither flips the toggle nor reports anything. The button was checked just
    // above and stays so, and the last event is the move.
    page.clickBlocked = true;
    nwtest::Move(page, at);
    nwtest::Press(page, at);
    nwtest::Release(page, at);
    EXPECT_TRUE(page.IsChecked());
    EXPECT_EQ(d.events.back(), "move BUTTON_PAGE");
}

TEST_F(SkinDialogTest, TextsReportClicksAndMoves) {
    RecordingDialog &d = Load();
    CSkinDialogText &label = *d.FindText("LABEL_INFO");
    EXPECT_EQ(label.text(), QString("Ready"));
    EXPECT_EQ(label.textColour, QColor(255, 255, 255));
    QImage image(d.size(), QImage::Format_RGB32);
    d.render(&image);
    // Counts pure white pixels in the label's rectangle. Smoothed glyph edges are not pure white,
    // so the limit is low and does not depend on the exact font rendering.
    int white = 0;
    for (int y = 80; y < 96; ++y) {
        for (int x = 10; x < 90; ++x) white += image.pixelColor(x, y) == QColor(255, 255, 255);
    }
    EXPECT_GT(white, 5);
    // A corner of the label without ink still shows the grey, so the text is drawn without filling
    // its rectangle.
    EXPECT_EQ(image.pixelColor(11, 95), nwtest::kMainGrey);
    nwtest::Move(label, QPoint(3, 3));
    nwtest::Press(label, QPoint(3, 3));
    nwtest::Release(label, QPoint(3, 3));
    EXPECT_EQ(d.events, (std::vector<std::string>{"move LABEL_INFO", "text LABEL_INFO"}));
}

TEST_F(SkinDialogTest, SliderDrawsItsThumbAndReportsDragsAndReleases) {
    RecordingDialog &d = Load();
    CSkinDialogSlider &slider = *d.FindTrackbar("SLIDER_FPS");
    EXPECT_EQ(slider.orientation(), Qt::Horizontal);
    EXPECT_EQ(slider.value(), 50);
    // The thumb has 110 pixels of travel for the range 0 to 100, so the value 50 puts its left
    // edge at 55.
    EXPECT_EQ(slider.ThumbRect(), QRect(55, 0, 10, 20));
    EXPECT_EQ(PixelAt(d, QPoint(10 + 58, 110)), nwtest::kThumbWhite);
    EXPECT_EQ(PixelAt(d, QPoint(10 + 55, 110)), nwtest::kMainGrey);  // the key-coloured columns
    EXPECT_EQ(PixelAt(d, QPoint(10 + 20, 110)), nwtest::kMainGrey);

    nwtest::Move(slider, QPoint(20, 10));
    // The press lands inside the thumb, which covers 55 to 64, and so starts a drag instead of
    // paging. Moving 33 pixels takes the left edge from 55 to 88, and 88 / 110 of the range is 80.
    // Two reports follow, 4 and then 8, both with that final value.
    nwtest::Press(slider, QPoint(60, 10));
    EXPECT_TRUE(slider.pressed());
    EXPECT_EQ(PixelAt(d, QPoint(10 + 58, 110)), nwtest::kPressedThumb);
    nwtest::Move(slider, QPoint(93, 10), Qt::LeftButton);
    nwtest::Release(slider, QPoint(93, 10));
    EXPECT_EQ(d.events, (std::vector<std::string>{"move SLIDER_FPS", "trackbar SLIDER_FPS 4 80",
                                                  "trackbar SLIDER_FPS 8 80"}));
    EXPECT_FALSE(slider.pressed());

    // A click on the channel pages once and reports once, on release.
    d.events.clear();
    // The thumb stands at 88, so this press is on the channel before it. The value goes one page
    // of 20 towards the click, from 80 to 60, and does not jump to the clicked place. The press
    // itself reports nothing.
    nwtest::Press(slider, QPoint(10, 10));
    EXPECT_EQ(slider.value(), 60);
    nwtest::Release(slider, QPoint(10, 10));
    EXPECT_EQ(d.events, (std::vector<std::string>{"trackbar SLIDER_FPS 8 60"}));

    // Moving over the background without the button clears a pressed thumb.
    nwtest::Press(slider, slider.ThumbRect().center());
    EXPECT_TRUE(slider.pressed());
    nwtest::Move(d, QPoint(5, 140));
    EXPECT_FALSE(slider.pressed());
    // The background has no name, so its move event ends after the blank.
    EXPECT_EQ(d.events.back(), "move ");
    // Points beyond either end are held to the range.
    EXPECT_EQ(slider.PositionFromPoint(QPoint(-50, 0)), 0);
    EXPECT_EQ(slider.PositionFromPoint(QPoint(500, 0)), 100);
}

TEST_F(SkinDialogTest, LevelBarsFillAndReportChangesAndReleases) {
    RecordingDialog &d = Load();
    CSkinDialogProgress &bar = *d.FindProgress("PROGRESS_VOL");
    EXPECT_EQ(bar.maxValue(), 10);
    EXPECT_FALSE(bar.vertical);
    nwtest::Move(bar, QPoint(25, 5));
    // The bar is 50 pixels wide with a maximum of 10, so a press at 25 gives 25 / 50 * 10 = 5.
    nwtest::Press(bar, QPoint(25, 5));
    EXPECT_EQ(bar.value(), 5);
    bar.SetValue(1);  // ignored while dragging
    EXPECT_EQ(bar.value(), 5);
    nwtest::Release(bar, QPoint(25, 5));
    EXPECT_EQ(d.events, (std::vector<std::string>{"move PROGRESS_VOL", "progress PROGRESS_VOL",
                                                  "released PROGRESS_VOL"}));
    EXPECT_EQ(PixelAt(d, QPoint(140 + 10, 105)), nwtest::kDownRed);
    EXPECT_EQ(PixelAt(d, QPoint(140 + 40, 105)), nwtest::kMainGrey);
    // After the release SetValue() takes effect again, and 50 is cut to the maximum of 10. The
    // last column, 49, is then filled as well.
    bar.SetValue(50);
    EXPECT_EQ(bar.value(), 10);
    EXPECT_EQ(PixelAt(d, QPoint(140 + 49, 105)), nwtest::kDownRed);

    // A vertical bar fills from the top; dragging up lowers its value.
    CSkinDialogProgress &level = *d.FindProgress("PROGRESS_V");
    EXPECT_EQ(level.maxValue(), 100);
    d.events.clear();
    nwtest::Move(level, QPoint(5, 20));
    // The bar is 30 pixels high with a maximum of 100: 20 / 30 gives 66.7, rounded to 67, and the
    // drag to 10 gives 33. The press reports a progress event, while the drag changes the value
    // and logs a plain move.
    nwtest::Press(level, QPoint(5, 20));
    EXPECT_EQ(level.value(), 67);
    nwtest::Move(level, QPoint(5, 10), Qt::LeftButton);
    EXPECT_EQ(level.value(), 33);
    EXPECT_EQ(PixelAt(d, QPoint(155, 115 + 5)), nwtest::kDownRed);
    EXPECT_EQ(PixelAt(d, QPoint(155, 115 + 20)), nwtest::kMainGrey);
    // Released outside: no change or release reported.
    nwtest::Move(level, QPoint(5, 40), Qt::LeftButton);
    // The pointer is at 40, below the 30 pixels of the bar, so the value stays at 33 from the last
    // point inside.
    nwtest::Release(level, QPoint(5, 40));
    EXPECT_EQ(level.value(), 33);
    EXPECT_EQ(d.events, (std::vector<std::string>{"move PROGRESS_V", "progress PROGRESS_V", "move PROGRESS_V",
                                                  "move PROGRESS_V"}));
}

// An enable tree is an expression over numbered flags, where number n reads flags[n - 1] and 0 is
// true whatever the flags hold. PANEL_A carries (!(3)): with all flags clear it shows, and setting
// flags[2] hides it. For panels the result decides visibility, for controls whether they are
// enabled.
TEST_F(SkinDialogTest, EnableTreesEnableControlsAndShowPanels) {
    RecordingDialog &d = Load();
    std::vector<uint8_t> flags(71, 0);
    ASSERT_TRUE(d.ApplyEnableTrees(flags));
    EXPECT_FALSE(d.FindButton("BUTTON_STOP")->isEnabled());
    EXPECT_FALSE(d.FindTrackbar("SLIDER_FPS")->isEnabled());
    EXPECT_FALSE(d.FindProgress("PROGRESS_VOL")->isEnabled());
    EXPECT_TRUE(d.FindButton("BUTTON_PLAY")->isEnabled());
    EXPECT_TRUE(d.FindPanel("PANEL_A")->visible);
    EXPECT_EQ(PixelAt(d, QPoint(120, 15)), QColor(90, 90, 90));  // the panel's disabled look
    flags[0] = 1;
    flags[2] = 1;
    ASSERT_TRUE(d.ApplyEnableTrees(flags));
    EXPECT_TRUE(d.FindButton("BUTTON_STOP")->isEnabled());
    EXPECT_TRUE(d.FindProgress("PROGRESS_VOL")->isEnabled());
    // BUTTON_STOP is now enabled but still not visible: its own tree decides the first, its panel
    // the second.
    EXPECT_FALSE(d.FindPanel("PANEL_A")->visible);
    EXPECT_FALSE(d.FindButton("BUTTON_STOP")->isVisible());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SkinDialogTest, AControlWithoutAnEnableTreeEndsTheProgram) {
    // The blank inside the brackets is enough to make the tree unreadable. Loading still goes
    // through; the loss shows when the trees are applied, which returns false, names the control
    // in a box and records the fatal status, so the test can carry on.
    Replace(skinDir / "skin.ena", "1=BUTTON_PLAY,(0)", "1=BUTTON_PLAY,( 0)");
    RecordingDialog &d = Load();
    std::vector<uint8_t> flags(71, 1);
    EXPECT_FALSE(d.ApplyEnableTrees(flags));
    EXPECT_EQ(boxes.boxes(), (std::vector<Box>{{"Can't find enable tree for BUTTON_PLAY", "ERROR"}}));
    EXPECT_EQ(boxes.endStatuses(), (std::vector<int>{kFatalExitStatus}));
}

// One load with three faults: a missing hover picture, a button on an unknown panel and a missing
// thumb. The boxes come in reading order, buttons before sliders. Three messages are shown, yet a
// single end status is recorded.
TEST_F(SkinDialogTest, MissingPicturesAndBadLinesGiveMessagesNotCrashes) {
    std::filesystem::remove(skinDir / "over.bmp");
    Replace(skinDir / "skin.ini", "5=BUTTON_MASKED",
            "6=BUTTON_BAD,NOPANEL,1,1,5,5,0,Bad,F,F,F,false,F\n"
            "7=BUTTON_PLAY,MAIN,0,130,10,10,0,Again,F,F,F,false,F\n5=BUTTON_MASKED");
    Replace(skinDir / "skin.ini", "1=SLIDER_FPS,MAIN,thumb.bmp", "1=SLIDER_FPS,MAIN,nothumb.bmp");
    RecordingDialog &d = Load();
    std::string folder = std::filesystem::current_path().string() + "/skin/test/";
    std::string title = "Nightwarden";
    EXPECT_EQ(boxes.boxes(),
              (std::vector<Box>{{"ERROR LoadPictureFile  " + folder + "over.bmp", "ERROR"},
                                {"ERROR: could not find NOPANEL in skin file", title},
                                {"ERROR LoadPictureFile  " + folder + "nothumb.bmp", "ERROR"}}));
    EXPECT_EQ(boxes.endStatuses(), (std::vector<int>{kFatalExitStatus}));
    EXPECT_EQ(d.FindButton("BUTTON_BAD"), nullptr);
    // Two buttons of one name: the finder returns the first, both share the tree.
    ASSERT_EQ(d.buttons().size(), 6u);
    EXPECT_EQ(d.FindButton("BUTTON_PLAY"), d.buttons()[0]);
    EXPECT_EQ(d.buttons()[5]->name, "BUTTON_PLAY");
    // Without this check two missing trees would also compare equal on the next line.
    EXPECT_NE(d.buttons()[0]->enableTree, nullptr);
    EXPECT_EQ(d.buttons()[5]->enableTree, d.buttons()[0]->enableTree);
    // Without an over picture the hover look is empty: nothing is drawn.
    CSkinDialogButton &play = *d.buttons()[0];
    nwtest::Move(play, QPoint(5, 5));
    EXPECT_EQ(PixelAt(d, QPoint(15, 25)), nwtest::kUnpainted);
    // Without a thumb nothing is drawn over the background.
    EXPECT_EQ(PixelAt(d, QPoint(70, 110)), nwtest::kMainGrey);
}

TEST_F(SkinDialogTest, FindersAndWindowMaskCases) {
    RecordingDialog &d = Load();
    EXPECT_EQ(d.FindText("LABEL_NONE"), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
    // The second argument asks for a message when the name is not found. The lookup above leaves
    // it out and returns null silently.
    EXPECT_EQ(d.FindTrackbar("SLIDER_NONE", true), nullptr);
    std::string title = "Nightwarden";
    EXPECT_EQ(boxes.boxes(), (std::vector<Box>{{"ERROR: could not find SLIDER_NONE in skin file", title}}));
    // Cleared so that the next comparison sees the messages of the coming load and no older ones.
    boxes.clear();

    Replace(skinDir / "skin.ini", "Mask=mask.bmp", "Mask=gone.bmp");
    d.LoadSkin();
    std::string folder = std::filesystem::current_path().string() + "/skin/test/";
    EXPECT_EQ(boxes.boxes(), (std::vector<Box>{{"ERROR LoadPictureFile  " + folder + "gone.bmp", "ERROR"},
                                               {"Error getting bitmap region from bitmap", "Hata"}}));
    // An empty mask() means that no mask is set, so the window stays a full rectangle when its
    // mask picture cannot be read. The name NULL further down leads to the same state without a
    // message.
    EXPECT_TRUE(d.mask().isEmpty());
    boxes.clear();

    Replace(skinDir / "skin.ini", "Mask=gone.bmp", "Mask=NULL");
    d.LoadSkin();
    EXPECT_TRUE(d.mask().isEmpty());
    EXPECT_TRUE(boxes.boxes().empty());

    // An all-white mask leaves nothing of the window.
    nwtest::WritePicture(skinDir / "white.bmp", 200, 150, Qt::white);
    Replace(skinDir / "skin.ini", "Mask=NULL", "Mask=white.bmp");
    d.LoadSkin();
    // Since an empty mask() stood for an unmasked window above, the case of nothing left is read
    // from windowShape().
    EXPECT_TRUE(d.windowShape().isEmpty());
    EXPECT_FALSE(d.mask().contains(QPoint(100, 100)));
}

// Loading twice must give the same ids, so the counter starts afresh, and the old buttons must be
// gone at once: the count of 5 is taken before any deferred deletion has been processed.
TEST_F(SkinDialogTest, LoadingAgainReplacesEveryControl) {
    RecordingDialog &d = Load();
    std::vector<int> first;
    for (SkinControl *c : d.AllControls()) first.push_back(c->controlId);
    d.LoadSkin();
    std::vector<int> second;
    for (SkinControl *c : d.AllControls()) second.push_back(c->controlId);
    EXPECT_EQ(first, second);
    EXPECT_EQ(d.findChildren<CSkinDialogButton *>().size(), 5);
    EXPECT_EQ(d.toolRegistrations().size(), 8u);

    // A click whose handler reloads the skin: the clicked button goes later.
    d.onClick = [&](const std::string &) { d.LoadSkin(); };
    CSkinDialogButton *play = d.FindButton("BUTTON_PLAY");
    nwtest::Move(*play, QPoint(5, 5));
    nwtest::Press(*play, QPoint(5, 5));
    nwtest::Release(*play, QPoint(5, 5));
    // No event loop runs here, so the deferred deletion has to be delivered by hand before
    // counting. The play pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d.findChildren<CSkinDialogButton *>().size(), 5);
    EXPECT_EQ(d.skinLoadedCalls, 3);
}

TEST_F(SkinDialogTest, DisabledTypeKeepsWindowCoordinatesAndScreenPictures) {
    // With this switch on, BUTTON_STOP stays at 10,10 instead of moving by PANEL_A's origin to
    // 110,10, and its normal picture is cut from the window's picture, not from the panel's.
    Replace(skinDir / "skin.ini", "DisabledType=F", "DisabledType=T");
    RecordingDialog &d = Load();
    EXPECT_TRUE(d.disabledType());
    CSkinDialogButton &stop = *d.FindButton("BUTTON_STOP");
    EXPECT_EQ(stop.geometry(), QRect(10, 10, 30, 20));
    EXPECT_EQ(stop.normal.pixelColor(0, 0), nwtest::kMainGrey);
    EXPECT_EQ(d.disabledPicture().pixelColor(0, 0), nwtest::kDisabledDark);
}

TEST_F(SkinDialogTest, RunTimeButtonsFromAThreeColumnPicture) {
    RecordingDialog &d = Load();
    QImage strip(90, 20, QImage::Format_RGB32);
    strip.fill(Qt::red);
    // Each painter is a temporary that ends with its statement, so the image has no active painter
    // when the next one starts or when it is saved.
    QPainter(&strip).fillRect(30, 0, 30, 20, Qt::green);
    QPainter(&strip).fillRect(60, 0, 30, 20, Qt::blue);
    strip.save("strip.bmp", "BMP");
    int counter = d.controlIdCounter();
    // The new button takes the current counter as its id without advancing it, and 5 as its index
    // after buttons 0 to 4. Finders do not see it until AppendButton() adds it to the list.
    CSkinDialogButton *b = d.AddSkinButton("strip.bmp", "BUTTON_SAVE", QRect(0, 130, 30, 20));
    EXPECT_EQ(b->controlId, counter);
    EXPECT_EQ(d.controlIdCounter(), counter);
    EXPECT_EQ(b->index, 5);
    EXPECT_EQ(d.FindButton("BUTTON_SAVE"), nullptr);
    d.AppendButton(b);
    EXPECT_EQ(d.FindButton("BUTTON_SAVE"), b);
    EXPECT_EQ(b->normal.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(b->over.pixelColor(0, 0), QColor(Qt::green));
    // The last pixel of the third column: a cut that was off by one would miss the blue.
    EXPECT_EQ(b->down.pixelColor(29, 19), QColor(Qt::blue));
    EXPECT_TRUE(b->disabled.isNull());
    nwtest::Move(*b, QPoint(5, 5));
    nwtest::Press(*b, QPoint(5, 5));
    nwtest::Release(*b, QPoint(5, 5));
    EXPECT_EQ(d.events.back(), "clicked BUTTON_SAVE");
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

TEST_F(SkinDialogTest, TheBackgroundDragsTheWindowAndRightClicksDoNothing) {
    // The right button goes first, while the window is still at its origin, so a wrong move could
    // not be hidden by the drag that follows. The left drag from (5, 140) to (25, 145) then shifts
    // the window by 20,5.
    RecordingDialog &d = Load();
    nwtest::Mouse(d, QEvent::MouseButtonPress, QPoint(5, 140), Qt::RightButton, Qt::RightButton);
    nwtest::Move(d, QPoint(25, 145), Qt::RightButton);
    nwtest::Mouse(d, QEvent::MouseButtonRelease, QPoint(25, 145), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(d.pos(), QPoint(0, 0));
    nwtest::Press(d, QPoint(5, 140));
    nwtest::Move(d, QPoint(25, 145), Qt::LeftButton);
    nwtest::Release(d, QPoint(25, 145));
    EXPECT_EQ(d.pos(), QPoint(20, 5));
    // Later moves without the button leave the window where it is.
    QPoint at = d.pos();
    nwtest::Move(d, QPoint(50, 50));
    EXPECT_EQ(d.pos(), at);
    EXPECT_EQ(d.events.back(), "move ");
}

TEST_F(SkinDialogTest, PanelsOfOneRectangleArePagesOfATabSet) {
    // PANEL_B repeats PANEL_A's rectangle exactly, which is what ties the two together. It uses
    // pa_over.bmp as its main picture, so the pixel at (150, 45) tells which page is showing.
    Replace(skinDir / "skin.ini", "[BUTTONINFO]",
            "2=PANEL_B,100,0,100,60,0,pa_over.bmp,NULL,NULL,NULL,NULL,NULL,F\n[BUTTONINFO]");
    // The trees are opposites, (!(3)) and (3), so flags[2] picks exactly one of the two pages.
    Replace(skinDir / "skin.ena", "1=PANEL_A,(!(3))", "1=PANEL_A,(!(3))\n2=PANEL_B,(3)");
    Replace(skinDir / "skin.ini", "5=BUTTON_MASKED",
            "6=BUTTON_ON_B,PANEL_B,60,10,20,10,0,X,F,F,F,false,F\n5=BUTTON_MASKED");
    Replace(skinDir / "skin.ena", "5=BUTTON_MASKED,(0)", "5=BUTTON_MASKED,(0)\n6=BUTTON_ON_B,(0)");
    RecordingDialog &d = Load();
    // A panel stored as hidden hides the controls created on it.
    EXPECT_FALSE(d.FindButton("BUTTON_ON_B")->isVisible());
    CSkinPanel &a = *d.FindPanel("PANEL_A");
    CSkinPanel &b = *d.FindPanel("PANEL_B");
    EXPECT_TRUE(a.sharesRect);
    EXPECT_TRUE(b.sharesRect);
    // The list holds the other panels of the set, not the panel itself.
    EXPECT_EQ(a.sameRect, (std::vector<CSkinPanel *>{&b}));
    EXPECT_FALSE(b.visible);
    EXPECT_EQ(PixelAt(d, QPoint(150, 45)), nwtest::kPanelMain);
    b.Show(true);
    EXPECT_FALSE(a.visible);
    EXPECT_FALSE(d.FindButton("BUTTON_STOP")->isVisible());
    EXPECT_EQ(PixelAt(d, QPoint(150, 45)), nwtest::kPanelOver);  // B's own picture
    // Hiding one page does not bring the other back: the window's own background appears. A second
    // Hide() changes nothing.
    b.Hide(true);
    EXPECT_EQ(PixelAt(d, QPoint(150, 45)), nwtest::kMainGrey);  // restored by the first of the set
    b.Hide(true);
    EXPECT_FALSE(b.visible);
    std::vector<uint8_t> flags(71, 0);
    flags[2] = 1;
    ASSERT_TRUE(d.ApplyEnableTrees(flags));
    EXPECT_TRUE(b.visible);
    EXPECT_FALSE(a.visible);
    EXPECT_TRUE(d.FindButton("BUTTON_ON_B")->isVisible());
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

TEST_F(SkinDialogTest, ShapesOnAPanelFollowThePanelsOrigin) {
    QImage panelMain(100, 60, QImage::Format_RGB32);
    panelMain.fill(nwtest::kPanelMain);
    // The patch covers x 0 to 14 in the panel's picture, the same columns as the two rectangles of
    // the shape. Magenta in the window therefore proves that the control drew from the right part
    // of this picture, which has to be written before Load().
    QPainter(&panelMain).fillRect(0, 40, 15, 10, Qt::magenta);
    panelMain.save(QString::fromStdString((skinDir / "pa_main.bmp").string()), "BMP");
    Replace(
        skinDir / "skin.ini", "5=BUTTON_MASKED",
        "7=BUTTON_NOMASK,PANEL_A,50,40,10,10,C0:0:255,X,F,F,F,false,F\n"
        "6=BUTTON_PANELSHAPE,PANEL_A,0,40,20,10,2,(0,40,10,10),(10,40,5,5),X,F,F,F,false,F\n5=BUTTON_MASKED");
    RecordingDialog &d = Load();
    CSkinDialogButton &shaped = *d.FindButton("BUTTON_PANELSHAPE");
    EXPECT_EQ(shaped.geometry(), QRect(100, 40, 20, 10));
    EXPECT_EQ(shaped.area(), QRegion(100, 40, 10, 10).united(QRegion(110, 40, 5, 5)));
    // The second rectangle is 5 high, so y 42 hits the button and y 47 passes below it.
    EXPECT_EQ(d.childAt(QPoint(112, 47)), nullptr);
    EXPECT_EQ(d.childAt(QPoint(112, 42)), &shaped);
    // Drawn from the panel's picture at the control's own place.
    EXPECT_EQ(PixelAt(d, QPoint(101, 41)), QColor(Qt::magenta));
    EXPECT_EQ(PixelAt(d, QPoint(114, 44)), QColor(Qt::magenta));
    EXPECT_EQ(PixelAt(d, QPoint(117, 44)), nwtest::kPanelMain);  // the panel, outside the shape

    // A colour shape on a panel without a controls mask is empty: not there.
    CSkinDialogButton &noMask = *d.FindButton("BUTTON_NOMASK");
    EXPECT_TRUE(noMask.hasShape());
    EXPECT_TRUE(noMask.area().isEmpty());
    // The point is inside the rectangle given in the skin, 50,40 on the panel and so 150,40 in the
    // window. An empty shape must not be taken for a missing one, or the whole rectangle would
    // react.
    EXPECT_EQ(d.childAt(QPoint(155, 45)), nullptr);
    EXPECT_EQ(PixelAt(d, QPoint(155, 45)), nwtest::kPanelMain);
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// The dialog is made directly here because the file name must be set before OnInitDialog().
// Initialising still returns true and shows no box; the failure is seen from skinLoaded() and from
// the loaded hook not being called.
TEST_F(SkinDialogTest, ASkinFileThatDoesNotOpenLoadsNothing) {
    RecordingDialog d;
    d.SetSkinFile("skin/none/skin.ini");
    EXPECT_TRUE(d.OnInitDialog());
    EXPECT_FALSE(d.skinLoaded());
    EXPECT_EQ(d.skinLoadedCalls, 0);
    EXPECT_TRUE(d.AllControls().empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

TEST_F(SkinDialogTest, MalformedLinesAreReadSafely) {
    // Entries cut short, letters for coordinates, negative sizes, an open bracket and a number of
    // 400 digits, far beyond an int. They are still kept as buttons, which makes 5 + 4 = 9.
    std::string longLine = "BUTTON_LONG,MAIN,1,1,5,5," + std::string(400, '9');
    Replace(skinDir / "skin.ini", "5=BUTTON_MASKED",
            "6=MAIN\n7=BUTTON_Q,MAIN,a,b,-40,-40,99999,(1,2\n8=" + longLine +
                "\n9=BUTTON_R,MAIN,0,0,5,5,3,(1,1,1,1),(2\n5=BUTTON_MASKED");
    Replace(skinDir / "skin.ini", "1=LABEL_INFO", "2=LABEL_X,MAIN\n1=LABEL_INFO");
    Replace(skinDir / "skin.ini", "2=PROGRESS_V,MAIN,Level,150,115,10,30,0,H,0",
            "2=PROGRESS_V,MAIN,Level,150,115,10,30,0,H,-7\n3=PROGRESS_Z,MAIN,,0,0,0,0,0,F,0");
    RecordingDialog &d = Load();
    EXPECT_TRUE(d.skinLoaded());
    EXPECT_EQ(d.buttons().size(), 9u);
    // Letters read as 0 and the negative sizes end up as 0.
    EXPECT_EQ(d.FindButton("BUTTON_Q")->geometry(), QRect(0, 0, 0, 0));
    // The entry announces three rectangles but has one complete one, and that alone forms the
    // shape.
    EXPECT_EQ(d.FindButton("BUTTON_R")->area(), QRegion(1, 1, 1, 1));
    EXPECT_EQ(d.FindProgress("PROGRESS_V")->maxValue(), 100);
    EXPECT_EQ(d.texts().size(), 2u);
    EXPECT_TRUE(boxes.endStatuses().empty());
    // Zero-sized controls take clicks without dividing by zero.
    CSkinDialogProgress &z = *d.FindProgress("PROGRESS_Z");
    nwtest::Press(z, QPoint(0, 0));
    nwtest::Release(z, QPoint(0, 0));
    EXPECT_EQ(z.value(), 0);
    // The colour is ignored; the call makes the dialog paint once with the zero-sized controls in
    // it.
    PixelAt(d, QPoint(1, 1));
}

}  // namespace
}  // namespace nw
