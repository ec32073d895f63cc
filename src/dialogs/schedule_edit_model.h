// What the record scheduler dialog edits, kept apart from its widgets: the
// schedule tables of a DVR's cameras with the copies that Cancel puts back,
// the entry being edited (the selected line, or the new-entry slot just
// after the camera's last entry), the values its controls show, and which
// cameras were changed. The clock and the local zone are given, so every
// step can be tested without a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "connection/camera_display.h"
#include "connection/record_schedule_entry.h"
#include "dialogs/schedule_texts.h"

namespace nw {

using ScheduleTable = std::vector<RecordScheduleEntry>;

// The frame rates of "LIST_RECORD_FPS", as shown.
extern const char *const kScheduleFpsItems[16];
constexpr int kScheduleFpsItemCount = 16;
// The first item whose rate is at least fps; a rate above the last item
// (or no number) shows the last.
int ScheduleFpsItemFor(float fps);

enum class RecordType { Once = 0, Daily = 1, Weekly = 2 };

// What the entry's controls show.
struct ScheduleControls {
    RecordType type = RecordType::Once;
    int fpsItem = 7;  // "5"
    bool motion = false;
    Timeval start;
    Timeval end;
    std::array<bool, 7> days{};  // Sunday .. Saturday
    bool daysEnabled = false;
    bool datesEnabled = true;
};

// One schedule the OK of the dialog sends: 'C' 26.0, the camera number when
// withNumber, then the entries of camera table's schedule.
struct ScheduleSendStep {
    int camera = 0;
    bool withNumber = false;
    int table = 0;
    friend bool operator==(const ScheduleSendStep &, const ScheduleSendStep &) = default;
};

// Servers and clients above this version take a camera number with a
// schedule and may receive the schedules of several cameras at once.
constexpr uint32_t kScheduleCameraNumberVersion = 4002005;

// Which cameras are sent: the dialog's own camera c (0 for "All", camera
// -1) always; with both versions above 4.2.5 also every camera when "All"
// is chosen (each gets camera 0's table) or each touched camera (its own
// table). The camera count is held to 1..20.
std::vector<ScheduleSendStep> PlanScheduleSend(uint32_t serverVersion, uint32_t clientVersion, int camera,
                                               int cameraCount, const std::array<bool, kMaxCameras> &touched);

class ScheduleEditModel {
public:
    ScheduleEditModel(ScheduleZone zone, std::function<Timeval()> now);

    // Starts an edit: the tables (one per camera, at most 1000 entries
    // each) are copied aside for Cancel; camera -1 is "All"; entry is the
    // line to select (-1 none).
    void Open(const std::vector<ScheduleTable> &tables, int cameraCount, int camera, int entry);

    // The state the widgets show.
    int camera() const { return camera_; }  // -1 "All"
    int tableCamera() const { return camera_ < 0 ? 0 : camera_; }
    int cameraCount() const { return cameraCount_; }
    const std::vector<ScheduleTable> &tables() const { return tables_; }
    const ScheduleTable &table(int camera) const { return tables_[camera]; }
    std::vector<std::string> channelItems() const;  // "All", "1" .. count
    int channelItem() const { return camera_ + 1; }
    std::vector<std::string> scheduleLines() const;
    int selectedLine() const { return selected_; }
    bool addEnabled() const;
    bool deleteEnabled() const { return selected_ >= 0; }
    const ScheduleControls &controls() const { return controls_; }
    std::string dateLabel() const;
    std::string timeLabel() const;
    const ScheduleZone &zone() const { return zone_; }
    // The new-entry slot of the camera being edited.
    const RecordScheduleEntry &newEntrySlot() const { return slots_[tableCamera()]; }

    bool edited() const { return edited_; }
    bool changed() const { return changed_; }
    const std::array<bool, kMaxCameras> &touched() const { return touched_; }
    // Grows whenever a table changes (the playback navigator then reloads).
    int tablesRevision() const { return revision_; }

    // What the user does.
    void SelectLine(int line);
    void SelectChannelItem(int item);
    void SetRecordType(RecordType type);
    void SetFpsItem(int item);
    void SetMotion(bool on);
    // A date or time control changed: the date part of a date control or
    // the time part of a time control takes the value given.
    void SetStartDate(const CalendarTime &date);
    void SetStartTime(const CalendarTime &time);
    void SetEndDate(const CalendarTime &date);
    void SetEndTime(const CalendarTime &time);
    // A day toggle (0 Sunday .. 6 Saturday) now shows checked; returns what
    // the toggle must show afterwards (the last day of a group stays on).
    bool ToggleDay(int day, bool checked);
    void Add();
    void Delete();

    // OK with an edited entry that was never added asks first.
    bool NeedsAddQuestion() const { return edited_ && selected_ < 0; }
    bool HasChanges() const { return edited_ || changed_; }
    // Cancel: every table as it was when the edit began.
    void RestoreCopies();
    void ClearEdited() { edited_ = false; }
    std::vector<ScheduleSendStep> SendPlan(uint32_t serverVersion, uint32_t clientVersion) const;

private:
    ScheduleTable &current() { return tables_[tableCamera()]; }
    const ScheduleTable &current() const { return tables_[tableCamera()]; }
    // The entry being edited: the selected line or the new-entry slot.
    RecordScheduleEntry &editedEntry();
    void PrepareSlots();
    void LoadControls();
    void StoreControls();
    void DateOrTimeChanged();
    uint8_t ControlFlags() const;
    float ControlFps() const;
    bool IsWeekly(int index) const;
    const RecordScheduleEntry &EntryAt(int index) const;  // index count = the slot
    bool SameTimeOfDay(const RecordScheduleEntry &a, const RecordScheduleEntry &b) const;
    void GroupOf(int index, int &first, int &last) const;
    void ClampSelection();
    void TableChanged();

    ScheduleZone zone_;
    std::function<Timeval()> now_;
    std::vector<ScheduleTable> tables_;
    std::vector<ScheduleTable> copies_;
    std::vector<RecordScheduleEntry> slots_;
    std::array<bool, kMaxCameras> touched_{};
    int camera_ = 0;
    int cameraCount_ = 1;
    int selected_ = -1;
    bool edited_ = false;
    bool changed_ = false;
    int revision_ = 0;
    Timeval openedAt_;
    ScheduleControls controls_;
};

}  // namespace nw
