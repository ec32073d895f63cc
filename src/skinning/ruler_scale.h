// The scale of a time ruler, without a window: the ten zoom levels, the
// visible range around the centre time, times to pixels and back, the jog
// step, the grid the ticks and labels snap to, the label texts and the
// items a ruler draws (recordings, motion periods, schedule entries) with
// the hit test that finds the item under the pointer.
//
// x is always counted from the left of the ruler's tick band, which is
// exactly divisions x pixels per division wide. Local times are those of the
// machine's zone (TZ), days included: a day that has 23 or 25 hours is drawn
// and labelled as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "connection/time_values.h"

namespace nw {

struct RulerZoomLevel {
    int divisions;
    int pixelsPerDivision;  // times the pixel step
    int ticksPerDivision;
    int secondsPerTick;
    int span;
    int spanUnit;  // seconds: 3600 hours, 60 minutes, 1 seconds
    int nextSpan;
};

constexpr int kRulerLevels = 10;
constexpr int kRulerFinestLevel = kRulerLevels - 1;
// The level a ruler starts at once its navigator has it.
constexpr int kRulerAttachLevel = 4;

// The row of a level (held within 0..9).
const RulerZoomLevel &RulerZoomRow(int level);

struct RulerTimeRange {
    Timeval from, to;
};

class RulerScale {
public:
    explicit RulerScale(int level = 0, int pixelStep = 1) {
        setLevel(level);
        setPixelStep(pixelStep);
    }

    // 1 for a ruler at most 600 pixels wide, else 2.
    static int PixelStepForWidth(int width) { return width <= 600 ? 1 : 2; }

    int level() const { return level_; }
    void setLevel(int level) {
        level_ = level < 0 ? 0 : level > kRulerFinestLevel ? kRulerFinestLevel : level;
    }
    int pixelStep() const { return pixelStep_; }
    void setPixelStep(int step) { pixelStep_ = step >= 2 ? 2 : 1; }
    const RulerZoomLevel &row() const { return RulerZoomRow(level_); }

    int pixelsPerDivision() const { return row().pixelsPerDivision * pixelStep_; }
    int pixelsPerTick() const { return pixelsPerDivision() / row().ticksPerDivision; }
    int halfTicks() const { return row().divisions * row().ticksPerDivision / 2; }
    int width() const { return row().divisions * pixelsPerDivision(); }
    int centreX() const { return width() / 2; }
    int64_t secondsPerDivision() const { return int64_t{row().secondsPerTick} * row().ticksPerDivision; }
    int64_t halfSpanSeconds() const { return int64_t{row().secondsPerTick} * halfTicks(); }

    RulerTimeRange VisibleRange(const Timeval &centre) const;
    // The time at x.
    Timeval TimeAtPoint(const Timeval &centre, int x) const;
    // The x of a time (may lie far outside the ruler), truncated toward
    // minus infinity so that TimeAtPoint(x) <= t.
    int64_t PointOfTime(const Timeval &centre, const Timeval &t) const;
    // The centre that puts t under x at this level.
    Timeval CentreKeepingPoint(const Timeval &t, int x) const;
    // A whole division at most: what one turn of the jog wheel moves.
    int SecondsPerJogStep() const;
    // A span of seconds in whole pixels (at least one for a span above 0).
    int64_t SpanPixels(int64_t microseconds) const;

private:
    int level_ = 0;
    int pixelStep_ = 1;
};

// The local calendar fields of a time and back (the machine's zone).
CalendarTime LocalCalendarOf(int64_t seconds);
// Local calendar fields to seconds; a time a daylight-saving change skips
// or repeats is resolved by the zone.
int64_t LocalSecondsOf(const CalendarTime &t);
// The local midnight that starts the day, and the one that starts the next day.
int64_t LocalDayStart(int year, int month, int day);
int64_t LocalNextDayStart(int year, int month, int day);

// Snaps a local time down to the grid of the row: each level's rule and
// every finer one after it, milliseconds 0.
CalendarTime SnapToGrid(const CalendarTime &t, const RulerZoomLevel &row);

// One division of the grid: its x (from the band's left), its time and label.
struct RulerDivision {
    int64_t x = 0;
    Timeval time;
    std::string label;
};

struct RulerGrid {
    Timeval snapped;                       // the centre time snapped to the grid
    int offsetPixels = 0;                  // pixels from the snapped time to the centre
    std::vector<RulerDivision> divisions;  // k = -1 .. divisions + 1
};

// The grid of the ruler at the centre: division k lies offsetPixels left of
// where the unsnapped grid would put it, so each label sits at its own time.
RulerGrid ComputeGrid(const RulerScale &scale, const Timeval &centre);

// The label of a division at local time t, by the row's span unit: hours
// "12am", "2pm"; minutes "1:30" or "1pm" on the full hour; seconds
// "1:30:05" or "1pm" on the full hour (12-hour clock, hour 0 as 12).
std::string RulerLabelText(const CalendarTime &t, int spanUnit);

// Which of the four day-shading strips to draw: strip 3, or the next
// smaller one while the strip is wider than one day at the current scale
// (strip 0 at the least).
int ChooseDayStrip(int rulerWidth, int64_t visibleSeconds, std::span<const int> stripWidths);

// The picture codes of ruler items (low byte the family, high byte the variant).
constexpr int32_t kBarDeleted = 0;
constexpr int32_t kBarRecordingViewed = 1;
constexpr int32_t kBarSchedule = 2;
constexpr int32_t kBarMotionViewed = 0x101;
constexpr int32_t kBarScheduleMotion = 0x102;
constexpr int32_t kBarRecordingUnviewed = 0x201;
constexpr int32_t kBarMotionUnviewed = 0x301;

// One item of a navigator's list, as the ruler draws it.
struct TimeNavEntry {
    Timeval start;
    Timeval end;  // seconds 0: still recording
    int32_t code = 0;
    // Recordings: the key event's type (1 recording, 4 motion); schedule
    // items: the schedule flags.
    uint8_t kind = 0;
    float fps = 0.0f;
    uint8_t open = 0;  // the end is the display's server time
    int32_t sourceIndex = 0;
    char name[30] = {};
    uint8_t eventFlags = 0;  // the key event's flags: 0x04 viewed, 0x08 new, 0x10 deleted
};

// The end a ruler draws and hits: an open item ends at openEnd (at its start
// when openEnd is earlier).
Timeval DrawnEnd(const TimeNavEntry &e, const Timeval &openEnd);

struct RulerHit {
    int index = -1;
    int64_t widthPixels = 0;  // 0 for a hit of the 16-pixel slack
};

// The item under x: the first whose start < t < end (t the time at x); on a
// recordings list the scan stops at the first motion item, and when nothing
// is hit the first item whose x range widened by 16 pixels each side holds
// x is taken with width 0.
RulerHit HitTestItems(std::span<const TimeNavEntry> items, bool recordings, const RulerScale &scale,
                      const Timeval &centre, int x, const Timeval &openEnd);

}  // namespace nw
