/*
 * Turns times into ruler pixels and back, working in whole microseconds measured from the left end
 * of the visible range, which lies half a span before the centre time. The zoom row and the pixel
 * step fix the scale; the two directions round oppositely so that they agree on pixel edges. The
 * grid takes a detour through the local calendar: centre time to fields, snapped, back to seconds,
 * then laid out in equal divisions. Hit testing reuses the same conversions.
 */
#include "skinning/ruler_scale.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "connection/timeval.h"

namespace nw {

namespace {

// The ten rows are 360 pixels wide at step 1, and divisions x ticks x seconds per tick equals span
// x unit: row 4 gives 6 x 10 x 60 = 3600 = 60 x 60. A changed row has to keep both, and its pixels
// must divide evenly by its ticks.
constexpr RulerZoomLevel kRows[kRulerLevels] = {
    {12, 30, 6, 1200, 24, 3600, 12}, {12, 30, 6, 600, 12, 3600, 6}, {12, 30, 6, 300, 360, 60, 180},
    {12, 30, 3, 300, 180, 60, 60},   {6, 60, 10, 60, 60, 60, 30},   {6, 60, 5, 60, 30, 60, 6},
    {6, 60, 6, 10, 6, 60, 3},        {6, 60, 6, 5, 180, 1, 60},     {6, 60, 10, 1, 60, 1, 30},
    {6, 60, 5, 1, 30, 1, -1},
};

constexpr int64_t kMicros = 1000000;

// Floor and ceiling division for a positive divisor.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // C++ division cuts toward zero, so -7 / 2 gives -3 and has to drop to -4.
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

std::tm ToTm(const CalendarTime &t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // Lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return tm;
}

}  // namespace

const RulerZoomLevel &RulerZoomRow(int level) { return kRows[std::clamp(level, 0, kRulerFinestLevel)]; }

RulerTimeRange RulerScale::VisibleRange(const Timeval &centre) const {
    const int64_t c = ToMicroseconds(centre);
    const int64_t half = halfSpanSeconds() * kMicros;
    return {FromMicroseconds(c - half), FromMicroseconds(c + half)};
}

// Row 8 at step 1 has 6 pixels a second, so x = 1 starts at 166666.7 microseconds; rounded up to
// 166667 it maps back to 1, while 166666 would map to 0.
Timeval RulerScale::TimeAtPoint(const Timeval &centre, int x) const {
    const int64_t from = ToMicroseconds(centre) - halfSpanSeconds() * kMicros;
    // The first microsecond of the pixel, so that PointOfTime gives x back.
    return FromMicroseconds(from + CeilDiv(int64_t{x} * row().secondsPerTick * kMicros, pixelsPerTick()));
}

int64_t RulerScale::PointOfTime(const Timeval &centre, const Timeval &t) const {
    const int64_t from = ToMicroseconds(centre) - halfSpanSeconds() * kMicros;
    const int64_t us = ToMicroseconds(t) - from;
    // Floor keeps times left of the ruler negative: one microsecond before the left end gives -1,
    // not 0.
    return FloorDiv(us * pixelsPerTick(), int64_t{row().secondsPerTick} * kMicros);
}

Timeval RulerScale::CentreKeepingPoint(const Timeval &t, int x) const {
    // Row 4 at step 1 has its centre at 180, so holding t under x = 120 puts the centre 60 pixels,
    // or 600 seconds, after t.
    const int64_t shift = FloorDiv(int64_t{centreX() - x} * row().secondsPerTick * kMicros, pixelsPerTick());
    return FromMicroseconds(ToMicroseconds(t) + shift);
}

// The tests run from coarse to fine, and the tick count tells apart rows with equal ticks: 300
// seconds with 6 ticks steps 1800, with 3 ticks 900. For the ten rows the result equals
// secondsPerDivision().
int RulerScale::SecondsPerJogStep() const {
    const int t = row().secondsPerTick, n = row().ticksPerDivision;
    if (t >= 1200) return 7200;
    if (t >= 600) return 3600;
    if (t >= 300) return n == 6 ? 1800 : 900;
    if (t >= 60) return n == 10 ? 600 : 300;
    if (t >= 10) return 60;
    if (t >= 5) return 30;
    if (t >= 1 && n == 10) return 10;
    return 5;
}

int64_t RulerScale::SpanPixels(int64_t microseconds) const {
    if (microseconds <= 0) return 0;
    const int64_t px = microseconds * pixelsPerTick() / (int64_t{row().secondsPerTick} * kMicros);
    return std::max<int64_t>(px, 1);
}

CalendarTime LocalCalendarOf(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    CalendarTime c;
    c.year = tm.tm_year + 1900;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.dayOfWeek = tm.tm_wday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = tm.tm_sec;
    c.milliseconds = 0;
    return c;
}

int64_t LocalSecondsOf(const CalendarTime &t) {
    std::tm tm = ToTm(t);
    return static_cast<int64_t>(std::mktime(&tm));
}

int64_t LocalDayStart(int year, int month, int day) {
    CalendarTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    return LocalSecondsOf(t);
}

// mktime carries January 32 into February 1; adding 86400 seconds instead would miss midnight
// after a 23- or 25-hour day.
int64_t LocalNextDayStart(int year, int month, int day) { return LocalDayStart(year, month, day + 1); }

CalendarTime SnapToGrid(const CalendarTime &in, const RulerZoomLevel &row) {
    CalendarTime t = in;
    const int s = row.secondsPerTick, n = row.ticksPerDivision;
    // Row 4 takes 13:47:23 to 13:40:00: the minute rule cuts 47 to 40 and the 10-second rule
    // clears the seconds. Row 0 cuts the hour to an even one, giving 12:00:00.
    if (s >= 1200) t.hour -= t.hour % 2;
    if (s >= 600) t.minute = 0;
    if (s >= 300) {
        if (n == 6) t.minute -= t.minute % 30;
        t.minute -= t.minute % 15;
    }
    if (s >= 60) {
        if (n == 10) t.minute -= t.minute % 10;
        t.minute -= t.minute % 5;
    }
    if (s >= 10) t.second = 0;
    if (s >= 5) t.second -= t.second % 30;
    if (s >= 1 && n == 10) t.second -= t.second % 10;
    t.second -= t.second % 5;
    t.milliseconds = 0;
    return t;
}

RulerGrid ComputeGrid(const RulerScale &scale, const Timeval &centre) {
    RulerGrid grid;
    const RulerZoomLevel &row = scale.row();
    const CalendarTime local = LocalCalendarOf(centre.seconds);
    int64_t snapped = LocalSecondsOf(SnapToGrid(local, row));
    // A snapped time the zone resolves past the centre (a repeated hour) is
    // taken one division earlier.
    if (snapped > centre.seconds) snapped -= scale.secondsPerDivision();
    grid.snapped = FromMicroseconds(snapped * kMicros);
    const int64_t behind = ToMicroseconds(centre) - snapped * kMicros;
    // In row 4 at step 1, 443 seconds behind make 44 pixels. The cap comes before the narrowing to
    // int.
    grid.offsetPixels = static_cast<int>(
        std::min<int64_t>(behind * scale.pixelsPerTick() / (int64_t{row.secondsPerTick} * kMicros), 1 << 20));
    // The extra divisions fill the stretch the shift uncovers on the right and supply labels that
    // straddle the ends. Division divisions / 2 carries the snapped time itself.
    for (int k = -1; k <= row.divisions + 1; ++k) {
        RulerDivision d;
        d.x = -int64_t{grid.offsetPixels} + int64_t{k} * scale.pixelsPerDivision();
        const int64_t at = snapped + int64_t{k - row.divisions / 2} * scale.secondsPerDivision();
        d.time = FromMicroseconds(at * kMicros);
        d.label = RulerLabelText(LocalCalendarOf(d.time.seconds), row.spanUnit);
        grid.divisions.push_back(std::move(d));
    }
    return grid;
}

std::string RulerLabelText(const CalendarTime &t, int spanUnit) {
    const long hour = std::clamp(t.hour, 0, 23);
    const long twelve = hour % 12 == 0 ? 12 : hour % 12;
    const char *half = hour < 12 ? "am" : "pm";
    const long minute = std::clamp(t.minute, 0, 59), second = std::clamp(t.second, 0, 59);
    char text[40];
    if (spanUnit >= 3600 || (minute == 0 && (spanUnit >= 60 || second == 0)))
        std::snprintf(text, sizeof text, "%ld%s", twelve, half);
    else if (spanUnit >= 60)
        std::snprintf(text, sizeof text, "%ld:%.2ld", twelve, minute);
    else
        std::snprintf(text, sizeof text, "%ld:%.2ld:%.2ld", twelve, minute, second);
    return text;
}

int ChooseDayStrip(int rulerWidth, int64_t visibleSeconds, std::span<const int> stripWidths) {
    if (stripWidths.empty()) return 0;
    // The width of one day in pixels: 360 pixels showing 3600 seconds make 8640.
    const int64_t day = visibleSeconds > 0 ? int64_t{rulerWidth} * 86400 / visibleSeconds : 0;
    int strip = std::min<int>(3, static_cast<int>(stripWidths.size()) - 1);
    while (strip > 0 && stripWidths[static_cast<size_t>(strip)] > day) --strip;
    return strip;
}

Timeval DrawnEnd(const TimeNavEntry &e, const Timeval &openEnd) {
    if (!e.open && e.end.seconds != 0) return e.end;
    return openEnd > e.start ? openEnd : e.start;
}

RulerHit HitTestItems(std::span<const TimeNavEntry> items, bool recordings, const RulerScale &scale,
                      const Timeval &centre, int x, const Timeval &openEnd) {
    const Timeval t = scale.TimeAtPoint(centre, x);
    size_t scanned = items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        const TimeNavEntry &e = items[i];
        if (recordings && e.kind == 4) {
            scanned = i;
            break;
        }
        const Timeval end = DrawnEnd(e, openEnd);
        if (e.start < t && t < end) {
            RulerHit hit;
            hit.index = static_cast<int>(i);
            hit.widthPixels = scale.PointOfTime(centre, end) - scale.PointOfTime(centre, e.start);
            return hit;
        }
    }
    if (!recordings) return {};
    for (size_t i = 0; i < scanned; ++i) {
        const TimeNavEntry &e = items[i];
        const int64_t left = scale.PointOfTime(centre, e.start) - 16;
        const int64_t right = scale.PointOfTime(centre, DrawnEnd(e, openEnd)) + 16;
        // Width 0 tells the caller the item itself was missed; CRulerWnd treats it like a bar too
        // narrow to click.
        if (x >= left && x <= right) return {static_cast<int>(i), 0};
    }
    return {};
}

}  // namespace nw
