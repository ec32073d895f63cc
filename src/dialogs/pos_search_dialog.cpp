/*
 * Drives the POS search window from the day and criteria chosen to the video of a result. A
 * request goes out through the connection, which returns a number that is kept in request_; the
 * worker's answers are posted to the GUI thread and dropped there if their number is no longer the
 * latest. Accepted batches go into lists_, and SyncLists carries its lines to the two list boxes.
 * The calendar decides which day is listed and which month is marked, by comparison with the
 * searched date in state_. A double click looks up the record behind a line and asks the host to
 * play it.
 */
#include "dialogs/pos_search_dialog.h"

#include <QFont>
#include <QPointer>

#include "connection/time_values.h"
#include "platform/settings_file.h"
#include "skinning/animated_picture.h"
#include "skinning/gif_reader.h"
#include "skinning/gui_thread.h"
#include "skinning/message_boxes.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_list_box.h"

namespace nw {

namespace {

// The selected position, not the text, goes into the search criteria as kindLine, so the order of
// these lines matters. The same holds for the price lines below.
constexpr const char *kKindLines[kPosKindLines] = {"Price",    "Void",      "Cancel", "Change",
                                                   "Total",    "Refund",    "Credit", "Cash",
                                                   "Negative", "Zero Sale", "Text"};
constexpr const char *kPriceLines[kPosPriceLines] = {"> $0.00",  "> $5.00",   "> $10.00",
                                                     "> $20.00", "> $100.00", "> $1000.00"};
constexpr const char *kNotFound = "There is no video recording for the selected transaction";

// Ends with the first line selected, so a refilled combo does not keep its earlier choice.
void Fill(CSkinDialogCombo *combo, const std::vector<std::string> &lines) {
    if (combo == nullptr) return;
    combo->ResetContent();
    for (const std::string &line : lines) combo->AddString(line);
    combo->SetCurSel(0);
}

// A combo that the skin lacks counts as its first line.
int Selected(const CSkinDialogCombo *combo) { return combo != nullptr ? combo->GetCurSel() : 0; }

}  // namespace

CPosSearchDlg::CPosSearchDlg(QWidget *parent, PosSearchHost &host, PosConnectionTimings timings)
    : CSkinDialog(parent), host_(host), connection_(*this, timings) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // A window of its own, deleted with this one.
    exceptions_ = new CPosExceptionDlg(
        this, [this](const PosExceptionSpec &spec) { return connection_.SaveRules(spec); });
}

CPosSearchDlg::~CPosSearchDlg() {
    // The worker ends before anything it posts to could go.
    connection_.Close();
}

bool CPosSearchDlg::OnInitDialog() {
    setWindowTitle("Pos Manager");
    CSkinDialog::OnInitDialog();
    SetSkinFile("skin/pos/skin.ini");
    LoadSkin();
    return true;
}

void CPosSearchDlg::OnSkinLoaded() {
    // The exception window loads its skin only once, even if this window's skin is loaded again.
    if (!exceptions_->skinLoaded()) exceptions_->OnInitDialog();
    FindButton("BUTTON_EXIT", true);
    FindButton("BUTTON_POS_CANCEL");
    search_ = FindButton("BUTTON_POS_SEARCH", true);
    previous_ = FindButton("BUTTON_POS_PREV_MONTH", true);
    next_ = FindButton("BUTTON_POS_NEXT_MONTH", true);
    exception_ = FindButton("BUTTON_POS_EXCEPTION", true);
    report_ = FindButton("BUTTON_POS_REPORT", true);
    brief_ = FindListBox("LIST_POS_BRIEF", true);
    details_ = FindListBox("LIST_POS_DETAILS", true);
    kinds_ = FindList("LIST_POS_SEARCH_TYPE", true);
    devices_ = FindList("LIST_POS_DEVICE", true);
    prices_ = FindList("LIST_POS_PRICE", true);
    criteria_ = FindEdit("EDIT_POS_SEARCH_CRITERIA", true);
    FindText("LABEL_POS_CALENDAR", true);
    calendar_ = FindCalendar("POS_TIME_DATE", true);
    QFont font("Arial");
    font.setPointSize(8);
    for (CSkinDialogListBox *list : {brief_, details_})
        if (list != nullptr) list->setFont(font);
    Fill(kinds_, std::vector<std::string>(std::begin(kKindLines), std::end(kKindLines)));
    std::vector<std::string> devices;
    for (int d = 1; d <= kPosDeviceLines; ++d) devices.push_back("Pos " + std::to_string(d));
    Fill(devices_, devices);
    Fill(prices_, std::vector<std::string>(std::begin(kPriceLines), std::end(kPriceLines)));
    if (calendar_ != nullptr) calendar_->SetDayListener(this);
    // No line of lists_ counts as shown in the boxes just found, so the next SyncLists starts from
    // the first one.
    briefShown_ = detailsShown_ = 0;
}

// Reuses an open connection to the same host and port, otherwise closes it and opens a new one. A
// failed opening returns before the window is shown, while an unsupported server version is
// reported and the window still comes up without a connection. Either way the password is wiped
// from display_ once Open has had its chance to use the caller's copy.
void CPosSearchDlg::ShowPosSearch(const PosConnectParams &display, bool show) {
    if (!skinLoaded()) OnInitDialog();
    Timeval now;
    getTimeOfDay(now);
    if (calendar_ != nullptr) calendar_->SetTimeval(now.seconds, now.microseconds);
    // A connection to another DVR is no use for this display.
    const bool otherServer = display.host != display_.host || display.port != display_.port;
    // Must follow the comparison above, which needs the previous host and port.
    display_ = display;
    if (!connection_.IsOpen() || otherServer) {
        // Besides closing, this drops the results and the search state, so that nothing of another
        // DVR or of an interrupted request stays listed.
        if (connection_.Busy() || otherServer) ClosePosConnection();
        connection_.Close();
        if (display.displayServerVersion < kMinPosServerVersion) {
            Messages().ShowMessage("Pos search not supported on server versions below 4.5.6", "Unsupported");
        } else if (connection_.Open(display) != kPosOpened) {
            WipeSetting(display_.password);
            Messages().ShowMessage("Could not establish Pos Connection", "Failed");
            return;
        }
    }
    // The window keeps no password: the next opening gets it from the display again.
    WipeSetting(display_.password);
    // A request still running on the same connection keeps its buttons disabled and its animation
    // on.
    if (!connection_.Busy()) {
        SetJobButtonsEnabled(true);
        ShowAnimation(false);
    }
    if (show) {
        this->show();
        raise();
    }
    update();
    // Created at the first showing and reused later. If creation gave nothing, the next showing
    // tries again.
    if (animation_ == nullptr) {
        auto gif = std::make_shared<GifAnimation>();
        gif->Load("skin/pos/searchBar.gif");
        animation_ = CAnimatedPicture::Create(this, 0, std::move(gif), 206, 465);
        if (animation_ != nullptr) animation_->setObjectName("ANIMATION_SEARCHING");
    }
    // With no previous search and mode_ at 0, Jump takes the device from the record itself.
    state_.previous.reset();
    lists_.EmptyLines();
    SyncLists(true, true);
    mode_ = 0;
    reportDisplay_ = false;
}

void CPosSearchDlg::SetJobButtonsEnabled(bool on) {
    for (CSkinDialogButton *b : {search_, previous_, next_, exception_, report_})
        if (b != nullptr) b->setEnabled(on);
}

void CPosSearchDlg::ShowAnimation(bool on) {
    // Set before the null check, so requestRunning() is right even when there is no picture to
    // show.
    running_ = on;
    if (animation_ == nullptr) return;
    if (on)
        animation_->Show();
    else
        animation_->Hide();
}

void CPosSearchDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_EXIT" || name == "BUTTON_POS_CANCEL") {
        ClosePosConnection();
    } else if (name == "BUTTON_POS_PREV_MONTH" || name == "BUTTON_POS_NEXT_MONTH") {
        if (calendar_ == nullptr) return;
        if (name == "BUTTON_POS_PREV_MONTH")
            calendar_->PreviousMonth();
        else
            calendar_->NextMonth();
        // Changing the month moves the date shown, so both the listed day and the marks have to be
        // worked out again.
        RefreshDay();
        ApplyMonthMarks();
    } else if (name == "BUTTON_POS_SEARCH") {
        SendSearch();
    } else if (name == "BUTTON_POS_REPORT") {
        SendReport();
    } else if (name == "BUTTON_POS_EXCEPTION") {
        LoadExceptions();
    }
}

// Called once the connection has accepted a request. An answer may be posted before request_ is
// set here, but it has to wait for the GUI thread, which is still busy in this handler, and so it
// meets the new number. Clearing the lists now keeps the old results from mixing with the new
// ones.
void CPosSearchDlg::BeginRequest(int request, bool animate) {
    request_ = request;
    lists_.Clear();
    SyncLists(true, true);
    SetJobButtonsEnabled(false);
    if (animate) ShowAnimation(true);
}

void CPosSearchDlg::SendSearch() {
    if (calendar_ == nullptr) return;
    PosSearchCriteria criteria;
    criteria.kindLine = Selected(kinds_);
    criteria.deviceLine = Selected(devices_);
    criteria.priceLine = Selected(prices_);
    if (criteria_ != nullptr) criteria.text = criteria_->GetText().substr(0, kPosCriteriaSize - 1);
    const CalendarTime day = calendar_->GetDate();
    // Has to run before the send, because the value it returns is part of the request.
    const int32_t marks = BeginPosSearch(state_, criteria, day.year, day.month, day.day);
    int request = 0;
    // Results, mode_ and reportDisplay_ change only on Sent. After any other outcome the old
    // results stay listed and still behave as the kind they are. Busy is passed over without a
    // message.
    switch (connection_.SendSearch(PosDayStart(day.year, day.month, day.day), marks, criteria, &request)) {
    case PosConnection::Send::Sent:
        BeginRequest(request, true);
        mode_ = 1;
        reportDisplay_ = false;
        break;
    case PosConnection::Send::MonthMarkFailed:
        Messages().ShowMessage("Could not send month matrix request", "Failed");
        break;
    case PosConnection::Send::NotConnected:
    case PosConnection::Send::Failed:
        Messages().ShowMessage("Could not send search request", "Failed");
        break;
    case PosConnection::Send::Busy: break;
    }
}

void CPosSearchDlg::SendReport() {
    if (calendar_ == nullptr) return;
    const CalendarTime day = calendar_->GetDate();
    int request = 0;
    switch (connection_.SendReport(PosDayStart(day.year, day.month, day.day), &request)) {
    case PosConnection::Send::Sent:
        BeginRequest(request, true);
        // With mode_ at 0 a double click on a details line does nothing, and a jump uses the
        // device of the record. reportDisplay_ makes a selection in the brief list refill the
        // details.
        mode_ = 0;
        reportDisplay_ = true;
        break;
    case PosConnection::Send::Busy: break;
    default: Messages().ShowMessage("Could not send search request", "Failed"); break;
    }
}

void CPosSearchDlg::LoadExceptions() {
    // Emptied before the request is made, so old rules are gone even if it cannot be sent.
    exceptions_->Reset();
    int request = 0;
    switch (connection_.LoadRules(&request)) {
    case PosConnection::RulesRequest::Sent:
        // Sets the fields itself instead of calling BeginRequest, because the results listed in
        // this window should stay while the rules load. No animation is started either.
        request_ = request;
        SetJobButtonsEnabled(false);
        running_ = true;
        break;
    case PosConnection::RulesRequest::CodeFailed:
        Messages().ShowMessage("Could not send exception spec request", "Failed");
        break;
    case PosConnection::RulesRequest::Busy: break;
    default: Messages().ShowMessage("Could not send exception request", "Failed"); break;
    }
}

// Order matters here: the worker is stopped first, then its number is made invalid, and the search
// state is emptied before the marks are applied, so that they come out blank. The job buttons are
// left as they are; ShowPosSearch enables them again.
void CPosSearchDlg::ClosePosConnection() {
    connection_.Close();
    request_ = 0;  // whatever the ended worker still posts is dropped
    lists_.Clear();
    SyncLists(true, true);
    state_ = {};
    ApplyMonthMarks();
    ShowAnimation(false);
    // Its saves would go to a closed connection.
    exceptions_->hide();
    hide();
}

// ---------------------------------------------------------------------------
// The worker's calls, taken on the GUI thread.

void CPosSearchDlg::SetMonthMarks(int request, uint32_t word) {
    // The window may be deleted before the posted call runs, so the call holds a QPointer, which
    // turns null then, and not a bare this. The number is compared inside the call because
    // request_ belongs to the GUI thread. The other worker calls below follow the same pattern.
    QPointer<CPosSearchDlg> self(this);
    PostToGuiThread([self, request, word] {
        if (!self || request != self->request_) return;
        self->state_.monthMarkWord = word;
        self->ApplyMonthMarks();
    });
}

void CPosSearchDlg::ShowSearchResults(int request, std::vector<PosResult> batch) {
    QPointer<CPosSearchDlg> self(this);
    PostToGuiThread([self, request, batch = std::move(batch)] {
        if (!self || request != self->request_) return;
        self->lists_.ShowSearchResults(batch);
        self->SyncLists();
    });
}

void CPosSearchDlg::ShowReportResults(int request, std::vector<PosResult> batch) {
    QPointer<CPosSearchDlg> self(this);
    PostToGuiThread([self, request, batch = std::move(batch)] {
        if (!self || request != self->request_) return;
        self->lists_.ShowReportResults(batch);
        self->SyncLists();
    });
}

void CPosSearchDlg::RulesLoaded(int request, PosRulesAnswer answer, PosExceptionSpec spec) {
    if (answer == PosRulesAnswer::Failed) return;  // told when the request ends
    QPointer<CPosSearchDlg> self(this);
    PostToGuiThread([self, request, spec = std::move(spec)] {
        if (!self || request != self->request_) return;
        self->exceptions_->ShowRules(spec);
    });
}

void CPosSearchDlg::RequestEnded(int request, PosRequestKind kind, PosRequestEnd end) {
    QPointer<CPosSearchDlg> self(this);
    PostToGuiThread([self, request, kind, end] {
        if (!self || request != self->request_) return;
        if (end == PosRequestEnd::Complete) {
            self->SetJobButtonsEnabled(true);
            self->ShowAnimation(false);
            return;
        }
        // An end that is neither Complete nor Failed changes nothing in the window.
        if (end != PosRequestEnd::Failed) return;
        // The connection is closed; the job buttons stay disabled until the
        // window is shown again and reconnects.
        self->ShowAnimation(false);
        Messages().ShowMessage(kind == PosRequestKind::Search   ? "Could not complete search"
                               : kind == PosRequestKind::Report ? "Could not complete report"
                                                                : "Could not receive exception info",
                               "Failed");
    });
}

// ---------------------------------------------------------------------------
// Lists, calendar and the jump.

void CPosSearchDlg::SyncLists(bool resetBrief, bool resetDetails) {
    // Pairs each box with its lines and its counter so that one loop serves both. The counter is
    // held by reference, so the increments reach briefShown_ and detailsShown_.
    struct View {
        CSkinDialogListBox *box;
        const std::vector<PosListLine> &lines;
        int &shown;
        bool reset;
    };
    for (View v : {View{brief_, lists_.briefLines(), briefShown_, resetBrief},
                   View{details_, lists_.detailsLines(), detailsShown_, resetDetails}}) {
        if (v.box == nullptr) continue;
        const int count = static_cast<int>(v.lines.size());
        v.box->setUpdatesEnabled(false);
        // Appending works only while the box holds exactly the first lines of the list. With 5
        // lines shown and 8 in the list, 3 are added; with 2 in the list, the box is emptied and
        // both are added afresh. Lines replaced by as many others cannot be noticed here, so
        // callers that rebuild a list must ask for the reset.
        if (v.reset || count < v.shown || v.box->GetCount() != v.shown) {
            v.box->ResetContent();
            v.shown = 0;
        }
        for (; v.shown < count; ++v.shown) v.box->AddString(v.lines[static_cast<size_t>(v.shown)].text);
        v.box->setUpdatesEnabled(true);
    }
}

// The mark word belongs to the searched month only. Any other month on show gets 0, and turning
// back to the searched month brings its marks back without a new request.
void CPosSearchDlg::ApplyMonthMarks() {
    if (calendar_ == nullptr) return;
    const CalendarTime shown = calendar_->GetDate();
    const bool searched = shown.year == state_.searched.year && shown.month == state_.searched.month;
    const auto marks = PosMonthMarkCells(shown.year, shown.month, searched ? state_.monthMarkWord : 0);
    for (size_t k = 0; k < calendar_->cells().size() && k < marks.size(); ++k)
        calendar_->cells()[k].fullMark = marks[k] ? 1 : 0;
    calendar_->update();
}

void CPosSearchDlg::RefreshDay() {
    // Only the lines go, not the results behind them, so Relist can bring them back when the
    // calendar returns to the searched day.
    lists_.EmptyLines();
    if (calendar_ != nullptr) {
        const CalendarTime d = calendar_->GetDate();
        if (d.year == state_.searched.year && d.month == state_.searched.month &&
            d.day == state_.searched.day)
            lists_.Relist();
    }
    SyncLists(true, true);
}

void CPosSearchDlg::OnCalendarDaySelected(CSkinCalendarControl &) { RefreshDay(); }

void CPosSearchDlg::OnListBoxSelChange(const std::string &name) {
    if (name != "LIST_POS_BRIEF" || brief_ == nullptr) return;
    // In a report display the selection rebuilds the details, so that box is refilled. In a search
    // display the details stay and the returned line is selected in them; a negative line leaves
    // the selection alone.
    const int line = lists_.SelectBrief(brief_->GetCurSel(), reportDisplay_);
    if (reportDisplay_) {
        SyncLists(false, true);
    } else if (line >= 0 && details_ != nullptr) {
        details_->SetCurSel(line);
    }
}

void CPosSearchDlg::OnListBoxDoubleClicked(const std::string &name) {
    const PosNode *node = nullptr;
    // Details lines lead to a video only for a search, while brief lines do for a search and a
    // report.
    if (name == "LIST_POS_DETAILS" && mode_ == 1 && details_ != nullptr)
        node = lists_.detailsNodeAt(details_->GetCurSel());
    else if (name == "LIST_POS_BRIEF" && brief_ != nullptr)
        node = lists_.briefNodeAt(brief_->GetCurSel());
    if (node != nullptr) Jump(*node);
}

// Gathers the current display's tables and recordings and leaves the choice of the moment to
// FindPosJump. Without tables, or without a jump found in them, the user gets the same not found
// message and the pane is left alone.
void CPosSearchDlg::Jump(const PosNode &node) {
    const std::optional<PosDisplayTables> tables = host_.CurrentPosTables();
    PosJumpInput in;
    in.node = node.record;
    // After a search the device is the one that was searched for, not the current choice in the
    // combo, which may have changed since.
    in.device = mode_ == 1 && state_.previous ? state_.previous->deviceLine : node.record.device;
    if (tables) {
        in.posCameras = tables->posCameras;
        in.numPos = tables->numPos;
        in.serverNow = tables->serverNow;
        // When the device has no camera, the recordings stay empty and FindPosJump still decides.
        if (const std::optional<int> camera = PosCameraOf(in.posCameras, in.device))
            in.recordings = host_.CurrentRecordings(*camera);
    }
    const std::optional<PosJump> jump = tables ? FindPosJump(in) : std::nullopt;
    if (!jump) {
        Messages().ShowMessage(kNotFound, "Not Found");
        return;
    }
    host_.JumpToPosVideo(*jump);
}

}  // namespace nw
