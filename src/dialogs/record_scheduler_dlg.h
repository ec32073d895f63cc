// The "Record Scheduler" window: the record schedules of a connected DVR's
// cameras, edited in the display's tables (the playback navigator shows the
// edits at once), put back on Cancel and sent to the DVR on OK. What it
// does lives in ScheduleEditModel; the window shows the model and passes on
// what the user does.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dialogs/dialog_prompts.h"
#include "dialogs/schedule_edit_model.h"
#include "skinning/skin_dialog.h"

namespace nw {

struct CameraDisplay;

// What the scheduler needs of the main window (GUI thread).
class RecordSchedulerHost {
public:
    virtual ~RecordSchedulerHost() = default;
    // Runs use with the pane's display (null when it has none), holding the
    // lock under which a display is not released; false when that lock
    // could not be had (use not run).
    virtual bool WithPaneDisplay(int pane, const std::function<void(CameraDisplay *)> &use) = 0;
    // The playback navigator reloads the schedule of the display.
    virtual void reloadPlaybackSchedule(CameraDisplay &display) = 0;
    virtual uint32_t clientVersion() = 0;
    // The client's zone, minutes west of UTC.
    virtual int clientMinutesWest() = 0;
};

constexpr char kRecordSchedulerTitle[] = "Record Scheduler";
constexpr char kRecordSkinFile[] = "skin/record/skin.ini";

class CRecordSchedulerDlg : public CSkinDialog {
    Q_OBJECT
public:
    // now: the clock (the time of day by default).
    CRecordSchedulerDlg(RecordSchedulerHost &host, std::string startFolder, QWidget *parent = nullptr,
                        DialogPrompts *prompts = nullptr, std::function<Timeval()> now = {});

    bool OnInitDialog() override;
    void OnButtonClicked(const std::string &name) override;
    void OnListSelChange(const std::string &name) override;
    void OnListBoxSelChange(const std::string &name) override;
    void OnDateTimeChanged(const std::string &name) override;

    // Opens the window for a pane's display, a camera (-1 "All") and the
    // line to select (-1 none).
    void ShowSchedule(int pane, int camera, int entry);
    // OK (send), Cancel and the close question.
    void SaveSchedule(bool send);

    const ScheduleEditModel &model() const { return *model_; }
    int displayIndex() const { return displayIndex_; }

private:
    // Follows a step of the model: the display's tables, the navigator, the controls.
    void Follow(CameraDisplay &display);
    void ShowModel();
    void Press(const std::string &name, CameraDisplay &display);
    // Runs use with the shown pane's display under the host's lock; false without one.
    bool WithShownDisplay(const std::function<void(CameraDisplay &)> &use);

    RecordSchedulerHost &host_;
    std::string startFolder_;
    DialogPrompts &prompts_;
    std::function<Timeval()> now_;
    std::unique_ptr<ScheduleEditModel> model_;
    int displayIndex_ = -1;
    int shownRevision_ = -1;
    bool showing_ = false;  // the window is filling its controls
};

}  // namespace nw
