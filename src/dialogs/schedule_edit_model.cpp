/*
 * Keeps the record schedules of up to kMaxCameras cameras in memory while they are edited and
 * works out which ones go to the server. A changed control is written to controls_, and
 * StoreControls carries it into the edited entry, which is a line of the current table or, with
 * selected_ at -1, the camera's slot. LoadControls goes the other way and derives the controls
 * from that entry. Open has to run before an edit, since it fills the tables, the copies for
 * RestoreCopies and the slots. Table changes are gathered in touched_, which SendPlan reads.
 */
#include "dialogs/schedule_edit_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nw {
namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kDayMicros = 86400 * kMicrosPerSecond;

// Counts in microseconds, so the fraction of a second in t survives the shift.
Timeval Shifted(const Timeval &t, int64_t seconds) {
    return FromMicroseconds(ToMicroseconds(t) + seconds * kMicrosPerSecond);
}

}  // namespace

const char *const kScheduleFpsItems[16] = {".1", ".2", ".5", "1", "2",  "3",  "4",  "5",
                                           "6",  "7",  "8",  "9", "10", "15", "20", "30"};

// The items rise, so the first hit is the nearest rate upward: 12 gives item 13, "15".
int ScheduleFpsItemFor(float fps) {
    for (int i = 0; i < kScheduleFpsItemCount; ++i)
        if (std::strtod(kScheduleFpsItems[i], nullptr) >= fps) return i;
    return kScheduleFpsItemCount - 1;
}

std::vector<ScheduleSendStep> PlanScheduleSend(uint32_t serverVersion, uint32_t clientVersion, int camera,
                                               int cameraCount,
                                               const std::array<bool, kMaxCameras> &touched) {
    // Camera -1 becomes c = 0 here, while the loop still tests the unclamped camera to recognise
    // "All".
    const int count = std::clamp(cameraCount, 1, kMaxCameras);
    const int c = std::clamp(camera, 0, count - 1);
    // Both versions must be strictly above the limit; at 4002005 itself the plan shrinks to the
    // one step for c, without a number.
    const bool both =
        serverVersion > kScheduleCameraNumberVersion && clientVersion > kScheduleCameraNumberVersion;
    std::vector<ScheduleSendStep> plan;
    // Steps come out in camera order and c is sent even if untouched. With 4 cameras, camera 2
    // chosen and camera 0 touched, new versions get {0, true, 0} and {2, true, 2}; with "All" they
    // get cameras 0 to 3, each with table 0.
    for (int j = 0; j < count; ++j) {
        if (j == c)
            plan.push_back({j, both, c});
        else if (both && camera < 0)
            plan.push_back({j, true, 0});
        else if (both && touched[j])
            plan.push_back({j, true, j});
    }
    return plan;
}

// The vectors get their full size once and keep it, so tableCamera() is a valid index whatever
// camera count Open is given.
ScheduleEditModel::ScheduleEditModel(ScheduleZone zone, std::function<Timeval()> now)
    : zone_(zone), now_(std::move(now)) {
    tables_.resize(kMaxCameras);
    copies_.resize(kMaxCameras);
    slots_.resize(kMaxCameras);
}

void ScheduleEditModel::Open(const std::vector<ScheduleTable> &tables, int cameraCount, int camera,
                             int entry) {
    edited_ = changed_ = false;
    touched_.fill(false);
    cameraCount_ = std::clamp(cameraCount, 1, kMaxCameras);
    camera_ = std::clamp(camera, -1, cameraCount_ - 1);
    // Cameras without a table in the input get an empty one, so nothing of an earlier edit stays
    // behind.
    for (int j = 0; j < kMaxCameras; ++j) {
        tables_[j].clear();
        if (j < static_cast<int>(tables.size())) {
            const size_t n = std::min<size_t>(tables[j].size(), kMaxScheduleEntries);
            tables_[j].assign(tables[j].begin(), tables[j].begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    // The copies are taken after the trimming, so RestoreCopies also gives back tables within the
    // entry limit.
    copies_ = tables_;
    // The clock is read before PrepareSlots, which bases each slot on openedAt_.
    openedAt_ = now_();
    PrepareSlots();
    // current() depends on camera_, so the line can only be checked once camera_ and the tables
    // are set.
    const int count = static_cast<int>(current().size());
    selected_ = entry >= 0 && entry < count ? entry : -1;
    ++revision_;
    LoadControls();
}

// Every camera has its own slot, so a half-entered new entry is not carried over to another
// camera. It begins as one hour from the opening time at 5 fps, without repetition.
void ScheduleEditModel::PrepareSlots() {
    for (RecordScheduleEntry &slot : slots_) {
        slot.start = openedAt_;
        slot.end = Shifted(openedAt_, 3600);
        slot.fps = 5.0f;
        slot.flags = kScheduleRecord;
    }
}

// "All" takes place 0, which makes an item's place the camera index plus one.
std::vector<std::string> ScheduleEditModel::channelItems() const {
    std::vector<std::string> items{"All"};
    for (int i = 1; i <= cameraCount_; ++i) items.push_back(std::to_string(i));
    return items;
}

std::vector<std::string> ScheduleEditModel::scheduleLines() const {
    std::vector<std::string> lines;
    for (const RecordScheduleEntry &e : current()) lines.push_back(FormatScheduleEntry(e, zone_));
    return lines;
}

bool ScheduleEditModel::addEnabled() const {
    return static_cast<int>(current().size()) < kMaxScheduleEntries;
}

std::string ScheduleEditModel::dateLabel() const { return FormatShortDate(zone_.Local(openedAt_)); }
std::string ScheduleEditModel::timeLabel() const { return FormatTimeOfDay(zone_.Local(openedAt_)); }

// The reference may point into the table, so it must not be held across an insert or erase.
RecordScheduleEntry &ScheduleEditModel::editedEntry() {
    if (selected_ >= 0 && selected_ < static_cast<int>(current().size())) return current()[selected_];
    return slots_[tableCamera()];
}

// An index outside the lines gives the slot. GroupOf and ToggleDay rely on this when they step to
// index count.
const RecordScheduleEntry &ScheduleEditModel::EntryAt(int index) const {
    if (index >= 0 && index < static_cast<int>(current().size())) return current()[index];
    return slots_[tableCamera()];
}

bool ScheduleEditModel::IsWeekly(int index) const { return (EntryAt(index).flags & kScheduleWeekly) != 0; }

// Only the start is compared, in local time. Lines with another end, rate or motion flag still
// fall into the same weekly group.
bool ScheduleEditModel::SameTimeOfDay(const RecordScheduleEntry &a, const RecordScheduleEntry &b) const {
    const CalendarTime x = zone_.Local(a.start);
    const CalendarTime y = zone_.Local(b.start);
    return x.hour == y.hour && x.minute == y.minute && x.second == y.second &&
           x.milliseconds == y.milliseconds;
}

// The weekly group around index: neighbours in the list (the slot counts as
// the place after the last line) that are weekly and start at the same
// local time of day.
void ScheduleEditModel::GroupOf(int index, int &first, int &last) const {
    const int count = static_cast<int>(current().size());
    first = last = index;
    // The entry at index is not itself tested for the weekly flag; LoadControls and ToggleDay call
    // this only for a weekly one. For weekly lines at 8:00, 8:00 and 9:00, index 0 gives first 0
    // and last 1.
    const RecordScheduleEntry &e = EntryAt(index);
    const int end = index < count ? count - 1 : count;  // a line's group stays among the lines
    while (first > 0 && IsWeekly(first - 1) && SameTimeOfDay(EntryAt(first - 1), e)) --first;
    while (last < end && IsWeekly(last + 1) && SameTimeOfDay(EntryAt(last + 1), e)) ++last;
}

// A selection past the end moves to the last line; in an empty table count - 1 is -1, which is the
// slot.
void ScheduleEditModel::ClampSelection() {
    const int count = static_cast<int>(current().size());
    if (selected_ >= count) selected_ = count - 1;
    if (selected_ < -1) selected_ = -1;
}

// With "All" chosen the mark goes to camera 0, whose table is the one being edited.
void ScheduleEditModel::TableChanged() {
    touched_[tableCamera()] = true;
    ++revision_;
}

void ScheduleEditModel::LoadControls() {
    // The selection is clamped first, because after a deletion it may point past the last line.
    ClampSelection();
    const RecordScheduleEntry &e = editedEntry();
    ScheduleControls &c = controls_;
    c.fpsItem = ScheduleFpsItemFor(e.fps);
    const bool weekly = (e.flags & kScheduleWeekly) != 0;
    c.type = weekly ? RecordType::Weekly : (e.flags & kScheduleDaily) ? RecordType::Daily : RecordType::Once;
    c.daysEnabled = weekly;
    c.datesEnabled = c.type == RecordType::Once;
    // The toggles show the whole weekly group, not just the edited entry: lines for Monday and
    // Wednesday at the same time light both days whichever is selected.
    c.days.fill(false);
    if (weekly) {
        int first, last;
        GroupOf(selected_ >= 0 ? selected_ : static_cast<int>(current().size()), first, last);
        for (int i = first; i <= last; ++i) c.days[zone_.Local(EntryAt(i).start).dayOfWeek % 7] = true;
    }
    c.motion = (e.flags & kScheduleMotionOnly) != 0;
    c.start = e.start;
    c.end = e.end;
}

// Exactly one of the motion and record flags is the base, and at most one repeat flag is added to
// it.
uint8_t ScheduleEditModel::ControlFlags() const {
    uint8_t flags = controls_.motion ? kScheduleMotionOnly : kScheduleRecord;
    if (controls_.type == RecordType::Daily) flags |= kScheduleDaily;
    if (controls_.type == RecordType::Weekly) flags |= kScheduleWeekly;
    return flags;
}

// An item outside the list falls back to 5 fps, the rate a fresh slot starts with.
float ScheduleEditModel::ControlFps() const {
    const int item = controls_.fpsItem;
    if (item < 0 || item >= kScheduleFpsItemCount) return 5.0f;
    return static_cast<float>(std::strtod(kScheduleFpsItems[item], nullptr));
}

void ScheduleEditModel::StoreControls() {
    RecordScheduleEntry &e = editedEntry();
    e.fps = ControlFps();
    e.start = controls_.start;
    e.end = controls_.end;
    e.flags = ControlFlags();
    // A change to the slot leaves the table as it was, so it neither marks the camera nor raises
    // the revision.
    if (selected_ >= 0) TableChanged();
}

void ScheduleEditModel::SelectLine(int line) {
    const int count = static_cast<int>(current().size());
    selected_ = line >= 0 && line < count ? line : -1;
    edited_ = false;
    LoadControls();
}

void ScheduleEditModel::SelectChannelItem(int item) {
    // This marks the camera being left even when the edit went only into its slot, a case
    // StoreControls does not mark.
    if (edited_ && camera_ >= 0) touched_[camera_] = true;
    // Item 0 gives -1 for "All" and item 3 gives camera 2; too large an item is held at the last
    // camera.
    camera_ = std::clamp(item - 1, -1, cameraCount_ - 1);
    selected_ = current().empty() ? -1 : 0;
    edited_ = false;
    LoadControls();
}

// Storing has to come before loading, since LoadControls overwrites controls_ from the entry and
// would drop the new type. The reload also sets which of the days and dates are enabled.
void ScheduleEditModel::SetRecordType(RecordType type) {
    controls_.type = type;
    StoreControls();
    LoadControls();
    edited_ = true;
}

void ScheduleEditModel::SetFpsItem(int item) {
    controls_.fpsItem = std::clamp(item, 0, kScheduleFpsItemCount - 1);
    StoreControls();
    LoadControls();
    edited_ = true;
}

void ScheduleEditModel::SetMotion(bool on) {
    controls_.motion = on;
    StoreControls();
    LoadControls();
    edited_ = true;
}

namespace {

// A local time with the date or the time of day replaced; false when the
// result is no calendar time.
bool Replace(const ScheduleZone &zone, Timeval &t, const CalendarTime &with, bool date) {
    CalendarTime ct = zone.Local(t);
    if (date) {
        ct.year = with.year, ct.month = with.month, ct.day = with.day;
    } else {
        ct.hour = with.hour, ct.minute = with.minute, ct.second = with.second,
        ct.milliseconds = with.milliseconds;
    }
    const Timeval back = zone.FromLocal(ct);
    // FromLocal reports failure as a zero time; t then keeps its old value and the caller skips
    // DateOrTimeChanged.
    if (back == Timeval{}) return false;
    t = back;
    return true;
}

}  // namespace

void ScheduleEditModel::SetStartDate(const CalendarTime &date) {
    if (Replace(zone_, controls_.start, date, true)) DateOrTimeChanged();
}
void ScheduleEditModel::SetStartTime(const CalendarTime &time) {
    if (Replace(zone_, controls_.start, time, false)) DateOrTimeChanged();
}
void ScheduleEditModel::SetEndDate(const CalendarTime &date) {
    if (Replace(zone_, controls_.end, date, true)) DateOrTimeChanged();
}
void ScheduleEditModel::SetEndTime(const CalendarTime &time) {
    if (!Replace(zone_, controls_.end, time, false)) return;
    // A repeating entry shows no dates: an end time before the start time
    // runs through midnight into the next day.
    const int64_t span = ToMicroseconds(controls_.end) - ToMicroseconds(controls_.start);
    // With start 22:00 and end set to 6:00 on the same date, the span is -16 hours; adding 24
    // gives 8, so the end moves to the next day. If one day is not enough to pass the start,
    // DateOrTimeChanged sets the end instead.
    if (controls_.type != RecordType::Once && span <= 0 && span + kDayMicros > 0)
        controls_.end = Shifted(controls_.end, 86400);
    DateOrTimeChanged();
}

void ScheduleEditModel::DateOrTimeChanged() {
    edited_ = true;
    // The end follows the start: a span of zero or less becomes one second, and one of 86401
    // seconds or more becomes exactly a day. A single entry from 10:00 to 9:00 on one date thus
    // ends at 10:00:01.
    const int64_t span = ToMicroseconds(controls_.end) - ToMicroseconds(controls_.start);
    if (span <= 0)
        controls_.end = Shifted(controls_.start, 1);
    else if (span >= kDayMicros + kMicrosPerSecond)
        controls_.end = Shifted(controls_.start, 86400);
    StoreControls();
}

bool ScheduleEditModel::ToggleDay(int day, bool checked) {
    if (day < 0 || day > 6) return false;
    // Without a weekly entry the toggle has no effect and goes back to what it showed.
    if (!controls_.daysEnabled) return controls_.days[day];
    ScheduleTable &table = current();
    const int count = static_cast<int>(table.size());
    // With no line selected, index count stands for the slot, which can form a group with the last
    // lines.
    const int index = selected_ >= 0 ? selected_ : count;
    int first, last;
    GroupOf(index, first, last);
    auto weekday = [&](int i) { return zone_.Local(EntryAt(i).start).dayOfWeek % 7; };
    // member is the first entry of the group on this day. days counts different weekdays, so two
    // lines on the same day count once.
    int member = -1;
    int days = 0;
    std::array<bool, 7> seen{};
    for (int i = first; i <= last; ++i) {
        if (weekday(i) == day && member < 0) member = i;
        if (!seen[weekday(i)]) seen[weekday(i)] = true, ++days;
    }
    if (checked) {
        if (member >= 0) return true;
        // A full table takes no further day.
        if (count >= kMaxScheduleEntries) return false;
        const int from = zone_.Local(controls_.start).dayOfWeek % 7;
        // The new day lies 0 to 6 days after the start, never before it: from Wednesday (3) to
        // Monday (1) the shift is (1 - 3 + 7) % 7 = 5 days.
        const int64_t shift = int64_t{(day - from + 7) % 7} * 86400;
        RecordScheduleEntry e;
        e.start = Shifted(controls_.start, shift);
        e.end = Shifted(controls_.end, shift);
        e.fps = ControlFps();
        e.flags = ControlFlags();
        // The line goes before the first member with a later weekday, so Wednesday lands between
        // Monday and Friday.
        int at = last + 1;
        for (int i = first; i <= last; ++i) {
            if (weekday(i) > day) {
                at = i;
                break;
            }
        }
        // When the slot belongs to the group, last is count and last + 1 would lie beyond the
        // table's end.
        at = std::min(at, count);
        table.insert(table.begin() + at, e);
        // The selected line moves down when the new one goes in at or above it, so the same entry
        // stays selected.
        if (selected_ >= at) ++selected_;
    } else {
        if (member < 0) return false;
        if (days <= 1) return true;  // the last day of a group stays on
        // Two days or more are left in the group here, so a slot as member has at least one line
        // of the group before it and member - 1 is valid.
        if (member == count) {
            // The slot's own day goes: the slot takes over a neighbour's day.
            slots_[tableCamera()] = table[member - 1];
            table.erase(table.begin() + (member - 1));
        } else {
            table.erase(table.begin() + member);
            if (selected_ == member) {
                // After the erase the next member of the group has moved into this place and is
                // selected; if the erased one was the last, the one before it is.
                const int newCount = count - 1;
                if (member <= last - 1 && member < newCount)
                    selected_ = member;
                else if (member - 1 >= first)
                    selected_ = member - 1;
                else
                    selected_ = -1;
            } else if (selected_ > member) {
                --selected_;
            }
        }
    }
    // The table is marked before LoadControls, and the returned state is read after it, so the
    // toggle shows the group as it now stands.
    TableChanged();
    edited_ = true;
    LoadControls();
    return controls_.days[day];
}

// The controls are written to the slot, a copy of the slot is appended, and the slot then starts
// over from the current time. The slot reference stays valid because only the table grows.
void ScheduleEditModel::Add() {
    ScheduleTable &table = current();
    if (static_cast<int>(table.size()) >= kMaxScheduleEntries) return;
    RecordScheduleEntry &slot = slots_[tableCamera()];
    slot.fps = ControlFps();
    slot.start = controls_.start;
    slot.end = controls_.end;
    slot.flags = ControlFlags();
    table.push_back(slot);
    // A fresh slot for the next new entry.
    const Timeval now = now_();
    slot.start = now;
    slot.end = Shifted(now, 3600);
    slot.fps = 5.0f;
    slot.flags = kScheduleRecord;
    // Selecting the new line and clearing edited_ makes NeedsAddQuestion false, while changed_
    // keeps HasChanges true.
    selected_ = static_cast<int>(table.size()) - 1;
    TableChanged();
    edited_ = false;
    changed_ = true;
    LoadControls();
}

void ScheduleEditModel::Delete() {
    ScheduleTable &table = current();
    if (selected_ < 0 || selected_ >= static_cast<int>(table.size())) return;
    table.erase(table.begin() + selected_);
    TableChanged();
    edited_ = false;
    changed_ = true;
    LoadControls();
}

// Only the tables go back; controls_, the slots and touched_ keep their values until Open sets
// them again. A restored table may be shorter, hence the clamp.
void ScheduleEditModel::RestoreCopies() {
    tables_ = copies_;
    ++revision_;
    ClampSelection();
}

std::vector<ScheduleSendStep> ScheduleEditModel::SendPlan(uint32_t serverVersion,
                                                          uint32_t clientVersion) const {
    return PlanScheduleSend(serverVersion, clientVersion, camera_, cameraCount_, touched_);
}

}  // namespace nw
