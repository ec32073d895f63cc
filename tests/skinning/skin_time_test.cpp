/*
 * Drives a loaded skin's date and time pickers, calendars, wheels and edit fields with simulated
 * mouse and key input. The dialog turns each notification into one text line in events, so
 * comparing that list checks which reports came, how many and in what order. A test that needs
 * other skin text calls Replace before Load, because the controls are built from the files while
 * loading. The last two tests cover enabling by flags and skin lines filled with numbers at the
 * limits of int.
 */
#include <QCalendarWidget>

#include "loaded_skin.h"
#include "skinning/skin_calendar.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_time.h"
#include "skinning/skin_wheel.h"

namespace nw {
namespace {

// Months count from 1, so At(2004, 2, 28, 0, 0, 0) is shown as 2004-02-28.
CalendarTime At(int y, int m, int d, int hour, int minute, int second) {
    CalendarTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

class SkinTimeTest : public nwtest::LoadedSkinTest {};

TEST_F(SkinTimeTest, TheTimePickerReportsOnlyTheUsersChanges) {
    nwtest::RecordingDialog &d = Load();
    CSkinTimeControl &time = *d.FindTimeControl("TIME_AT", true);
    EXPECT_FALSE(time.datePicker());
    EXPECT_EQ(time.geometry(), QRect(275, 100, 40, 20));
    time.SetTime(At(2004, 3, 7, 10, 20, 30));
    EXPECT_EQ(time.text(), "10:20:30");
    // Setting the time from code must stay silent. The single event expected further down can then
    // come from the key press alone.
    EXPECT_TRUE(d.events.empty());
    // The hour field is first: the up arrow key turns it.
    QTest::mouseClick(&time, Qt::LeftButton, {}, QPoint(3, 10));
    QTest::keyClick(&time, Qt::Key_Up);
    EXPECT_EQ(time.GetTime().hour, 11);
    EXPECT_EQ(time.GetTime().minute, 20);
    // One event for two inputs: the click that picks the hour field changes no value and so
    // reports nothing.
    EXPECT_EQ(d.events, (std::vector<std::string>{"datetime TIME_AT"}));
    EXPECT_FALSE(time.normalLook.isNull());
    EXPECT_EQ(time.normalLook.pixelColor(0, 0), nwtest::kMainGrey);
    EXPECT_EQ(time.disabledLook.pixelColor(0, 0), nwtest::kDisabledDark);
}

TEST_F(SkinTimeTest, TheDatePickerReportsItsDropDownBeforeTheChange) {
    nwtest::RecordingDialog &d = Load();
    CSkinTimeControl &date = *d.FindTimeControl("TIME_DAY");
    ASSERT_TRUE(date.datePicker());
    // 2004 is a leap year, so one step to the right lands on the 29th and stays within February.
    date.SetTime(At(2004, 2, 28, 0, 0, 0));
    EXPECT_EQ(date.text(), "2004-02-28");
    // Opening the drop-down, then picking the next day in it by keys.
    QTest::mouseClick(&date, Qt::LeftButton, {}, QPoint(date.width() - 6, 10));  // the arrow
    QCalendarWidget *calendar = date.calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    // The calendar is made of inner widgets, and the one holding the focus handles the arrow keys.
    // The calendar itself is the fallback when none has the focus.
    QWidget *days = calendar->focusWidget() != nullptr ? calendar->focusWidget() : calendar;
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(date.GetTime().day, 29);
    // Moving to the 29th and confirming it with Return give one change report between them, after
    // the one for the drop-down.
    EXPECT_EQ(d.events, (std::vector<std::string>{"dropdown TIME_DAY", "datetime TIME_DAY"}));
    // Typing into a field reports the change alone.
    d.events.clear();
    CalendarTime before = date.GetTime();
    QTest::keyClick(&date, Qt::Key_Down);
    EXPECT_FALSE(date.GetTime() == before);
    EXPECT_EQ(d.events, (std::vector<std::string>{"datetime TIME_DAY"}));
}

TEST_F(SkinTimeTest, EnableTreesReachEveryKindButEditFields) {
    nwtest::RecordingDialog &d = Load();
    // With every flag at zero, a control is off only if its tree asks for a flag that is set.
    // TIME_AT and WHEEL_JOG stay enabled even so.
    std::vector<uint8_t> flags(71, 0);
    ASSERT_TRUE(d.ApplyEnableTrees(flags));
    EXPECT_FALSE(d.FindTimeControl("TIME_DAY")->isEnabled());
    EXPECT_TRUE(d.FindTimeControl("TIME_AT")->isEnabled());
    EXPECT_FALSE(d.FindCalendar("CALENDAR_DAY")->isEnabled());
    EXPECT_FALSE(d.FindWheel("KNOB_SHUTTLE")->isEnabled());
    EXPECT_TRUE(d.FindWheel("WHEEL_JOG")->isEnabled());
    // Edit fields have trees in the file but the refresh leaves them alone.
    EXPECT_TRUE(d.FindEdit("EDIT_NAME")->isEnabled());
    // The knob covers (250, 100, 20, 20), so this point is its middle and shows which picture it
    // draws.
    EXPECT_EQ(nwtest::PixelAt(d, QPoint(260, 110)), nwtest::kKnobDisabled);
    // The calendar's tree reads "(1)" and this first entry switches it on, so flag numbers in the
    // file count from 1 while the vector counts from 0.
    flags[0] = 1;
    ASSERT_TRUE(d.ApplyEnableTrees(flags));
    EXPECT_TRUE(d.FindTimeControl("TIME_DAY")->isEnabled());
    EXPECT_TRUE(d.FindCalendar("CALENDAR_DAY")->isEnabled());
    EXPECT_TRUE(d.FindWheel("KNOB_SHUTTLE")->isEnabled());
    EXPECT_TRUE(boxes.boxes().empty());
    // Wheels, pickers and calendars need a tree in the main window.
    Replace("skin.ena", "1=CALENDAR_DAY,(1)", "1=CALENDAR_OTHER,(1)");
    nwtest::RecordingDialog &again = Load();
    // The flags are the ones that succeeded above, so the failure comes from the renamed tree
    // alone.
    EXPECT_FALSE(again.ApplyEnableTrees(flags));
    EXPECT_EQ(boxes.boxes().back().text, "Can't find enable tree for CALENDAR_DAY");
}

TEST_F(SkinTimeTest, ExtremeNumbersInTheLinesOfTheseKindsLoadSafely) {
    // The two ends of int: adding a width to the large one or negating the small one overflows,
    // which puts any rectangle arithmetic to the test.
    const std::string big = "2147483647", small = "-2147483648";
    Replace("skin.ini", "1=WHEEL_JOG,MAIN,205,105,40,12,0,x",
            "1=WHEEL_JOG,MAIN," + big + "," + small + "," + big + "," + big + ",0,x");
    // The three knobs differ in their degrees per frame: 1e300 is beyond the range of a float,
    // -0.0 would be a zero divisor, and nan makes every ordered comparison false.
    Replace("skin.ini", "1=KNOB_SHUTTLE,MAIN,250,100,20,20,0,knob/knob.bmp,5,3,260,110,15,100",
            "1=KNOB_SHUTTLE,MAIN,250,100,20,20,0,knob/knob.bmp," + big + "," + small + "," + small + "," +
                big + ",1e300," + small + "\n2=KNOB_B,MAIN," + small + ",0,20,20,0,knob/knob.bmp,5," + big +
                "," + big + ",0,-0.0,0\n3=KNOB_C,MAIN,0,0,20,20,0,knob/knob.bmp,5,3,10,10,nan," + big);
    Replace("skin.ini", "1=TIME_AT,MAIN,x,x,x,F,x,x,275,100,40,20,0,x,x",
            "1=TIME_AT,MAIN,x,x,x,F,x,x," + small + "," + small + "," + big + "," + big + ",0,x,x");
    Replace("skin.ini", "LABEL_MONTH,x,215,14,14,12,DejaVu Sans,60,",
            "LABEL_NONE,x," + big + "," + small + "," + big + "," + small + ",DejaVu Sans," + big + ",");
    // The first calendar ends in four extreme numbers. CALENDAR_ZERO covers the opposite case,
    // with zeros in those places and in its label's size.
    Replace(
        "skin.ini", "255:255:255,0:0:255,-7,-6,7,6",
        "255:255:255,0:0:255," + small + "," + small + "," + big + "," + big +
            "\n2=CALENDAR_ZERO,MAIN,205,5,105,80,0,LABEL_MONTH,x,215,14,0,0,DejaVu Sans,0,255:0:0,0:255:0,"
            "150:150:150,0:0:0,255:255:255,0:0:255,0,0,0,0");
    Replace("skin.ini", "0:0:0,80,125,60,20,0,0,4,F,F,F",
            "0:0:0," + small + "," + small + "," + big + "," + big + ",0,0," + big + ",F,F,F");
    Replace("skin.ini", "255:255:255,110,155,120,20,0,0,0,F,T,F",
            "255:255:255,110,155,120,20,0,0," + small + ",P,T,F");
    nwtest::RecordingDialog &d = Load();
    EXPECT_TRUE(boxes.endStatuses().empty());
    // Every control takes input and paints.
    CWheelScroller &knob = *d.FindWheel("KNOB_SHUTTLE");
    // The line asks for 2147483647 frames; the count is capped, so a skin cannot demand that many
    // pictures.
    EXPECT_EQ(knob.frameCount(), kMaxKnobFrames);
    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(0, 0));
    nwtest::Move(knob, QPoint(19, 19), Qt::LeftButton);
    // Calling the tick directly exercises the timer's work without waiting for it to fire.
    knob.TimerTick();
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(19, 19));
    CWheelScroller &still = *d.FindWheel("KNOB_C");
    // Around the centre (10, 10) this drag is a quarter turn, which at 15 degrees a frame would be
    // six frames. The knob rests on the third of its five frames, index 2 counted from 0.
    QTest::mousePress(&still, Qt::LeftButton, {}, QPoint(20, 10));
    nwtest::Move(still, QPoint(10, 20), Qt::LeftButton);
    EXPECT_EQ(still.currentFrame(), 2);  // no usable degrees: it does not turn
    QTest::mouseRelease(&still, Qt::LeftButton, {}, QPoint(10, 20));
    // Turning the month as well as clicking makes each calendar, CALENDAR_ZERO included, work out
    // its days again.
    for (CSkinCalendarControl *c : d.ControlsOf<CSkinCalendarControl>()) {
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(1, 1));
        c->NextMonth();
    }
    CSkinEdit &edit = *d.FindEdit("EDIT_NAME");
    QTest::keyClicks(&edit, "abc");
    CSkinEdit &ip = *d.FindEdit("EDIT_IP");
    QTest::keyClicks(&ip, "12345");
    // A part of the address holds three digits, so "123" fills the first and "45" runs on into the
    // second; the untouched parts read as 0.
    EXPECT_EQ(ip.GetIPAddress(), "123.45.0.0");
    Shot();
}

}  // namespace
}  // namespace nw
