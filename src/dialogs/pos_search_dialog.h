// The "Pos Manager" window: searches a DVR's POS transactions of a day and
// fetches its daily exception report over the window's own POS connection,
// lists the results by day and device, and jumps the current pane to a
// result's video. The connection's worker hands every batch over as a copy;
// the window takes them on the GUI thread, and only those of its latest
// request.
#pragma once

#include <memory>
#include <string>

#include "dialogs/pos_exception_dialog.h"
#include "dialogs/pos_search_host.h"
#include "pos/pos_connection.h"
#include "pos/pos_result_lists.h"
#include "pos/pos_search_state.h"
#include "skinning/skin_calendar.h"
#include "skinning/skin_dialog.h"

namespace nw {

class CAnimatedPicture;
class CSkinDialogButton;
class CSkinDialogCombo;
class CSkinDialogListBox;
class CSkinEdit;

class CPosSearchDlg : public CSkinDialog, private PosConnectionObserver, private CalendarDayListener {
    Q_OBJECT
public:
    CPosSearchDlg(QWidget *parent, PosSearchHost &host, PosConnectionTimings timings = {});
    ~CPosSearchDlg() override;

    bool OnInitDialog() override;
    void OnSkinLoaded() override;

    // Shows the window for a display: connects when not connected (or when
    // the display is another DVR's), then shows it with today's date.
    void ShowPosSearch(const PosConnectParams &display, bool show);

    void OnButtonClicked(const std::string &name) override;
    void OnListBoxSelChange(const std::string &name) override;
    void OnListBoxDoubleClicked(const std::string &name) override;
    void OnCalendarDaySelected(CSkinCalendarControl &calendar) override;

    const PosResultLists &lists() const { return lists_; }
    const PosSearchState &searchState() const { return state_; }
    bool connected() const { return connection_.IsOpen(); }
    // A request runs: the job buttons are disabled and the animation plays.
    bool requestRunning() const { return running_; }
    CPosExceptionDlg &exceptionDialog() { return *exceptions_; }
    CSkinCalendarControl *calendar() const { return calendar_; }

private:
    // PosConnectionObserver, on the worker's thread: each call is posted.
    void SetMonthMarks(int request, uint32_t word) override;
    void ShowSearchResults(int request, std::vector<PosResult> batch) override;
    void ShowReportResults(int request, std::vector<PosResult> batch) override;
    void RulesLoaded(int request, PosRulesAnswer answer, PosExceptionSpec spec) override;
    void RequestEnded(int request, PosRequestKind kind, PosRequestEnd end) override;

    void SendSearch();
    void SendReport();
    void LoadExceptions();
    void ClosePosConnection();
    void BeginRequest(int request, bool animate);
    void SetJobButtonsEnabled(bool on);
    void ShowAnimation(bool on);
    void ApplyMonthMarks();
    void RefreshDay();
    // Brings the list boxes in line with the lists, appending what is new
    // (or refilling a box that is reset).
    void SyncLists(bool resetBrief = false, bool resetDetails = false);
    void Jump(const PosNode &node);

    PosSearchHost &host_;
    PosConnection connection_;
    CPosExceptionDlg *exceptions_ = nullptr;
    PosConnectParams display_;
    PosResultLists lists_;
    PosSearchState state_;
    int request_ = 0;  // the latest request; batches of others are dropped
    int mode_ = 0;     // 1 search, 0 report
    bool reportDisplay_ = false;
    bool running_ = false;
    int briefShown_ = 0, detailsShown_ = 0;

    CSkinDialogButton *search_ = nullptr, *previous_ = nullptr, *next_ = nullptr, *exception_ = nullptr,
                      *report_ = nullptr;
    CSkinDialogListBox *brief_ = nullptr, *details_ = nullptr;
    CSkinDialogCombo *kinds_ = nullptr, *devices_ = nullptr, *prices_ = nullptr;
    CSkinEdit *criteria_ = nullptr;
    CSkinCalendarControl *calendar_ = nullptr;
    CAnimatedPicture *animation_ = nullptr;
};

}  // namespace nw
