/*
 * Keeps a ruler's centre time, zoom, item lists, selections and markers, and answers the controls
 * that show them. State changes under the data lock; where the views are told of a change, that
 * happens after the release, so a callback can read the new state back. Recordings go from their
 * source into keyEvents_ and from there into recordings_; schedule entries go into scheduleTable_,
 * and schedules_ holds their occurrences rolled to the visible range. That range follows from
 * centre and zoom, so a change of either must run ExpandRepeatsLocked again. Methods ending in
 * Locked expect the caller to hold the lock.
 */
#include "app/time_navigator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "connection/camera_display.h"
#include "connection/time_values.h"
#include "recordings/key_events.h"

namespace nw {

namespace {

constexpr int64_t kMicros = 1000000;
constexpr int64_t kHalfDay = 43200;
constexpr int64_t kDay = 86400;
constexpr int64_t kWeek = 7 * kDay;

bool Repeats(uint8_t flags) { return (flags & (kScheduleDaily | kScheduleWeekly)) != 0; }
// Daily wins when both flags are set; a caller checks Repeats first, since an entry with neither
// flag would get a week here.
int64_t PeriodOf(uint8_t flags) { return (flags & kScheduleDaily) ? kDay : kWeek; }

// a - b in microseconds, and in whole seconds of their seconds fields.
int64_t DiffMicros(const Timeval &a, const Timeval &b) { return ToMicroseconds(a) - ToMicroseconds(b); }
// Microseconds are left out, so 10.9 s and 11.1 s count as one second apart.
int64_t DiffSeconds(const Timeval &a, const Timeval &b) { return int64_t{a.seconds} - b.seconds; }

// Reads the local clock instead of counting the seconds since midnight; the two differ on a day
// with a daylight-saving change.
int64_t SecondOfDay(int64_t seconds) {
    const CalendarTime t = LocalCalendarOf(seconds);
    return int64_t{t.hour} * 3600 + t.minute * 60 + t.second;
}

// The shift that gives a moved time back the local time of day it had, the
// difference wrapped into half a day either way (a daylight-saving change
// moves the clock by an hour or so, never by most of a day).
int64_t ClockCorrection(int64_t wantedSecondOfDay, int64_t moved) {
    // If 23:30 (84600) is wanted and the moved time reads 00:30 (1800), the difference is 82800;
    // it exceeds half a day, so a day is taken off and the shift is -3600, one hour back.
    int64_t diff = wantedSecondOfDay - SecondOfDay(moved);
    while (diff > kHalfDay) diff -= kDay;
    while (diff < -kHalfDay) diff += kDay;
    return diff;
}

Timeval Seconds(int64_t s, int32_t micros) { return FromMicroseconds(s * kMicros + micros); }

// fps as the texts print it: a whole number, whatever the DVR sent.
int WholeFps(float fps) {
    // Written as a negated comparison so that NaN gives 0 as well as negative rates. The cap on
    // the next line keeps the cast within int, since converting a float that is out of range is
    // undefined.
    if (!(fps >= 0.0f)) return 0;
    if (fps > 1.0e6f) return 1000000;
    return static_cast<int>(fps);
}

// The order of the tests sets the precedence: an entry with kEntryNavMark gets the deleted colour
// even when it is also viewed.
int32_t RecordingCode(uint8_t flags) {
    if (flags & kEntryNavMark) return kBarDeleted;
    if (flags & kEntryViewed) return kBarRecordingViewed;
    return kBarRecordingUnviewed;
}

int32_t MotionCode(uint8_t flags) {
    if (flags & kEntryNavMark) return kBarDeleted;
    if (flags & kEntryViewed) return kBarMotionViewed;
    return kBarMotionUnviewed;
}

// Appends an event as an item, or extends the last item when it ends
// exactly where the event starts.
void AppendItem(std::vector<TimeNavEntry> &items, const RecordedFileEntry &e, int index, uint8_t kind,
                const char *prefix, int32_t code) {
    // The extended item keeps the name, flags, code and sourceIndex of its first event. Events at
    // 100 to 160 and 160 to 200 become one item from 100 to 200; a gap of one microsecond would
    // leave two. An end of zero seconds marks the item as open.
    if (!items.empty() && items.back().end == e.start) {
        items.back().end = e.end;
        items.back().open = e.end.seconds == 0 ? 1 : 0;
        return;
    }
    TimeNavEntry item;
    item.start = e.start;
    item.end = e.end;
    item.kind = kind;
    item.eventFlags = e.viewerFlags;
    item.sourceIndex = index;
    item.code = code;
    item.open = e.end.seconds == 0 ? 1 : 0;
    std::snprintf(item.name, sizeof item.name, "%s%s", prefix, e.name);
    items.push_back(item);
}

// Whether the motion event k lies within recordings that follow each other
// closely: walking the recordings from event k - 1 on, one that starts more
// than 5 s after the end of the one before drops it; the first that holds
// its end keeps it.
bool KeepMotion(const std::vector<RecordedFileEntry> &events, size_t k) {
    // Needs k of at least 1, as the walk starts at k - 1. For a motion period ending at 130 and
    // recordings 100 to 120 and 123 to 140, the first does not reach 130, the gap is 3 s and the
    // second does, so it is kept. Had the second started at 126, the gap of 6 s would drop it.
    // Running out of recordings also keeps it.
    const RecordedFileEntry &motion = events[k];
    const RecordedFileEntry *previous = nullptr;
    for (size_t j = k - 1; j < events.size(); ++j) {
        if (j == k || events[j].type != kEntryRecording) continue;
        const RecordedFileEntry &rec = events[j];
        if (previous != nullptr && DiffMicros(rec.start, previous->end) > 5 * kMicros) return false;
        if (!(motion.end > rec.end)) return true;
        previous = &rec;
    }
    return true;
}

}  // namespace

CTimeNavigator::CTimeNavigator(CTimedMutex &dataLock, Kind kind) : lock_(dataLock), kind_(kind) {
    Timeval now;
    getTimeOfDay(now);
    current_ = now;
}

void CTimeNavigator::Attach(int rulerWidth) {
    {
        TimedLock hold(&lock_);
        // Pixel step and level both shape the visible range, so they are set before the repeating
        // entries are rolled into it.
        scale_.setPixelStep(RulerScale::PixelStepForWidth(rulerWidth));
        scale_.setLevel(kRulerAttachLevel);
        ExpandRepeatsLocked();
    }
    NotifyZoom();
    NotifyTime();
}

// ---------------------------------------------------------------------------
// Time and zoom.

bool CTimeNavigator::SetTime(const Timeval &t) {
    // This gives way even when the calling thread is the holder, so code inside the lock has to
    // use SetTimeLocked or release the lock first, as OnJog does. The lock can still be lost
    // between this test and the next step, hence the second check on held().
    if (lock_.HeldByAnyThread()) return false;
    {
        TimedLock hold(&lock_);
        if (!hold.held()) return false;
        SetTimeLocked(t);
    }
    NotifyTime();
    return true;
}

void CTimeNavigator::SetTimeLocked(const Timeval &t) {
    current_ = FromMicroseconds(ToMicroseconds(t));
    // The visible range moved with the centre, so the repeating schedule items have to be placed
    // again.
    ExpandRepeatsLocked();
}

Timeval CTimeNavigator::current() const {
    TimedLock hold(&lock_);
    return current_;
}

CalendarTime CTimeNavigator::currentDay() const { return LocalCalendarOf(current().seconds); }

RulerScale CTimeNavigator::scale() const {
    TimedLock hold(&lock_);
    return scale_;
}

void CTimeNavigator::SetFrameTime(std::optional<Timeval> frame, const Timeval &serverTime) {
    TimedLock hold(&lock_);
    // The server time is stored even when there is no frame; OpenEndLocked uses it as the end of
    // recordings still open.
    hasFrameTime_ = frame.has_value();
    frameTime_ = frame.value_or(Timeval{});
    serverTime_ = serverTime;
}

bool CTimeNavigator::IsCurrentTimeVisible() const {
    TimedLock hold(&lock_);
    const RulerTimeRange r = scale_.VisibleRange(current_);
    return hasFrameTime_ && !(frameTime_ < r.from) && !(r.to < frameTime_);
}

void CTimeNavigator::SetZoomLocked(int level) {
    const int before = scale_.level();
    scale_.setLevel(level);
    // Compares the level the scale reports afterwards with the one before, so a request that
    // leaves the level unchanged skips the expansion.
    if (scale_.level() != before) ExpandRepeatsLocked();
}

void CTimeNavigator::SetZoom(int level) {
    {
        TimedLock hold(&lock_);
        SetZoomLocked(level);
    }
    NotifyZoom();
}

void CTimeNavigator::ZoomIn() { SetZoom(zoomLevel() + 1); }
void CTimeNavigator::ZoomOut() { SetZoom(zoomLevel() - 1); }

void CTimeNavigator::ZoomAt(int x) {
    {
        TimedLock hold(&lock_);
        if (scale_.level() >= kRulerFinestLevel) return;
        // The time under x is read at the old level, before the step; the new centre is then
        // chosen so that this time stays at x. Reading it after setLevel would give a different
        // time, and the picture would slide under the pointer.
        const Timeval t = scale_.TimeAtPoint(current_, x);
        scale_.setLevel(scale_.level() + 1);
        SetTimeLocked(scale_.CentreKeepingPoint(t, x));
    }
    NotifyZoom();
    NotifyTime();
}

void CTimeNavigator::OnRulerWheel(int delta, int x) {
    // Zooming in holds the time under the pointer, zooming out holds the centre, and a delta of
    // zero does nothing.
    if (delta > 0)
        ZoomAt(x);
    else if (delta < 0)
        ZoomOut();
}

int CTimeNavigator::zoomLevel() const { return scale().level(); }
bool CTimeNavigator::IsMaxZoom() const { return zoomLevel() > 8; }
bool CTimeNavigator::IsMinZoom() const { return zoomLevel() <= 0; }

// ---------------------------------------------------------------------------
// Wheels.

void CTimeNavigator::OnJog(int steps) {
    Timeval t;
    {
        TimedLock hold(&lock_);
        // Widening steps to 64 bits first keeps the product from overflowing int. The result is
        // passed on after the lock is released, since SetTime would refuse while this thread holds
        // it; the step is dropped if another thread holds it then.
        t = FromMicroseconds(ToMicroseconds(current_) +
                             int64_t{steps} * scale_.SecondsPerJogStep() * kMicros);
    }
    SetTime(t);
}

void CTimeNavigator::OnShuttle(int delta) {
    int index = -1;
    {
        TimedLock hold(&lock_);
        // Small movements add up across calls, and a call uses at most 10 units. With 7 stored, a
        // delta of 8 gives 15: one step forward, 5 left over. The 64-bit sum and the clamp keep a
        // huge delta from overflowing the int.
        shuttleSum_ = static_cast<int>(std::clamp<int64_t>(int64_t{shuttleSum_} + delta, -1000000, 1000000));
        Timeval t = current_;
        if (selectedRecording_ >= 0 && selectedRecording_ < static_cast<int>(recordings_.size())) {
            const Timeval start = recordings_[static_cast<size_t>(selectedRecording_)].start;
            // The search starts from the selected recording when its start is less than two hours
            // from the centre, so that repeated turns go from item to item even if the centre has
            // moved on a little. Otherwise it starts from the centre.
            if (std::llabs(DiffSeconds(start, t)) < 7200) t = start;
        }
        int direction = 0;
        if (shuttleSum_ <= -10) {
            shuttleSum_ += 10;
            direction = -1;
        } else if (shuttleSum_ >= 10) {
            shuttleSum_ -= 10;
            direction = 1;
        } else {
            return;
        }
        // Also the search limit: a start 1000000 s (about eleven and a half days) or more away is
        // not a candidate.
        int64_t best = 1000000;
        for (size_t i = 0; i < recordings_.size(); ++i) {
            const Timeval s = recordings_[i].start;
            // Strictly before or strictly after, so the item the search starts from is not found
            // again. The list holds motion items behind the recordings and is not in time order
            // overall, so it is scanned to the end for the nearest start.
            if (direction < 0 ? !(s < t) : !(t < s)) continue;
            const int64_t apart = std::llabs(DiffSeconds(s, t));
            if (apart < best) {
                best = apart;
                index = static_cast<int>(i);
            }
        }
        if (display_ != nullptr) selectedRecording_ = index;
        index = selectedRecording_;
    }
    JumpToEntry(index);
    NotifySelection();
    NotifyLists();
}

void CTimeNavigator::JumpToEntry(int index) {
    if (index < 0) return;
    {
        TimedLock hold(&lock_);
        // The index was found under an earlier hold of the lock, and the list may have been
        // rebuilt shorter since. Unlike SetTime, this waits for the lock instead of giving way.
        if (index >= static_cast<int>(recordings_.size())) return;
        SetTimeLocked(recordings_[static_cast<size_t>(index)].start);
    }
    NotifyTime();
}

// ---------------------------------------------------------------------------
// Interval markers.

void CTimeNavigator::SetMarkers(bool on) {
    {
        TimedLock hold(&lock_);
        markersOn_ = on;
        // Switching off leaves the positions alone, so interval() still returns them with on set
        // to false.
        if (on) {
            markerStart_ = current_;
            markerEnd_ = FromMicroseconds(ToMicroseconds(current_) + scale_.secondsPerDivision() * kMicros);
        }
    }
    NotifyLists();
}

void CTimeNavigator::SetInterval(const Timeval &a, const Timeval &b) {
    {
        TimedLock hold(&lock_);
        markerStart_ = std::min(a, b);
        markerEnd_ = std::max(a, b);
    }
    NotifyLists();
}

void CTimeNavigator::RulerMarkersMoved(const Timeval &a, const Timeval &b) {
    SetInterval(a, b);
    // Told only for a move made on the ruler. An interval set through SetInterval does not come
    // back through this callback, so an implementer may call SetInterval without a loop.
    if (views_ != nullptr) views_->MarkersMoved(std::min(a, b), std::max(a, b));
}

SelectedInterval CTimeNavigator::interval() const {
    TimedLock hold(&lock_);
    return {markersOn_, markerStart_, markerEnd_};
}

// ---------------------------------------------------------------------------
// Lists.

int CTimeNavigator::LoadSchedule(const CameraDisplay *display) {
    int count = 0;
    {
        TimedLock hold(&lock_);
        schedules_.clear();
        scheduleTable_.clear();
        scheduleDisplay_ = nullptr;
        const int camera = display != nullptr ? display->channel : -1;
        if (display != nullptr && display->localFile == 0 && camera >= 0 && camera < kMaxCameras) {
            int n = display->scheduleCounts[static_cast<size_t>(camera)];
            // A count outside the table is treated as no entries, not cut to the limit. The
            // entries are then copied, so later expansions do not read the display.
            if (n < 0 || n > kMaxScheduleEntries) n = 0;
            const auto &table = display->schedules[static_cast<size_t>(camera)];
            scheduleTable_.assign(table.begin(), table.begin() + n);
        }
        if (!scheduleTable_.empty()) {
            scheduleDisplay_ = display;
            channel_ = camera;
            // Lowest rate first; entries of the same rate keep their order,
            // and a repeating entry's second occurrence stays right after it.
            std::vector<int> order(scheduleTable_.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const float fa = scheduleTable_[static_cast<size_t>(a)].fps;
                const float fb = scheduleTable_[static_cast<size_t>(b)].fps;
                return fa < fb;
            });
            for (int i : order) {
                const RecordScheduleEntry &e = scheduleTable_[static_cast<size_t>(i)];
                TimeNavEntry item;
                item.start = e.start;
                item.end = e.end;
                item.fps = e.fps;
                item.kind = e.flags;
                // The index into scheduleTable_, not the position after sorting;
                // ExpandRepeatsLocked and MarkCalendarDays find the original entry through it.
                item.sourceIndex = i;
                item.code = (e.flags & kScheduleMotionOnly) ? kBarScheduleMotion : kBarSchedule;
                schedules_.push_back(item);
                // The second copy is a place for the following occurrence, which
                // ExpandRepeatsLocked fills in. It has to stand directly behind the first, with
                // the same sourceIndex, to be recognised.
                if (Repeats(e.flags)) schedules_.push_back(item);
            }
            ExpandRepeatsLocked();
        }
        count = static_cast<int>(schedules_.size());
        // An index past the new end is cleared; a smaller one is kept as it is.
        if (selectedSchedule_ >= count) selectedSchedule_ = -1;
    }
    NotifyLists();
    return count;
}

// Places each repeating item at its first occurrence that ends at or after the left edge of the
// visible range, and its twin one period later. Times are worked out from the table entry, not
// from the item's last position, so errors do not add up and moving back in time works too. An
// entry whose own end is already in or past the range start keeps its own times, so nothing
// appears before its first occurrence.
void CTimeNavigator::ExpandRepeatsLocked() {
    if (scheduleTable_.empty()) return;
    const RulerTimeRange range = scale_.VisibleRange(current_);
    const int64_t from = ToMicroseconds(range.from);
    for (size_t i = 0; i < schedules_.size(); ++i) {
        TimeNavEntry &item = schedules_[i];
        if (!Repeats(item.kind)) continue;
        const size_t source = static_cast<size_t>(item.sourceIndex);
        if (source >= scheduleTable_.size()) continue;
        const RecordScheduleEntry &e = scheduleTable_[source];
        const int64_t period = PeriodOf(item.kind);
        const int64_t wanted = SecondOfDay(e.end.seconds);
        int64_t start = e.start.seconds, end = e.end.seconds;
        const int64_t endMicros = end * kMicros + e.end.microseconds;
        if (endMicros < from) {
            // Whole periods at once, then the clock time put back, then
            // single periods until the end is in range.
            const int64_t n = (from - endMicros) / (period * kMicros);
            // With a daily entry ending at 100000 s and a range from 300000 s, n is 200000 / 86400
            // = 2 and the end becomes 272800. That is still too early, so the loop below adds a
            // day and stops at 359200; the twin ends at 445600. This assumes no clock change
            // between.
            start += n * period;
            end += n * period;
            int64_t fix = ClockCorrection(wanted, end);
            // The same shift goes to start and end, so the length of the occurrence is kept; the
            // local time of the end is the one being restored.
            start += fix;
            end += fix;
            for (int guard = 0; guard < 4 && end * kMicros + e.end.microseconds < from; ++guard) {
                start += period;
                end += period;
                fix = ClockCorrection(wanted, end);
                start += fix;
                end += fix;
            }
        }
        item.start = Seconds(start, e.start.microseconds);
        item.end = Seconds(end, e.end.microseconds);
        // Fills the twin and steps over it with the extra ++i. Without that step the twin would be
        // handled as a first occurrence and moved back onto this one.
        if (i + 1 < schedules_.size() && schedules_[i + 1].sourceIndex == item.sourceIndex) {
            int64_t nextStart = start + period, nextEnd = end + period;
            const int64_t fix = ClockCorrection(wanted, nextEnd);
            TimeNavEntry &next = schedules_[i + 1];
            next = item;
            next.start = Seconds(nextStart + fix, e.start.microseconds);
            next.end = Seconds(nextEnd + fix, e.end.microseconds);
            ++i;
        }
    }
}

void CTimeNavigator::ExpandRepeats() {
    {
        TimedLock hold(&lock_);
        ExpandRepeatsLocked();
    }
    NotifyLists();
}

RecordingCounts CTimeNavigator::BuildRecordingList(const RecordingListSource &source) {
    RecordingCounts counts;
    {
        TimedLock hold(&lock_);
        recordings_.clear();
        keyEvents_.clear();
        copyPath_.clear();
        const CameraDisplay *d = source.display;
        const bool network = d != nullptr && d->localFile == 0;
        int channel = source.channel;
        if (network) {
            channel = d->channel;
            if (channel >= 0 && channel < kMaxCameras) {
                const auto &list = d->keyEventLists[static_cast<size_t>(channel)];
                const int announced = d->keyEventCounts[static_cast<size_t>(channel)];
                if (list && announced > 0) {
                    // The announced count may be larger than the list that is there; the smaller
                    // number keeps the copy within bounds.
                    const size_t n = std::min(static_cast<size_t>(announced), list->size());
                    keyEvents_.assign(list->begin(), list->begin() + static_cast<ptrdiff_t>(n));
                }
            }
        } else if (source.localList != nullptr) {
            keyEvents_ = *source.localList;
        }
        display_ = d;
        channel_ = channel;
        // The merge runs before BuildItemsLocked, because items take their flags and colours from
        // keyEvents_ when they are built. Without events, a name or a path, copyPath_ stays empty
        // and both counts stay 0; MarkViewed then changes the list alone.
        if (!keyEvents_.empty() && !source.name.empty()) {
            if (std::optional<std::string> path = KeyEventCopyPath(source.name, channel)) {
                MergeKeyEvents(*path, keyEvents_, counts.unviewed, counts.newCount, source.rewrite);
                copyPath_ = *path;
            }
        }
        BuildItemsLocked();
        if (selectedRecording_ >= static_cast<int>(recordings_.size())) selectedRecording_ = -1;
    }
    NotifyLists();
    return counts;
}

void CTimeNavigator::BuildItemsLocked() {
    recordings_.clear();
    const std::vector<RecordedFileEntry> &events = keyEvents_;
    // Recordings are added in a first pass and motion in a second, so motion items follow the
    // recordings in the list whatever their times. sourceIndex refers to keyEvents_.
    for (size_t i = 0; i < events.size(); ++i) {
        const RecordedFileEntry &e = events[i];
        if (e.type != kEntryRecording) continue;
        AppendItem(recordings_, e, static_cast<int>(i), kEntryRecording, "VID", RecordingCode(e.viewerFlags));
    }
    // Starts at 1 because both the order test and KeepMotion look at event k - 1. Motion that
    // starts before the event preceding it is skipped.
    for (size_t k = 1; k < events.size(); ++k) {
        const RecordedFileEntry &e = events[k];
        if (e.type != kEntryMotion || e.start < events[k - 1].start) continue;
        if (!KeepMotion(events, k)) continue;
        AppendItem(recordings_, e, static_cast<int>(k), kEntryMotion, "MOTION", MotionCode(e.viewerFlags));
    }
}

bool CTimeNavigator::MarkViewed(int index) {
    {
        TimedLock hold(&lock_);
        if (index < 0 || index >= static_cast<int>(recordings_.size())) return false;
        const Timeval start = recordings_[static_cast<size_t>(index)].start;
        if (!copyPath_.empty()) {
            // A copy that cannot be rewritten leaves the copy and the list as they were.
            if (!MarkKeyEventCopyViewed(copyPath_, start)) return false;
        }
        // Matched by start time, not by index: an item may join several events, and its start and
        // colour are those of the first. Marking that one is enough to recolour the whole item.
        for (RecordedFileEntry &e : keyEvents_) {
            if (e.start == start)
                e.viewerFlags = static_cast<uint8_t>((e.viewerFlags & ~kEntryNew) | kEntryViewed);
        }
        // The viewed and new flags do not affect which events become items or how they join, so
        // the rebuilt list has the same indexes and the selection still fits.
        BuildItemsLocked();
    }
    NotifyLists();
    return true;
}

const CameraDisplay *CTimeNavigator::display() const {
    TimedLock hold(&lock_);
    // The display of the recordings comes first; that of the schedule stands in when no recording
    // display is set.
    return display_ != nullptr ? display_ : scheduleDisplay_;
}

int CTimeNavigator::channel() const {
    TimedLock hold(&lock_);
    return channel_;
}

void CTimeNavigator::DisplayEnded(const CameraDisplay *display) {
    TimedLock hold(&lock_);
    // Compared one by one, since recordings and schedule may come from different displays; the end
    // of one must not drop the other.
    if (display_ == display) display_ = nullptr;
    if (scheduleDisplay_ == display) scheduleDisplay_ = nullptr;
    hasFrameTime_ = false;
}

void CTimeNavigator::SetDownloading(bool on) {
    {
        TimedLock hold(&lock_);
        downloading_ = on;
    }
    NotifyLists();
}

void CTimeNavigator::SetEventMarkers(std::vector<RulerEventMarker> markers) {
    {
        TimedLock hold(&lock_);
        events_ = std::move(markers);
    }
    NotifyLists();
}

void CTimeNavigator::SetSourceLabel(const std::string &source, int channel) {
    TimedLock hold(&lock_);
    sourceName_ = source;
    sourceChannel_ = channel;
}

std::vector<TimeNavEntry> CTimeNavigator::recordings() const {
    TimedLock hold(&lock_);
    return recordings_;
}

std::vector<TimeNavEntry> CTimeNavigator::schedules() const {
    TimedLock hold(&lock_);
    return schedules_;
}

int CTimeNavigator::selectedRecording() const {
    TimedLock hold(&lock_);
    return selectedRecording_;
}

int CTimeNavigator::selectedSchedule() const {
    TimedLock hold(&lock_);
    return selectedSchedule_;
}

void CTimeNavigator::SelectRecording(int index) {
    {
        TimedLock hold(&lock_);
        // An index outside the list means no selection, which is how RulerSelectionCleared uses it
        // with -1.
        selectedRecording_ = index >= 0 && index < static_cast<int>(recordings_.size()) ? index : -1;
    }
    NotifySelection();
    NotifyLists();
}

void CTimeNavigator::SelectSchedule(int index) {
    {
        TimedLock hold(&lock_);
        selectedSchedule_ = index >= 0 && index < static_cast<int>(schedules_.size()) ? index : -1;
    }
    // Runs after the lock is released and reads the selection back, so an index that was refused
    // gives an empty text.
    if (views_ != nullptr) views_->ShowTypeText(ScheduleText(selectedSchedule()));
    NotifySelection();
    NotifyLists();
}

Timeval CTimeNavigator::OpenEndLocked() const {
    // Prefers the server's clock, since an open recording is timed there; zero seconds means no
    // server time is known, and this machine's clock is used.
    if (serverTime_.seconds != 0) return serverTime_;
    Timeval now;
    getTimeOfDay(now);
    return now;
}

void CTimeNavigator::MarkCalendarDays(std::array<CalendarCell, kCalendarCells> &cells, int year,
                                      int month) const {
    TimedLock hold(&lock_);
    const Timeval openEnd = OpenEndLocked();
    for (size_t c = 0; c < cells.size(); ++c) {
        CalendarCell &cell = cells[c];
        if (cell.day == 0) continue;
        const int64_t dayStart = LocalDayStart(year, month, cell.day);
        // Asked from the calendar, not computed as dayStart plus 86400, which would be an hour off
        // on a day with a clock change.
        const int64_t dayEnd = LocalNextDayStart(year, month, cell.day);
        const Timeval from = Seconds(dayStart, 0), to = Seconds(dayEnd, 0);
        bool recorded = false;
        if (showRecordings()) {
            for (const TimeNavEntry &e : recordings_) {
                // An end exactly at midnight still counts for the day that begins there: a
                // recording from 23:00 to 00:00 marks both days.
                if (e.start < to && !(DrawnEnd(e, openEnd) < from)) {
                    recorded = true;
                    break;
                }
            }
        }
        bool scheduled = false;
        // Cells run in weeks of seven with Sunday first, matching dayOfWeek, where 0 is Sunday.
        const int weekday = static_cast<int>(c % 7);
        for (const TimeNavEntry &item : schedules_) {
            const size_t source = static_cast<size_t>(item.sourceIndex);
            if (source >= scheduleTable_.size()) continue;
            // Judged by the table entry, not by the item's times: the item has been rolled to the
            // ruler's range and would say nothing about other weeks of the month.
            const RecordScheduleEntry &e = scheduleTable_[source];
            if (to < e.start) continue;
            const bool weeklyDay =
                (e.flags & kScheduleWeekly) && (LocalCalendarOf(e.start.seconds).dayOfWeek == weekday ||
                                                LocalCalendarOf(e.end.seconds).dayOfWeek == weekday);
            // A daily entry marks each day not ruled out above, a weekly one the weekdays of its
            // start and end: Friday 22:00 to Saturday 02:00 marks both. A single entry marks the
            // days its span touches.
            if ((e.flags & kScheduleDaily) || !(e.end < from) || weeklyDay) {
                scheduled = true;
                break;
            }
        }
        cell.fullMark = recorded ? 1 : 0;
        cell.innerMark = scheduled ? 1 : 0;
    }
}

void CTimeNavigator::JumpToSelectedDay(int year, int month, int day) {
    {
        TimedLock hold(&lock_);
        const Timeval from = Seconds(LocalDayStart(year, month, day), 0);
        const Timeval to = Seconds(LocalNextDayStart(year, month, day), 0);
        const Timeval openEnd = OpenEndLocked();
        const std::vector<TimeNavEntry> &list = showRecordings() ? recordings_ : schedules_;
        const TimeNavEntry *earliest = nullptr;
        for (const TimeNavEntry &e : list) {
            const Timeval end = DrawnEnd(e, openEnd);
            // The item must lie wholly in the day, though it may end exactly at the next midnight.
            // An open item ends at openEnd here, so one begun yesterday is passed over.
            if (e.start < from || !(e.start < to) || end < from || to < end) continue;
            if (earliest == nullptr || e.start < earliest->start) earliest = &e;
        }
        Timeval t;
        if (earliest != nullptr) {
            t = earliest->start;
        } else {
            // Nothing lies wholly in the day, so the date changes and the time of day stays: from
            // 14:30 the jump goes to 14:30 on the chosen day.
            CalendarTime at = LocalCalendarOf(current_.seconds);
            at.year = year;
            at.month = month;
            at.day = day;
            t = Seconds(LocalSecondsOf(at), 0);
        }
        // The level goes first, because SetTimeLocked rolls the schedule into the range that this
        // level shows.
        scale_.setLevel(0);
        SetTimeLocked(t);
    }
    NotifyZoom();
    NotifyTime();
}

void CTimeNavigator::OnDateTimeChanged(int hour, int minute, int second) {
    {
        TimedLock hold(&lock_);
        CalendarTime at = LocalCalendarOf(current_.seconds);
        // A changed second outranks a changed minute, and a changed hour alone leaves the zoom as
        // it is. From 14:30:20 at level 3, entering 14:35:20 goes to level 6 and 14:35:21 to the
        // finest. A minute change does not widen a view already finer than 6.
        if (second != at.second)
            scale_.setLevel(kRulerFinestLevel);
        else if (minute != at.minute && scale_.level() < 6)
            scale_.setLevel(6);
        at.hour = std::clamp(hour, 0, 23);
        at.minute = std::clamp(minute, 0, 59);
        at.second = std::clamp(second, 0, 59);
        // The picker has whole seconds, so the microseconds of the old time are dropped.
        SetTimeLocked(Seconds(LocalSecondsOf(at), 0));
    }
    NotifyZoom();
    NotifyTime();
}

// ---------------------------------------------------------------------------
// Texts.

std::string CTimeNavigator::ScheduleText(int index) const {
    TimedLock hold(&lock_);
    if (index < 0 || index >= static_cast<int>(schedules_.size())) return "";
    const TimeNavEntry &e = schedules_[static_cast<size_t>(index)];
    const char *repeat = (e.kind & kScheduleWeekly) ? "Weekly" : (e.kind & kScheduleDaily) ? "Daily" : "Once";
    char text[80];
    std::snprintf(text, sizeof text, "Rec %s %s at %d fps", (e.kind & kScheduleMotionOnly) ? "Motion" : "",
                  repeat, WholeFps(e.fps));
    return text;
}

std::string CTimeNavigator::RecordingName(int index) const {
    TimedLock hold(&lock_);
    // Empty in the record navigator even if its list has items, in line with showRecordings().
    if (!showRecordings() || index < 0 || index >= static_cast<int>(recordings_.size())) return "";
    return recordings_[static_cast<size_t>(index)].name;
}

std::string CTimeNavigator::DateText(const CalendarTime &t) {
    static const char *const kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
    char text[96];
    // The weekday is clamped because it indexes the table of seven names.
    std::snprintf(text, sizeof text, "%s %s %d, %d  %02d:%02d:%02d", kDays[std::clamp(t.dayOfWeek, 0, 6)],
                  MonthName(t.month), t.day, t.year, t.hour, t.minute, t.second);
    return text;
}

// ---------------------------------------------------------------------------
// The ruler.

bool CTimeNavigator::RulerSnapshot(RulerPicture &p) {
    // Gives way to another thread, so a repaint does not wait for a list rebuild, but goes on when
    // this thread is the holder, where SetTime would refuse. On false the picture is left
    // untouched.
    if (lock_.HeldByAnyThread() && !lock_.HeldByCurrentThread()) return false;
    TimedLock hold(&lock_);
    if (!hold.held()) return false;
    p.centre = current_;
    p.scale = scale_;
    p.showRecordings = showRecordings();
    p.showSchedules = true;
    p.selectsSchedules = kind_ == Kind::Record;
    // The lists are copied, so the ruler can draw from the picture after the lock is released.
    p.recordings = recordings_;
    p.schedules = schedules_;
    p.selectedRecording = selectedRecording_;
    p.selectedSchedule = selectedSchedule_;
    p.markersOn = markersOn_;
    p.markerStart = markerStart_;
    p.markerEnd = markerEnd_;
    p.hasFrameTime = hasFrameTime_ && showRecordings();
    p.frameTime = frameTime_;
    p.openEnd = OpenEndLocked();
    p.downloading = downloading_;
    p.day = LocalCalendarOf(current_.seconds);
    p.dayStart = LocalDayStart(p.day.year, p.day.month, p.day.day);
    p.nextDayStart = LocalNextDayStart(p.day.year, p.day.month, p.day.day);
    p.sourceName = sourceName_;
    p.channel = sourceChannel_;
    p.events = events_;
    return true;
}

void CTimeNavigator::RulerRecordingClicked(int index) {
    SelectRecording(index);
    // Follows the selection, which stays even if the item cannot be marked viewed. MarkViewed
    // checks the index again, as the list may have changed between the two calls.
    MarkViewed(index);
}

void CTimeNavigator::RulerPointerAt(const Timeval &t) {
    if (views_ != nullptr) views_->ShowDateText(DateText(LocalCalendarOf(t.seconds)));
}

void CTimeNavigator::RulerShowItemText(int recording, int schedule) {
    if (views_ == nullptr) return;
    // With neither item given, the text falls back to the selected ones; a recording goes before a
    // schedule item.
    if (recording < 0 && schedule < 0) {
        recording = selectedRecording();
        schedule = selectedSchedule();
    }
    views_->ShowTypeText(recording >= 0 ? RecordingName(recording) : ScheduleText(schedule));
}

void CTimeNavigator::NotifyTime() {
    if (views_ != nullptr) views_->TimeMoved();
}
void CTimeNavigator::NotifyLists() {
    if (views_ != nullptr) views_->ListsChanged();
}
void CTimeNavigator::NotifySelection() {
    // The getters take the data lock themselves, so this is called once the caller has released
    // it.
    if (views_ != nullptr) views_->SelectionChanged(selectedRecording(), selectedSchedule());
}
void CTimeNavigator::NotifyZoom() {
    if (views_ != nullptr) views_->ZoomChanged();
}

}  // namespace nw
