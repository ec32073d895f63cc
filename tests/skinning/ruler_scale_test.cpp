#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "skinning/ruler_scale.h"
#include "support/utc_time.h"
#include "support/zone_scope.h"

namespace nw {
namespace {

using nwtest::ZoneScope;

using nwtest::At;
using nwtest::Utc;

TEST(RulerScale, EachLevelShowsItsSpanAndJogsOneDivision) {
    // Visible span and jog step per level, worked out from the zoom table by hand.
    const int64_t spans[kRulerLevels] = {86400, 43200, 21600, 10800, 3600, 1800, 360, 180, 60, 30};
    const int jogs[kRulerLevels] = {7200, 3600, 1800, 900, 600, 300, 60, 30, 10, 5};
    for (int step : {1, 2}) {
        for (int level = 0; level < kRulerLevels; ++level) {
            RulerScale scale(level, step);
            EXPECT_EQ(scale.width(), 360 * step) << level;
            const RulerTimeRange r = scale.VisibleRange(At(1000000000));
            EXPECT_EQ(int64_t{r.to.seconds} - r.from.seconds, spans[level]) << level;
            EXPECT_EQ(scale.SecondsPerJogStep(), jogs[level]) << level;
        }
    }
    EXPECT_EQ(RulerScale::PixelStepForWidth(600), 1);
    EXPECT_EQ(RulerScale::PixelStepForWidth(601), 2);
    RulerScale clamped(12, 7);
    EXPECT_EQ(clamped.level(), kRulerFinestLevel);
    EXPECT_EQ(clamped.pixelStep(), 2);
}

TEST(RulerScale, TimesAndPixelsMapBothWaysAtEveryLevel) {
    const Timeval centre = At(1700000000, 789000);
    for (int step : {1, 2}) {
        for (int level = 0; level < kRulerLevels; ++level) {
            RulerScale scale(level, step);
            const RulerZoomLevel &row = scale.row();
            const double usPerPixel = row.secondsPerTick * 1e6 / scale.pixelsPerTick();
            // The centre sits at the middle pixel; the left edge at the visible start.
            EXPECT_EQ(scale.TimeAtPoint(centre, scale.centreX()), centre) << level;
            EXPECT_EQ(scale.TimeAtPoint(centre, 0), scale.VisibleRange(centre).from) << level;
            for (int x : {0, 1, 17, scale.centreX(), scale.width() - 1, scale.width(), -40, 5000}) {
                const Timeval t = scale.TimeAtPoint(centre, x);
                EXPECT_EQ(scale.PointOfTime(centre, t), x) << level << " " << x;
                // One microsecond before a pixel's time lies on the pixel before.
                const Timeval before = FromMicroseconds(ToMicroseconds(t) - 1);
                EXPECT_EQ(scale.PointOfTime(centre, before), x - 1) << level << " " << x;
                EXPECT_NEAR(double(ToMicroseconds(scale.TimeAtPoint(centre, x + 1)) - ToMicroseconds(t)),
                            usPerPixel, 1.0);
            }
        }
    }
    // Level 4 at pixel step 2: 5 seconds a pixel.
    RulerScale l4(4, 2);
    EXPECT_EQ(ToMicroseconds(l4.TimeAtPoint(centre, 1)) - ToMicroseconds(l4.TimeAtPoint(centre, 0)), 5000000);
}

TEST(RulerScale, PixelsOfTimesFarApartDoNotOverflow) {
    RulerScale fine(kRulerFinestLevel, 2);
    const Timeval centre = At(2147483000);
    // From the top of the 32-bit range to its bottom: 2^32 s at 24 px a second.
    EXPECT_EQ(fine.PointOfTime(centre, At(-2147483647 - 1)),
              fine.centreX() + (int64_t{-2147483647 - 1} - 2147483000) * 24);
    EXPECT_EQ(fine.TimeAtPoint(centre, 2000000000).seconds, 2147483647);  // saturates
}

TEST(RulerScale, ZoomingAtAPointKeepsItsTime) {
    const Timeval centre = At(1700000000, 250000);
    for (int level = 0; level < kRulerFinestLevel; ++level) {
        RulerScale coarse(level, 2);
        RulerScale finer(level + 1, 2);
        for (int x : {0, 33, 360, 719}) {
            const Timeval t = coarse.TimeAtPoint(centre, x);
            const Timeval newCentre = finer.CentreKeepingPoint(t, x);
            EXPECT_EQ(finer.PointOfTime(newCentre, t), x) << level << " " << x;
        }
    }
}

TEST(RulerScale, GridSnapsThroughEveryFinerRule) {
    CalendarTime t;
    t.year = 2024;
    t.month = 6;
    t.day = 12;
    t.hour = 13;
    t.minute = 47;
    t.second = 38;
    t.milliseconds = 512;
    struct Case {
        int level, hour, minute, second;
    };
    // Worked out by hand: each division starts on a multiple of its length.
    const Case cases[] = {{0, 12, 0, 0},  {1, 13, 0, 0},  {2, 13, 30, 0},  {3, 13, 45, 0},  {4, 13, 40, 0},
                          {5, 13, 45, 0}, {6, 13, 47, 0}, {7, 13, 47, 30}, {8, 13, 47, 30}, {9, 13, 47, 35}};
    for (const Case &c : cases) {
        const CalendarTime s = SnapToGrid(t, RulerZoomRow(c.level));
        EXPECT_EQ(s.hour, c.hour) << c.level;
        EXPECT_EQ(s.minute, c.minute) << c.level;
        EXPECT_EQ(s.second, c.second) << c.level;
        EXPECT_EQ(s.milliseconds, 0);
    }
}

TEST(RulerScale, LabelsNameTheTimeUnderThem) {
    ZoneScope zone("America/Los_Angeles");
    // 12:34:56.789 local on an ordinary day, and times near midnight.
    for (int64_t base :
         {Utc(2024, 6, 12, 19, 34, 56), Utc(2024, 6, 13, 7, 1, 2), Utc(2024, 6, 12, 6, 59, 59)}) {
        const Timeval centre = At(base, 789000);
        for (int step : {1, 2}) {
            for (int level = 0; level < kRulerLevels; ++level) {
                RulerScale scale(level, step);
                const RulerGrid grid = ComputeGrid(scale, centre);
                ASSERT_EQ(grid.divisions.size(), static_cast<size_t>(scale.row().divisions + 3));
                const int64_t usPerPixel =
                    int64_t{scale.row().secondsPerTick} * 1000000 / scale.pixelsPerTick();
                for (const RulerDivision &d : grid.divisions) {
                    const Timeval under = scale.TimeAtPoint(centre, static_cast<int>(d.x));
                    const int64_t apart = ToMicroseconds(under) - ToMicroseconds(d.time);
                    EXPECT_LE(std::llabs(apart), usPerPixel) << level << " " << d.label;
                }
                // Divisions one division apart.
                EXPECT_EQ(grid.divisions[1].x - grid.divisions[0].x, scale.pixelsPerDivision());
            }
        }
    }
}

TEST(RulerScale, WidestLevelOfAWideRulerLabelsEveryTwoHours) {
    ZoneScope zone("America/Los_Angeles");
    RulerScale scale(0, 2);
    // Local noon, 12 June 2024 (PDT, UTC-7).
    const RulerGrid grid = ComputeGrid(scale, At(Utc(2024, 6, 12, 19, 0, 0)));
    std::vector<std::string> labels;
    for (size_t k = 1; k + 2 < grid.divisions.size(); ++k) labels.push_back(grid.divisions[k].label);
    const std::vector<std::string> expected = {"12am", "2am", "4am", "6am", "8am", "10am",
                                               "12pm", "2pm", "4pm", "6pm", "8pm", "10pm"};
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(grid.offsetPixels, 0);
    EXPECT_EQ(grid.divisions[1].x, 0);
}

TEST(RulerScale, LabelsOnADaylightSavingDayReadTheClock) {
    ZoneScope zone("America/Los_Angeles");
    RulerScale scale(0, 2);
    // 10 March 2024: clocks go from 2am PST to 3am PDT. Centre 1pm PDT (20:00 UTC).
    const RulerGrid grid = ComputeGrid(scale, At(Utc(2024, 3, 10, 20, 0, 0)));
    // The grid is snapped to 12pm PDT (19:00 UTC); its divisions lie two real
    // hours apart and each says the clock time at its instant: 1am PST
    // (09:00 UTC), then 4am PDT (11:00 UTC), 6am, ...
    EXPECT_EQ(grid.snapped.seconds, Utc(2024, 3, 10, 19, 0, 0));
    // (divisions[0] is the one left of the ruler, k = -1.)
    EXPECT_EQ(grid.divisions[1].label, "11pm");
    EXPECT_EQ(grid.divisions[2].time.seconds, Utc(2024, 3, 10, 9, 0, 0));
    EXPECT_EQ(grid.divisions[2].label, "1am");
    EXPECT_EQ(grid.divisions[3].label, "4am");
    EXPECT_EQ(grid.divisions[4].label, "6am");
    EXPECT_EQ(grid.divisions[7].label, "12pm");
}

TEST(RulerScale, LabelTextsByUnit) {
    auto at = [](int h, int m, int s) {
        CalendarTime t;
        t.hour = h;
        t.minute = m;
        t.second = s;
        return t;
    };
    struct Case {
        int h, m, s, unit;
        const char *text;
    };
    const Case cases[] = {
        {0, 0, 0, 3600, "12am"}, {12, 0, 0, 3600, "12pm"},  {13, 0, 0, 3600, "1pm"}, {11, 0, 0, 3600, "11am"},
        {13, 30, 0, 60, "1:30"}, {13, 0, 0, 60, "1pm"},     {0, 5, 0, 60, "12:05"},  {9, 7, 5, 1, "9:07:05"},
        {14, 0, 0, 1, "2pm"},    {14, 0, 30, 1, "2:00:30"},
    };
    for (const Case &c : cases) EXPECT_EQ(RulerLabelText(at(c.h, c.m, c.s), c.unit), c.text);
}

TEST(RulerScale, DayStripIsTheWidestThatFitsADay) {
    const std::vector<int> widths = {40, 120, 360, 1440};
    EXPECT_EQ(ChooseDayStrip(720, 86400, widths), 2);  // a day is 720 px: 1440 is wider, 360 fits
    EXPECT_EQ(ChooseDayStrip(720, 3600, widths), 3);   // a day is 17280 px
    EXPECT_EQ(ChooseDayStrip(360, 86400, widths), 2);  // exactly 360
    EXPECT_EQ(ChooseDayStrip(10, 86400, widths), 0);   // nothing fits: strip 0
    EXPECT_EQ(ChooseDayStrip(720, 0, widths), 0);
}

TEST(RulerScale, HitTestFindsBarsAndTheirSlack) {
    RulerScale scale(0, 2);  // 120 s a pixel
    const Timeval centre = At(1700000000);
    std::vector<TimeNavEntry> items(3);
    items[0].start = At(1700000000 - 3600);
    items[0].end = At(1700000000 - 1800);  // 15 px wide, left of the centre
    items[0].kind = 1;
    items[1].start = At(1700000000 + 600);
    items[1].end = At(1700000000 + 610);  // 10 s: under one pixel
    items[1].kind = 1;
    items[2].start = At(1700000000 - 7200);
    items[2].end = At(1700000000 + 7200);
    items[2].kind = 4;  // motion: never hit on a recordings list
    const int c = scale.centreX();
    RulerHit h = HitTestItems(items, true, scale, centre, c - 20, {});
    EXPECT_EQ(h.index, 0);
    EXPECT_EQ(h.widthPixels, 15);
    h = HitTestItems(items, true, scale, centre, c + 8, {});
    EXPECT_EQ(h.index, 1);  // within 16 px of the narrow bar
    EXPECT_EQ(h.widthPixels, 0);
    EXPECT_EQ(HitTestItems(items, true, scale, centre, c + 200, {}).index, -1);
    // A schedule list has no motion stop: flags 0x04 is a schedule kind like any other.
    items[2].kind = 0x04;
    EXPECT_EQ(HitTestItems(items, false, scale, centre, c + 200, {}).index, -1);
    EXPECT_EQ(HitTestItems(items, false, scale, centre, c + 30, {}).index, 2);
    // An item still being made reaches the open end.
    items[1].end = {};
    items[1].open = 1;
    h = HitTestItems(items, true, scale, centre, c + 20, At(1700000000 + 3600));
    EXPECT_EQ(h.index, 1);
    EXPECT_EQ(h.widthPixels, 25);
}

}  // namespace
}  // namespace nw
