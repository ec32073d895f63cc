// The main window's playback ruler and calendar over the local recording
// list: the recording's bar is drawn where its time lies, the calendar marks
// its day, the zoom buttons and the wheel change the ruler's level.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/main_window_dialogs.h"
#include "app/main_window_fixture.h"
#include "connection/time_values.h"
#include "recordings/playback_fixtures.h"
#include "skinning/ruler_wnd.h"
#include "skinning/skin_button.h"
#include "skinning/skin_calendar.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

bool Near(QColor a, QColor b, int d) {
    return std::abs(a.red() - b.red()) <= d && std::abs(a.green() - b.green()) <= d &&
           std::abs(a.blue() - b.blue()) <= d;
}

class TimeRulerWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        getTimeOfDay(now_);
        // One local recording that ended ten minutes ago and lasted ten
        // minutes (its movie too, which the start-up check looks for).
        const std::string picture = [] {
            const nwtest::Bytes b = nwtest::HalvesJpeg(64, 48);
            return std::string(b.begin(), b.end());
        }();
        nwtest::WriteHandMovie("video0/00000000", 4002004,
                               {{{now_.seconds - 1200, 0}, picture}, {{now_.seconds - 600, 0}, picture}});
        nwtest::WriteFileBytes(
            "timeLabels0.dat",
            nwtest::HandKeyEvents({{0, {now_.seconds - 1200, 0}, {now_.seconds - 600, 0}}}));
    }
    Timeval now_;
};

TEST_F(TimeRulerWindowTest, TheLocalRecordingIsDrawnAndItsDayMarked) {
    auto window = Start(ScreenInfo{1024, 768, 24});
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    QApplication::processEvents();
    CTimeNavigator &nav = window->playbackNavigator();
    ASSERT_EQ(nav.recordings().size(), 1u);
    EXPECT_EQ(nav.zoomLevel(), kRulerAttachLevel);
    nav.SetTime(now_);
    QApplication::processEvents();

    CRulerWnd *ruler = window->FindRuler("RULER_FILE");
    ASSERT_NE(ruler, nullptr);
    const QImage image = ruler->Render();
    const RulerScale scale = nav.scale();
    const RulerLine &bands = ruler->bands();
    const int barY = bands.barTop + bands.barHeight / 2;
    // The middle of the recording, and a time with none.
    const int inside = ruler->AxisToWindow(
        static_cast<int>(scale.PointOfTime(nav.current(), Timeval{now_.seconds - 900, 0})));
    const int outside = ruler->AxisToWindow(
        static_cast<int>(scale.PointOfTime(nav.current(), Timeval{now_.seconds - 60, 0})));
    // An unviewed recording: the default skin's light green bar.
    EXPECT_TRUE(Near(image.pixelColor(inside, barY), QColor(120, 210, 130), 40))
        << image.pixelColor(inside, barY).name().toStdString();
    EXPECT_FALSE(Near(image.pixelColor(outside, barY), QColor(120, 210, 130), 40));

    CSkinCalendarControl *calendar = window->FindCalendar("TIME_FILE_DATE");
    ASSERT_NE(calendar, nullptr);
    const CalendarTime recorded = LocalCalendarOf(now_.seconds - 900);
    int marked = 0, markedDay = 0;
    for (const CalendarCell &c : calendar->cells())
        if (c.fullMark) {
            ++marked;
            markedDay = c.day;
        }
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(markedDay, recorded.day);

    // The zoom buttons step the level; the widest level is the end.
    window->OnButtonClicked("BUTTON_FILE_PLUS");
    EXPECT_EQ(nav.zoomLevel(), kRulerAttachLevel + 1);
    for (int i = 0; i < 12; ++i) window->OnButtonClicked("BUTTON_FILE_MINUS");
    EXPECT_EQ(nav.zoomLevel(), 0);
    EXPECT_TRUE(nav.IsMinZoom());
    // A wheel turn over the ruler zooms in about the point.
    const QPoint over = ruler->mapTo(window.get(), QPoint(ruler->AxisToWindow(100), bands.tickTop + 2));
    EXPECT_EQ(window->RouteWheelTurn(over, Qt::NoModifier, Qt::NoButton, 120), 1);
    EXPECT_EQ(nav.zoomLevel(), 1);
    window->close();
}

TEST_F(TimeRulerWindowTest, AClickOnTheRecordingPlaysItLocallyFromThatTime) {
    auto window = Start(ScreenInfo{1024, 768, 24});
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    QApplication::processEvents();
    CTimeNavigator &nav = window->playbackNavigator();
    nav.SetTime(now_);
    QApplication::processEvents();
    CRulerWnd *ruler = window->FindRuler("RULER_FILE");
    ASSERT_NE(ruler, nullptr);
    const RulerLine &bands = ruler->bands();
    const Timeval at{now_.seconds - 900, 0};
    const int x = ruler->AxisToWindow(static_cast<int>(nav.scale().PointOfTime(nav.current(), at)));
    QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(x, bands.barTop + 3));
    QApplication::processEvents();
    EXPECT_EQ(nav.selectedRecording(), 0);
    EXPECT_EQ(window->pane(window->currentDisplay())->selectedRecording, 0);
    // The recording is marked viewed: the bar takes the viewed picture.
    EXPECT_EQ(nav.recordings()[0].code, kBarRecordingViewed);
    window->close();
}

TEST_F(TimeRulerWindowTest, MarkersDraggedOnTheRulerAreTheIntervalSavedOrExported) {
    auto window = Start(ScreenInfo{1024, 768, 24});
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    QApplication::processEvents();
    CTimeNavigator &nav = window->playbackNavigator();
    const Timeval early{now_.seconds - 1100, 0}, late{now_.seconds - 700, 250000};
    // With the markers off, a drag leaves no interval.
    nav.RulerMarkersMoved(late, early);
    EXPECT_FALSE(window->dialogs().Marks().on);

    window->OnButtonClicked("BUTTON_ON_MARKER");
    ASSERT_TRUE(window->dialogs().Marks().on);
    EXPECT_TRUE(nav.interval().on);
    // The end dragged before the start: the interval still runs forwards.
    nav.RulerMarkersMoved(late, early);
    const IntervalMarks m = window->dialogs().Marks();
    EXPECT_TRUE(m.on);
    EXPECT_EQ(m.start, early);
    EXPECT_EQ(m.end, late);
    EXPECT_EQ(nav.interval().start, early);

    window->OnButtonClicked("BUTTON_OFF_MARKER");
    EXPECT_FALSE(window->dialogs().Marks().on);
    window->close();
}

}  // namespace
}  // namespace nw
