// Skin lines whose numbers are the extremes of int: loading, laying out,
// painting and using the controls stays defined (the suite runs under the
// undefined-behaviour sanitizer) and every place and size is bounded.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>

#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_ip_control.h"
#include "skinning/skin_list_box.h"
#include "skinning/skin_panel.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"
#include "test_skin.h"

namespace nw {
namespace {

using nwtest::RecordingDialog;

// Skin coordinates are bounded to +-2^20, sizes to 0..2^20; a control is at
// most as large as the window (the test skin's size).
constexpr int kFar = 1048576;
// The window limit holds for controls only: the cases below expect panels and the video area to
// keep sizes up to kFar.
constexpr int kW = nwtest::kSkinWidth, kH = nwtest::kSkinHeight;

// One row of the table: a skin line with extreme numbers and the check to run on the dialog loaded
// from it.
struct ExtremeLine {
    const char *what;
    const char *anchor;  // the line is inserted before this text of skin.ini
    // Goes directly before the anchor with nothing added between them, so it brings its own line
    // end. The video case ends in "2=" instead, which turns the old entry into the value of key 2.
    const char *line;
    std::function<void(RecordingDialog &)> check;
};

class SkinExtremesTest : public nwtest::SkinFixture {};

// Each case gets a freshly written skin and its own load. Many steps have no expectation of their
// own: they are there so that the sanitizer sees the arithmetic behind them.
TEST_F(SkinExtremesTest, ExtremeNumbersInSkinLinesAreBounded) {
    const std::vector<ExtremeLine> cases = {
        {"button at the far corner", "5=BUTTON_MASKED",
         "7=BUTTON_FAR,MAIN,2147483647,-2147483648,2147483647,2147483647,0,Far,F,F,F,false,F\n",
         [](RecordingDialog &d) {
             // Each number is bounded by itself: x to kFar, y to -kFar, and both sizes to the
             // window.
             EXPECT_EQ(d.FindButton("BUTTON_FAR")->geometry(), QRect(kFar, -kFar, kW, kH));
         }},
        {"negative sizes", "5=BUTTON_MASKED",
         "7=BUTTON_FAR,MAIN,-2147483648,5,-2147483648,-1,0,Far,F,F,F,false,F\n",
         [](RecordingDialog &d) {
             // Negative sizes become 0, while the ordinary y of 5 passes unchanged.
             EXPECT_EQ(d.FindButton("BUTTON_FAR")->geometry(), QRect(-kFar, 5, 0, 0));
         }},
        {"panel origin plus a control", "1=PANEL_A",
         "2=PANEL_FAR,2147483647,2147483647,2147483647,2147483647,0,pa_main.bmp,pa_down.bmp,pa_over.bmp,pa_"
         "dis.bmp,"
         "pa_2nd.bmp,NULL,T\n",
         [](RecordingDialog &d) {
             EXPECT_EQ(d.FindPanel("PANEL_FAR")->rect, QRect(kFar, kFar, kFar, kFar));
             // The button lies at offset 1 on the panel. kFar + 1 would leave the range, so the
             // sum is bounded again to kFar.
             EXPECT_EQ(d.FindButton("BUTTON_ON_FAR")->geometry(), QRect(kFar, kFar, 5, 5));
         }},
        {"negative panel origin and a shaped control", "1=PANEL_A",
         "2=PANEL_FAR,-2147483648,-2147483648,10,10,0,pa_main.bmp,pa_down.bmp,pa_over.bmp,pa_dis.bmp,pa_2nd."
         "bmp,NULL,T\n",
         [](RecordingDialog &d) {
             CSkinDialogButton &b = *d.FindButton("BUTTON_ON_FAR");
             // Here the offset survives, which shows the order: the panel's origin is bounded
             // first and the offset added afterwards. Adding to the raw -2147483648 and bounding
             // last would give -kFar.
             EXPECT_EQ(b.geometry(), QRect(-kFar + 1, -kFar + 1, 5, 5));
             EXPECT_TRUE(b.hasShape());
         }},
        {"rectangle shapes", "5=BUTTON_MASKED",
         "7=BUTTON_FAR,MAIN,1,1,5,5,2147483647,(2147483647,2147483647,2147483647,2147483647),"
         "(-2147483648,0,2147483647,1),Far,F,F,F,false,F\n",
         [](RecordingDialog &d) {
             // The number before the rectangles is 2147483647, yet the area holds just the two
             // that are written out. The second keeps y = 0, so the area is not shifted by the
             // button's position (1, 1).
             EXPECT_EQ(d.FindButton("BUTTON_FAR")->area(),
                       QRegion(kFar, kFar, kFar, kFar).united(QRegion(-kFar, 0, kFar, 1)));
         }},
        {"colour shape far away", "5=BUTTON_MASKED",
         "7=BUTTON_FAR,MAIN,2147483647,2147483647,9,9,C0:0:255,Far,F,F,F,false,F\n",
         [](RecordingDialog &d) { EXPECT_TRUE(d.FindButton("BUTTON_FAR")->area().isEmpty()); }},
        {"slider over all of int", "1=SLIDER_FPS",
         "2=SLIDER_WIDE,MAIN,thumb.bmp,thumb_p.bmp,10,60,80,10,0,H,-2147483648,2147483647,2147483647\n",
         [](RecordingDialog &d) {
             CSkinDialogSlider &s = *d.FindTrackbar("SLIDER_WIDE");
             EXPECT_EQ(s.minimum(), INT_MIN);
             // The range from INT_MIN to INT_MAX is 4294967295, which does not fit in an int, so
             // the difference has to be taken in a wider type before dividing.
             EXPECT_EQ(s.pageStep(), 858993459);  // (2^32 - 1) / 5
             EXPECT_EQ(s.value(), INT_MAX);
             // A point left of the slider gives the minimum, not a value extrapolated below it.
             EXPECT_EQ(s.PositionFromPoint(QPoint(-5, 5)), INT_MIN);
             // The value is already at the maximum, so adding a page step must stop there and not
             // overflow.
             s.triggerAction(QAbstractSlider::SliderPageStepAdd);
             EXPECT_EQ(s.value(), INT_MAX);
             // Pressing in the middle of the 80 pixel wide slider runs the conversion from point
             // to value over the full range.
             nwtest::Press(s, QPoint(40, 5));
             nwtest::Release(s, QPoint(40, 5));
         }},
        {"slider upside down", "1=SLIDER_FPS",
         "2=SLIDER_WIDE,MAIN,thumb.bmp,thumb_p.bmp,10,60,80,10,0,H,2147483647,-2147483648,0\n",
         [](RecordingDialog &d) { EXPECT_EQ(d.FindTrackbar("SLIDER_WIDE")->pageStep(), 1); }},
        {"text cells of INT_MIN", "1=LABEL_INFO",
         "2=LABEL_BIG,MAIN,DejaVu Sans,T,T,-2147483648,255:255:255,10,60,80,16,0,Big,x\n",
         [](RecordingDialog &d) { EXPECT_GT(d.FindText("LABEL_BIG")->captionFont().pixelSize(), 0); }},
        {"level bar of INT_MAX", "2=PROGRESS_V",
         "3=PROGRESS_BIG,MAIN,Big,2147483647,-2147483648,2147483647,2147483647,0,F,2147483647\n2=PROGRESS_V",
         [](RecordingDialog &d) {
             CSkinDialogProgress &p = *d.FindProgress("PROGRESS_BIG");
             EXPECT_EQ(p.geometry(), QRect(kFar, -kFar, kW, kH));
             p.SetValue(INT_MAX);
             // The largest int is also this bar's upper limit, so the value is kept as it is.
             EXPECT_EQ(p.value(), INT_MAX);
         }},
        {"list of extreme heights and indent", "1=LIST_SERVER",
         "2=LIST_FAR,MAIN,DejaVu Sans,F,F,-2147483648,0:0:0,255:255:255,-2147483648,2147483647,2147483647,20,"
         "-2147483648,0,Far,overlay.bmp,-2147483648\n",
         [](RecordingDialog &d) {
             CSkinDialogCombo &c = *d.FindList("LIST_FAR");
             EXPECT_EQ(c.geometry(), QRect(-kFar, kFar, kW, 20));
             // An item height below 1 becomes 1. The field's top then centres one item in the
             // height of 20: (20 - 1) / 2 = 9, rounded down.
             EXPECT_EQ(c.itemHeight(), 1);
             EXPECT_EQ(c.fieldTop(), 9);
             EXPECT_EQ(c.textIndent, -kFar);
             // An item must exist and be selected for the later painting to have a text to place
             // with the extreme indent.
             c.AddString("x");
             c.SetCurSel(0);
         }},
        {"list items taller than int", "1=LIST_SERVER",
         "2=LIST_FAR,MAIN,DejaVu "
         "Sans,F,F,2147483647,0:0:0,255:255:255,10,60,60,20,2147483647,0,Far,overlay.bmp,"
         "2147483647\n",
         [](RecordingDialog &d) {
             CSkinDialogCombo &c = *d.FindList("LIST_FAR");
             EXPECT_EQ(c.itemHeight(), kFar);
             // An item taller than the field gives a negative top: (20 - 1048576) / 2 = -524278.
             EXPECT_EQ(c.fieldTop(), (20 - kFar) / 2);
             c.AddString("x");
             c.SetCurSel(0);
             // Opens the list while its single item is kFar high, so that the popup's size is
             // worked out from that height.
             c.showPopup();
             c.hidePopup();
         }},
        {"list box and address field far away", "1=LIST_USER",
         "1=LIST_USER,MAIN,2147483647,2147483647,2147483647,2147483647\n[IPINFO]\n"
         "2=IP_FAR,PANEL_A,2147483647,-2147483648,2147483647,2147483647,2147483647,(1,1,1,1),\n[X]\n",
         [](RecordingDialog &d) {
             // The inserted text opens [IPINFO] and then [X], so the skin's original LIST_USER
             // line ends up under [X] and the far one takes its place.
             EXPECT_EQ(d.FindListBox("LIST_USER")->geometry(), QRect(kFar, kFar, kW, kH));
             EXPECT_EQ(d.ControlsOf<CSkinIPControl>().back()->geometry(), QRect(kFar, -kFar, kW, kH));
         }},
        {"video area", "1=100,70,40,20", "1=2147483647,-2147483648,2147483647,2147483647,0:0:0\n2=",
         [](RecordingDialog &d) { EXPECT_EQ(d.videoArea(), QRect(kFar, -kFar, kFar, kFar)); }},
    };
    for (const ExtremeLine &c : cases) {
        SCOPED_TRACE(c.what);
        // Rewrites the skin so that the line inserted by the previous case is gone.
        nwtest::WriteTestSkin(skinDir);
        // The anchor is put back after the new line. Several cases anchor on "5=BUTTON_MASKED",
        // which the next replacement has to find again.
        nwtest::Replace(skinDir / "skin.ini", c.anchor, std::string(c.line) + c.anchor);
        // A control on the panel of the far origin, when the case has one.
        nwtest::Replace(skinDir / "skin.ini", "5=BUTTON_MASKED",
                        "6=BUTTON_ON_FAR,PANEL_FAR,1,1,5,5,1,(0,0,2,2),Far,F,F,F,false,F\n5=BUTTON_MASKED");
        RecordingDialog &d = Load();
        // BUTTON_ON_FAR is written in every case, so a skin without PANEL_FAR must load as well.
        EXPECT_TRUE(d.skinLoaded());
        c.check(d);
        // All flags are set, so the enable trees are applied with everything switched on.
        std::vector<uint8_t> flags(71, 1);
        d.ApplyEnableTrees(flags);
        d.BuildBackgroundRegion();
        // The colour is of no interest: the call is made to paint the dialog with the extreme
        // control in it.
        nwtest::PixelAt(d, QPoint(20, 20));
        // Empties the fixture's boxes before the next load; d is fetched anew on each pass and
        // must not be used after this.
        boxes.clear();
    }
}

}  // namespace
}  // namespace nw
