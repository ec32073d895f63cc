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

CameraDisplay *CRecordSchedulerDlg::Display() {
    return displayIndex_ >= 0 ? host_.paneDisplay(displayIndex_) : nullptr;
}

void CRecordSchedulerDlg::ShowSchedule(int pane, int camera, int entry) {
    if (!skinLoaded()) OnInitDialog();
    CameraDisplay *d = pane >= 0 ? host_.paneDisplay(pane) : nullptr;
    if (d == nullptr) return;
    displayIndex_ = pane;
    model_ = std::make_unique<ScheduleEditModel>(ScheduleZone{host_.clientMinutesWest()}, now_);
    model_->Open(ScheduleTablesOf(*d), d->numCams, camera, entry);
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

void CRecordSchedulerDlg::Follow() {
    CameraDisplay *d = Display();
    if (d != nullptr && model_->tablesRevision() != shownRevision_) {
        shownRevision_ = model_->tablesRevision();
        StoreScheduleTables(*d, model_->tables());
        host_.reloadPlaybackSchedule(*d);
    }
    ShowModel();
}

void CRecordSchedulerDlg::ShowModel() {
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
        if (CSkinDialogButton *b = FindButton("BUTTON_DAY" + std::to_string(day + 1))) {
            b->setEnabled(c.daysEnabled);
            b->SetChecked(c.days[day] ? 1 : 0);
        }
    }
    if (CSkinDialogButton *b = FindButton("BUTTON_RECORD_MOTION")) b->SetChecked(c.motion ? 1 : 0);
    const CalendarTime start = m.zone().Local(c.start);
    const CalendarTime end = m.zone().Local(c.end);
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
    if (Display() == nullptr) return;
    ScheduleEditModel &m = *model_;
    if (name == "BUTTON_ADD") {
        m.Add();
    } else if (name == "BUTTON_DELETE") {
        m.Delete();
    } else if (name == "BUTTON_RECORD_MOTION") {
        const CSkinDialogButton *b = FindButton(name);
        m.SetMotion(b != nullptr && b->IsChecked());
    } else if (name.rfind("BUTTON_DAY", 0) == 0 && name.size() == 11 && name[10] >= '1' && name[10] <= '7') {
        CSkinDialogButton *b = FindButton(name);
        const bool shown = m.ToggleDay(name[10] - '1', b != nullptr && b->IsChecked());
        if (b != nullptr) b->SetChecked(shown ? 1 : 0);
    } else if (name == "BUTTON_OK") {
        SaveSchedule(true);
        return;
    } else if (name == "BUTTON_CANCEL") {
        SaveSchedule(false);
        return;
    } else if (name == "BUTTON_CLOSE") {
        if (!m.HasChanges()) {
            SaveSchedule(false);
            return;
        }
        switch (prompts_.AskYesNoCancel(this, kCloseQuestion, kSaveCaption)) {
        case DialogPrompts::Answer::Yes: SaveSchedule(true); return;
        case DialogPrompts::Answer::No: SaveSchedule(false); return;
        case DialogPrompts::Answer::Cancel: break;
        }
    }
    Follow();
}

void CRecordSchedulerDlg::OnListSelChange(const std::string &name) {
    if (showing_ || Display() == nullptr) return;
    CSkinDialogCombo *list = FindList(name);
    if (list == nullptr) return;
    const int item = list->GetCurSel();
    if (name == "LIST_CHAN") {
        model_->SelectChannelItem(item);
    } else if (name == "LIST_RECORD_TYPE") {
        if (item >= 0 && item <= 2) model_->SetRecordType(static_cast<RecordType>(item));
    } else if (name == "LIST_RECORD_FPS") {
        if (item >= 0) model_->SetFpsItem(item);
    } else {
        return;
    }
    Follow();
}

void CRecordSchedulerDlg::OnListBoxSelChange(const std::string &name) {
    if (showing_ || name != "LIST_SCHEDULE" || Display() == nullptr) return;
    if (CSkinDialogListBox *list = FindListBox(name)) model_->SelectLine(list->GetCurSel());
    Follow();
}

void CRecordSchedulerDlg::OnDateTimeChanged(const std::string &name) {
    if (showing_ || Display() == nullptr) return;
    CSkinTimeControl *t = FindTimeControl(name);
    if (t == nullptr) return;
    const CalendarTime value = t->GetTime();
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
    Follow();
}

void CRecordSchedulerDlg::SaveSchedule(bool send) {
    CameraDisplay *d = Display();
    if (d == nullptr) {
        hide();
        return;
    }
    if (!send) {
        model_->RestoreCopies();
        Follow();
        hide();
        return;
    }
    if (model_->NeedsAddQuestion()) {
        const DialogPrompts::Answer answer = prompts_.AskYesNoCancel(this, kAddQuestion, kSaveCaption);
        if (answer == DialogPrompts::Answer::Cancel) return;
        if (answer == DialogPrompts::Answer::Yes) model_->Add();
    }
    model_->ClearEdited();
    Follow();
    const std::vector<ScheduleSendStep> plan = model_->SendPlan(d->serverVersion, host_.clientVersion());
    const int32_t zoneShift = ZoneDifferenceSeconds(host_.clientMinutesWest(), d->serverMinutesWest);
    SendSchedulePlan(*d, plan, model_->tables(), zoneShift);
    hide();
}

}  // namespace nw
