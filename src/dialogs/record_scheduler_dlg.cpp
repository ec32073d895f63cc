/*
 * Connects the skin's controls to an edit model of a DVR's record schedules. Opening builds a
 * fresh model from the pane display's tables; after that a button, list or time control hands its
 * value to the model inside WithShownDisplay, and Follow carries changed tables to the display and
 * the playback navigator and redraws the controls. SaveSchedule ends the edit, either by sending a
 * plan or by restoring the copies. The window keeps the pane number, not a display pointer, and
 * looks the display up again for each step.
 */
#include "dialogs/record_scheduler_dlg.h"

#include "connection/camera_display.h"
#include "dialogs/schedule_send.h"
#include "platform/time_zone.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_list_box.h"
#include "skinning/skin_text.h"
#include "skinning/skin_time.h"

namespace nw {
namespace {

constexpr char kCloseQuestion[] =
    "You have made changes to your record schedule settings.\n\nWould you like to save your changes before "
    "you "
    "exit?";
constexpr char kAddQuestion[] =
    "You have edited a new record entry, but never added it to the record schedule by pressing the 'Add' "
    "button.\n\nWould you like to add the current record entry to your schedule?";
constexpr char kSaveCaption[] = "Save Changes?";
const char *const kRecordTypes[3] = {"Once", "Daily", "Weekly"};

Timeval TimeOfDayNow() {
    Timeval now;
    getTimeOfDay(now);
    return now;
}

}  // namespace

// A model for zone 0 is made at once so that model_ is not null before the first ShowSchedule. It
// is given now_, which works because now_ is declared before model_ and so is initialised first.
CRecordSchedulerDlg::CRecordSchedulerDlg(RecordSchedulerHost &host, std::string startFolder, QWidget *parent,
                                         DialogPrompts *prompts, std::function<Timeval()> now)
    : CSkinDialog(parent),
      host_(host),
      startFolder_(std::move(startFolder)),
      prompts_(PromptsOr(prompts)),
      now_(now ? std::move(now) : std::function<Timeval()>(TimeOfDayNow)),
      model_(std::make_unique<ScheduleEditModel>(ScheduleZone{0}, now_)) {
    setWindowFlag(Qt::Window);
    setWindowTitle(kRecordSchedulerTitle);
}

bool CRecordSchedulerDlg::OnInitDialog() {
    setWindowTitle(kRecordSchedulerTitle);
    SetSkinFile((startFolder_.empty() ? std::string() : startFolder_ + "/") + kRecordSkinFile);
    CSkinDialog::OnInitDialog();
    // While showing_ is set, the list, list box and time handlers return at once, so a change
    // reported during filling is not taken for the user's edit.
    showing_ = true;
    if (CSkinDialogCombo *type = FindList("LIST_RECORD_TYPE")) {
        type->ResetContent();
        for (const char *t : kRecordTypes) type->AddString(t);
    }
    if (CSkinDialogCombo *fps = FindList("LIST_RECORD_FPS")) {
        fps->ResetContent();
        for (const char *f : kScheduleFpsItems) fps->AddString(f);
    }
    showing_ = false;
    return true;
}

bool CRecordSchedulerDlg::WithShownDisplay(const std::function<void(CameraDisplay &)> &use) {
    if (displayIndex_ < 0) return false;
    bool found = false;
    // The host's callback may run with null or not run at all. Setting found only next to a real
    // display covers both, so the host's own result is not needed.
    host_.WithPaneDisplay(displayIndex_, [&](CameraDisplay *d) {
        if (d == nullptr) return;
        found = true;
        use(*d);
    });
    return found;
}

void CRecordSchedulerDlg::ShowSchedule(int pane, int camera, int entry) {
    if (!skinLoaded()) OnInitDialog();
    if (pane < 0) return;
    bool found = false;
    host_.WithPaneDisplay(pane, [&](CameraDisplay *d) {
        if (d == nullptr) return;
        found = true;
        // Each opening starts a new model in the client's current zone. When the pane has no
        // display this is not reached, and the earlier model, pane and controls stay as they were.
        model_ = std::make_unique<ScheduleEditModel>(ScheduleZone{host_.clientMinutesWest()}, now_);
        model_->Open(ScheduleTablesOf(*d), d->numCams, camera, entry);
    });
    if (!found) return;
    displayIndex_ = pane;
    // Taking the revision now marks these tables as already known to the display, so the first
    // Follow stores them only if a step has changed them.
    shownRevision_ = model_->tablesRevision();
    showing_ = true;
    if (CSkinDialogCombo *chan = FindList("LIST_CHAN")) {
        chan->ResetContent();
        for (const std::string &item : model_->channelItems()) chan->AddString(item);
    }
    showing_ = false;
    ShowModel();
    show();
    raise();
}

void CRecordSchedulerDlg::Follow(CameraDisplay &d) {
    // Steps that leave the revision alone, such as one that only moves a control, skip the store
    // and the reload. When it has moved, the tables are stored first because the navigator is
    // handed the display and should find the new ones there.
    if (model_->tablesRevision() != shownRevision_) {
        shownRevision_ = model_->tablesRevision();
        StoreScheduleTables(d, model_->tables());
        host_.reloadPlaybackSchedule(d);
    }
    ShowModel();
}

void CRecordSchedulerDlg::ShowModel() {
    // The whole window is redrawn from the model, since one edit can alter other controls, such as
    // the enabled days and dates.
    showing_ = true;
    const ScheduleEditModel &m = *model_;
    const ScheduleControls &c = m.controls();
    if (CSkinDialogListBox *list = FindListBox("LIST_SCHEDULE")) {
        list->ResetContent();
        for (const std::string &line : m.scheduleLines()) list->AddString(line);
        list->SetCurSel(m.selectedLine());
    }
    if (CSkinDialogButton *b = FindButton("BUTTON_DELETE")) b->setEnabled(m.deleteEnabled());
    if (CSkinDialogButton *b = FindButton("BUTTON_ADD")) b->setEnabled(m.addEnabled());
    if (CSkinDialogText *t = FindText("LABEL_DATE")) t->SetText(m.dateLabel());
    if (CSkinDialogText *t = FindText("LABEL_TIME")) t->SetText(m.timeLabel());
    if (CSkinDialogCombo *l = FindList("LIST_RECORD_FPS")) l->SetCurSel(c.fpsItem);
    if (CSkinDialogCombo *l = FindList("LIST_RECORD_TYPE")) l->SetCurSel(static_cast<int>(c.type));
    if (CSkinDialogCombo *l = FindList("LIST_CHAN")) l->SetCurSel(m.channelItem());
    for (int day = 0; day < 7; ++day) {
        // Days count from 0 in the model and from 1 in the skin: days[2] is shown by BUTTON_DAY3.
        if (CSkinDialogButton *b = FindButton("BUTTON_DAY" + std::to_string(day + 1))) {
            b->setEnabled(c.daysEnabled);
            b->SetChecked(c.days[day] ? 1 : 0);
        }
    }
    if (CSkinDialogButton *b = FindButton("BUTTON_RECORD_MOTION")) b->SetChecked(c.motion ? 1 : 0);
    const CalendarTime start = m.zone().Local(c.start);
    const CalendarTime end = m.zone().Local(c.end);
    // Start and end are single moments, each shown by a date control and a time control. Only the
    // date controls follow datesEnabled; the time controls keep their state.
    for (const auto &[name, value, date] :
         {std::tuple{"TIME_START_DATE", start, true}, std::tuple{"TIME_START_TIME", start, false},
          std::tuple{"TIME_END_DATE", end, true}, std::tuple{"TIME_END_TIME", end, false}}) {
        if (CSkinTimeControl *t = FindTimeControl(name)) {
            t->SetTime(value);
            if (date) t->setEnabled(c.datesEnabled);
        }
    }
    showing_ = false;
}

void CRecordSchedulerDlg::OnButtonClicked(const std::string &name) {
    // OK, Cancel and the close question take the display themselves.
    if (name == "BUTTON_OK" || name == "BUTTON_CANCEL" || name == "BUTTON_CLOSE") {
        if (name == "BUTTON_OK") {
            SaveSchedule(true);
        } else if (name == "BUTTON_CANCEL" || !model_->HasChanges()) {
            SaveSchedule(false);
        } else {
            // Reached only from BUTTON_CLOSE with changes pending. Yes and No act like OK and
            // Cancel, so Yes can still lead to the question about an entry that was not added;
            // Cancel leaves the window open.
            switch (prompts_.AskYesNoCancel(this, kCloseQuestion, kSaveCaption)) {
            case DialogPrompts::Answer::Yes: SaveSchedule(true); break;
            case DialogPrompts::Answer::No: SaveSchedule(false); break;
            case DialogPrompts::Answer::Cancel: break;
            }
        }
        return;
    }
    WithShownDisplay([&](CameraDisplay &d) { Press(name, d); });
}

void CRecordSchedulerDlg::Press(const std::string &name, CameraDisplay &d) {
    ScheduleEditModel &m = *model_;
    if (name == "BUTTON_ADD") {
        m.Add();
    } else if (name == "BUTTON_DELETE") {
        m.Delete();
    } else if (name == "BUTTON_RECORD_MOTION") {
        const CSkinDialogButton *b = FindButton(name);
        // The model takes the state the button shows now; a button absent from the skin counts as
        // off.
        m.SetMotion(b != nullptr && b->IsChecked());
    } else if (name.rfind("BUTTON_DAY", 0) == 0 && name.size() == 11 && name[10] >= '1' && name[10] <= '7') {
        // For "BUTTON_DAY3" the name has 11 characters and name[10] is '3', so day 2 is toggled.
        // The model's answer, not the click, decides what the button shows.
        CSkinDialogButton *b = FindButton(name);
        const bool shown = m.ToggleDay(name[10] - '1', b != nullptr && b->IsChecked());
        if (b != nullptr) b->SetChecked(shown ? 1 : 0);
    }
    Follow(d);
}

void CRecordSchedulerDlg::OnListSelChange(const std::string &name) {
    CSkinDialogCombo *list = FindList(name);
    if (showing_ || list == nullptr) return;
    const int item = list->GetCurSel();
    WithShownDisplay([&](CameraDisplay &d) {
        if (name == "LIST_CHAN") {
            model_->SelectChannelItem(item);
        } else if (name == "LIST_RECORD_TYPE") {
            // The list was filled in the order Once, Daily, Weekly, and its index is cast straight
            // to RecordType, as ShowModel casts it back. The range test keeps other values out of
            // the enum.
            if (item >= 0 && item <= 2) model_->SetRecordType(static_cast<RecordType>(item));
        } else if (name == "LIST_RECORD_FPS") {
            if (item >= 0) model_->SetFpsItem(item);
        } else {
            // Another list leaves before Follow, so nothing is stored or redrawn.
            return;
        }
        Follow(d);
    });
}

void CRecordSchedulerDlg::OnListBoxSelChange(const std::string &name) {
    CSkinDialogListBox *list = FindListBox(name);
    if (showing_ || name != "LIST_SCHEDULE" || list == nullptr) return;
    WithShownDisplay([&](CameraDisplay &d) {
        model_->SelectLine(list->GetCurSel());
        Follow(d);
    });
}

void CRecordSchedulerDlg::OnDateTimeChanged(const std::string &name) {
    CSkinTimeControl *t = FindTimeControl(name);
    if (showing_ || t == nullptr) return;
    // The value is read before the display is taken, so the lock is held only for the model's step
    // and Follow.
    const CalendarTime value = t->GetTime();
    WithShownDisplay([&](CameraDisplay &d) {
        if (name == "TIME_START_DATE")
            model_->SetStartDate(value);
        else if (name == "TIME_START_TIME")
            model_->SetStartTime(value);
        else if (name == "TIME_END_DATE")
            model_->SetEndDate(value);
        else if (name == "TIME_END_TIME")
            model_->SetEndTime(value);
        else
            return;
        Follow(d);
    });
}

void CRecordSchedulerDlg::SaveSchedule(bool send) {
    if (send && model_->NeedsAddQuestion()) {
        // Asked before the display is taken: the question waits for the user.
        const DialogPrompts::Answer answer = prompts_.AskYesNoCancel(this, kAddQuestion, kSaveCaption);
        // Returning before hide keeps the window open with the edits intact. On No the sending
        // goes on without the unadded entry.
        if (answer == DialogPrompts::Answer::Cancel) return;
        if (answer == DialogPrompts::Answer::Yes) model_->Add();
    }
    WithShownDisplay([&](CameraDisplay &d) {
        if (!send) {
            // Edits have been written to the display as they were made, so Cancel has to undo them
            // there too: the model takes back its copies and Follow passes them on.
            model_->RestoreCopies();
            Follow(d);
            return;
        }
        model_->ClearEdited();
        Follow(d);
        // The plan depends on both the DVR's and the client's version, and the time shift on both
        // zones. They are read here, while the display is held, and the plan is sent in the same
        // callback.
        const std::vector<ScheduleSendStep> plan = model_->SendPlan(d.serverVersion, host_.clientVersion());
        const int32_t zoneShift = ZoneDifferenceSeconds(host_.clientMinutesWest(), d.serverMinutesWest);
        SendSchedulePlan(d, plan, model_->tables(), zoneShift);
    });
    hide();
}

}  // namespace nw
