/*
 * Builds the main window from a chosen skin and runs it until shutdown. OnInitDialog creates the
 * server list, then InitDisplayAndSkin picks a skin and screen mode, loads the skin and creates
 * the recorders and pane sessions, in that order. OnSkinLoaded caches the skin's controls by name,
 * and the bound lookups return null for those a skin lacks. Autoplay and recording-list changes
 * reach the window through functions posted to the GUI thread. The destructor ends the autoplay
 * thread and the sessions before the panes go.
 */
#include "app/viewer_dlg.h"

#include "app/navigator_link.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <filesystem>

#include "app/logon_dialog.h"
#include "app/main_window_dialogs.h"
#include "app/main_window_sound.h"
#include "app/pane_sessions.h"
#include "app/video_panels_file.h"
#include "app/wire_command_sender.h"
#include "connection/action_packet.h"
#include "connection/diagnostics.h"
#include "connection/display_commands.h"
#include "connection/time_values.h"
#include "connection/version_number.h"
#include "connection/view_parameters.h"
#include "recordings/channel_recorder.h"
#include "skinning/gui_thread.h"
#include "skinning/ini_reader.h"
#include "skinning/message_boxes.h"
#include "skinning/picture.h"
#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_file.h"
#include "skinning/skin_panel.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"
#include "skinning/skin_wheel.h"
#include "skinning/tooltip.h"

namespace nw {
namespace {

// A release on any skinned control ends the drags of the main window's
// wheels and knobs.
CViewerDlg *knobWindow = nullptr;
// The releaser is a plain function without a context argument, so the window is reached through
// knobWindow; null means that no window is registered.
void ReleaseMainWindowKnobs() {
    if (knobWindow != nullptr) ReleaseWheelDrags(*knobWindow);
}

// OnSkinLoaded looks these names up in the skin. A button missing from this table can't be found
// by boundButton, even if the skin has it.
const char *const kButtonNames[] = {
    "BUTTON_MAXIMIZE",
    "BUTTON_MINIMIZE",
    "BUTTON_1X",
    "BUTTON_4X",
    "BUTTON_16X",
    "BUTTON_CHAN1",
    "BUTTON_CHAN2",
    "BUTTON_CHAN3",
    "BUTTON_CHAN4",
    "BUTTON_CHAN_SWITCH",
    "BUTTON_CONNECT",
    "BUTTON_DISCONNECT",
    "BUTTON_TOGG_CONNECT",
    "BUTTON_SNAPSHOT",
    "BUTTON_LOC_RECORD",
    "BUTTON_REM_RECORD",
    "BUTTON_LIVE",
    "BUTTON_MODE_PLAYBACK",
    "BUTTON_STOP",
    "BUTTON_PLAY",
    "BUTTON_PAUSE",
    "BUTTON_REWIND",
    "BUTTON_FASTFORWARD",
    "BUTTON_FILE_PLUS",
    "BUTTON_FILE_MINUS",
    "BUTTON_RECORD_PLUS",
    "BUTTON_RECORD_MINUS",
    "BUTTON_QUAL_LOW",
    "BUTTON_QUAL_MED",
    "BUTTON_QUAL_HIGH",
    "BUTTON_QUAL_BEST",
    "BUTTON_OPEN_FILE_PAN",
    "BUTTON_OPEN_REC_PAN",
    "BUTTON_LOC_REM",
    "BUTTON_FILE_LABEL",
    "BUTTON_NEXT_MONTH",
    "BUTTON_PREV_MONTH",
    "BUTTON_EDIT_SERVER",
    "BUTTON_MOTION",
    "BUTTON_ALARM_OUTPUTS",
    "BUTTON_DEL_RECORD",
    "BUTTON_EDIT_RECORD",
    "BUTTON_ADD_RECORD",
    "BUTTON_SET_MARKER",
    "BUTTON_SAVE_MARKER",
    "BUTTON_OPEN_MARKER",
    "BUTTON_ON_MARKER",
    "BUTTON_OFF_MARKER",
    "BUTTON_SHOW_MOTION",
    "BUTTON_SOUND_MOTION",
    "BUTTON_EDIT_USERS",
    "BUTTON_FILE_MANAGER",
    "BUTTON_FILE_MANAGER_LOC",
    "BUTTON_RECORD_MANAGER",
    "BUTTON_RESOLUTION_MANAGER",
    "BUTTON_PTZ",
    "BUTTON_PRESETS",
    "BUTTON_SAVE_SELECT",
    "BUTTON_AUDIO_SEND",
};
const char *const kProgressNames[] = {"PROGRESS_QUALITY", "PROGRESS_SWITCH_TIME", "PROGRESS_FPS",
                                      "PROGRESS_ZOOM"};
const char *const kSliderNames[] = {"SLIDER_SWITCH_TIME", "SLIDER_FPS",  "SLIDER_ZOOM2", "SLIDER_BOX2",
                                    "SLIDER_ROT2",        "SLIDER_ZOOM", "SLIDER_BOX",   "SLIDER_ROT"};
const char *const kTextNames[] = {"LABEL_FPS",       "LABEL_INFO",  "LABEL_CONNECTION",  "LABEL_BOX2",
                                  "LABEL_ROTATION2", "LABEL_ZOOM2", "LABEL_BOX",         "LABEL_ROTATION",
                                  "LABEL_ZOOM",      "LABEL_DATE",  "LABEL_RECORD_TYPE", "LABEL_CALENDAR"};

// The three small pictures follow the large ones in the same order, so adding 3 to an index gives
// the small version; playbackBackdrop relies on this.
const char *const kInstructionPictures[6] = {
    "playbackInstructions.jpg",      "recordInstructions.jpg",      "savingAvi.jpg",
    "playbackInstructionsSmall.jpg", "recordInstructionsSmall.jpg", "savingAviSmall.jpg"};

// The folder of the installed vendor logos (a splash used once, and the idle
// pictures of the video area).
constexpr char kVendorLogoFolder[] = "logos/";

class QtYesNo : public YesNoPrompt {
public:
    explicit QtYesNo(QWidget *owner) : owner_(owner) {}
    // Blocks in a nested event loop until answered, so sessions may end or panes change meanwhile.
    // Closing the box without choosing Yes counts as No.
    bool Ask(const std::string &text, const std::string &caption) override {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Yes | QMessageBox::No, owner_);
        return box.exec() == QMessageBox::Yes;
    }

private:
    QPointer<QWidget> owner_;
};

// The program's icon: the eye mark of the title bar.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(58, 160, 255));
        // The mark scales with the icon: at size 32 the eye is 30 wide and 19.2 high, and the
        // pupil has a radius of 5.76.
        p.drawEllipse(QRectF(1, size * 0.2, size - 2, size * 0.6));
        p.setBrush(QColor(22, 24, 29));
        p.drawEllipse(QPointF(size / 2.0, size / 2.0), size * 0.18, size * 0.18);
        // Painting must end before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

Timeval Now() {
    Timeval tv;
    getTimeOfDay(tv);
    return tv;
}

}  // namespace

// A supplied driver is used and stays the caller's; otherwise a system driver is created and kept
// in own. The constructor calls this in its initialiser list, so ownModes_ must be declared before
// modeDriver_, and modeDriver_ before fullScreen_.
DisplayModeDriver *CViewerDlg::ChooseDriver(DisplayModeDriver *given,
                                            std::unique_ptr<DisplayModeDriver> &own) {
    if (given != nullptr) return given;
    own = CreateSystemDisplayModeDriver();
    return own.get();
}

CViewerDlg::CViewerDlg(AppFolders &folders, std::atomic<bool> &programClosing, MainWindowServices services)
    : folders_(folders),
      programClosing_(programClosing),
      services_(services),
      modeDriver_(ChooseDriver(services.displayModes, ownModes_)),
      fullScreen_(*modeDriver_, *this) {
    version_ = ReadClientVersion("version");
    // Later code calls services_.prompt without a null test, so one must be set here.
    if (services_.prompt == nullptr) {
        ownPrompt_ = std::make_unique<QtYesNo>(this);
        services_.prompt = ownPrompt_.get();
    }
    sound_ = std::make_unique<MainWindowSound>(services_.soundBackend, version_, programClosing_);
    SetUpCommands();
    CreateNavigators();
    CreateSettingsDialogs();
    setAttribute(Qt::WA_QuitOnClose);
    knobWindow = this;
    SetKnobDragReleaser(&ReleaseMainWindowKnobs);
}

CViewerDlg::~CViewerDlg() {
    // Another window may have registered itself meanwhile; its registration is then left in place.
    if (knobWindow == this) {
        knobWindow = nullptr;
        SetKnobDragReleaser(nullptr);
    }
    // The autoplay thread uses this window's lock and stop flag, so it is joined before the
    // members go.
    StopAutoplay();
    EndCommands();
    // The session threads reach the panes until they have ended.
    sessions_.reset();
    // The sessions were given this object as their speaker, so it goes after them.
    sound_.reset();
    // The panes are children of this window; forget them before Qt deletes them.
    panes_.fill(nullptr);
}

// Null means the skin has no such control, and callers test for it. The slider, text and progress
// lookups below work alike.
CSkinDialogButton *CViewerDlg::boundButton(const std::string &name) const {
    const auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}
CSkinDialogSlider *CViewerDlg::boundSlider(const std::string &name) const {
    const auto it = sliders_.find(name);
    return it == sliders_.end() ? nullptr : it->second;
}
CSkinDialogText *CViewerDlg::boundText(const std::string &name) const {
    const auto it = texts_.find(name);
    return it == texts_.end() ? nullptr : it->second;
}
CSkinDialogProgress *CViewerDlg::boundProgress(const std::string &name) const {
    const auto it = progresses_.find(name);
    return it == progresses_.end() ? nullptr : it->second;
}

// Forgets the pointers into the current skin before another set of controls is bound. serverLines_
// and serverSelection_ stay, so the next combo can be filled with the same choice.
void CViewerDlg::ClearBindings() {
    buttons_.clear();
    sliders_.clear();
    texts_.clear();
    progresses_.clear();
    serverCombo_ = nullptr;
}

bool CViewerDlg::OnInitDialog() {
    openFilePanBottom_ = openRecPanBottom_ = -1;
    borderColour_ = QColor(160, 160, 160);
    // Holds back painting until InitDisplayAndSkin has finished.
    startupDone_ = false;
    ClearBindings();
    setWindowTitle(QString::fromStdString(MainWindowTitle(version_)));
    CSkinDialog::OnInitDialog();
    // The server list comes before the skin, because LoadVideoPanels looks up each pane's server
    // in it.
    CreateServerList();
    // Network start-up needs nothing on this platform.
    splash_.Show(3000, "skin/splash24.bmp", this);
    const bool ok = InitDisplayAndSkin();
    splash_.Hide();
    return ok;
}

void CViewerDlg::CreateServerList() {
    if (services_.suspendScreenSaver) screenSaver_ = SuspendScreenSaver();
    ServerListHost &host = *this;
    if (!serverList_) serverList_ = std::make_unique<CServerList>(host);
    FillServerCombo();
}

ScreenInfo CViewerDlg::CurrentScreen() const {
    if (services_.screen) return *services_.screen;
    ScreenInfo info;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        info.width = screen->geometry().width();
        info.height = screen->geometry().height();
        info.bitsPerPixel = screen->depth();
    }
    return info;
}

// The folder ends in a slash so that file names can be appended: "skins/blue/skin.ini" gives
// "skins/blue/", and a bare "skin.ini" gives an empty string.
std::string CViewerDlg::SkinFolder() const {
    if (choice_.chosenSkin < 0) return "";
    const std::filesystem::path ini(options_.entries[choice_.chosenSkin].skinPath);
    return ini.has_parent_path() ? ini.parent_path().string() + "/" : std::string();
}

// Picks the skin, sets the screen mode, loads the skin and starts the engine. Each failure that
// ends start-up shows a message, asks for the program's end and returns false, which makes Run
// return 1.
bool CViewerDlg::InitDisplayAndSkin() {
    startRect_ = geometry();
    startScreen_ = CurrentScreen();
    // The mode to return to; the driver's own record keeps the refresh rate.
    DisplayMode startMode = modeDriver_->current();
    // The driver's record is used when its size agrees with the screen; otherwise the mode is
    // built from the screen with 0 as its last value.
    if (startMode.width != startScreen_.width || startMode.height != startScreen_.height)
        startMode = {startScreen_.width, startScreen_.height, startScreen_.bitsPerPixel, 0};
    fullScreen_.saveStartMode(startMode);

    const SkinOptionsRead read = ReadSkinOptions("skinOptions.txt");
    if (!read.ok) {
        Messages().ShowMessage(read.message, read.caption);
        Messages().EndProgram(kFatalExitStatus);
        return false;
    }
    options_ = read.options;
    // modeIndex in the options refers to positions in modes_, so both are kept as members and must
    // stay in step for ToggleFullScreen.
    modes_ = CollectDisplayModes(*modeDriver_);
    choice_ = ChooseSkin(startScreen_, modes_, options_);
    if (choice_.chosenSkin < 0) {
        Messages().ShowMessage("No available skin can possibly be used by your display", "");
        Messages().EndProgram(kFatalExitStatus);
        return false;
    }
    const SkinOption &chosen = options_.entries[choice_.chosenSkin];
    // The screen mode changes before the skin is loaded, so OnSkinLoaded can already show the
    // right state on the maximise button.
    if (chosen.wantsFullScreen && chosen.modeIndex != -1) {
        const DisplayMode &mode = modes_[chosen.modeIndex];
        SetFullScreen(true, mode.width, mode.height, mode.bitsPerPixel);
    }
    const std::string folder = SkinFolder();
    setWindowIcon(ProgramIcon());
    for (int i = 0; i < 6; ++i) LoadPictureFile(folder + kInstructionPictures[i], instructionPictures_[i]);

    SetSkinFile(chosen.skinPath);
    LoadSkin();
    if (!hasVideoArea()) {
        // Without a video area the panes would have no place.
        Messages().ShowMessage("The skin " + chosen.skinPath + " has no video area", "ERROR");
        Messages().EndProgram(kFatalExitStatus);
        return false;
    }
    // The skin's Over picture is the selected idle pane's look; the skin
    // load has read it (and reported it when missing).
    over_ = overPicture();
    // Installed vendor pictures replace the skin's idle video area; each must
    // be exactly the video area's size.
    const std::string logoMain = std::string(kVendorLogoFolder) + "main.jpg";
    const std::string logoOver = std::string(kVendorLogoFolder) + "over.jpg";
    if (FileExists(logoMain.c_str())) {
        QImage main, over;
        LoadPictureFile(logoMain, main);
        if (!CheckImageSize(logoMain, main)) return false;
        LoadPictureFile(logoOver, over);
        if (!CheckImageSize(logoOver, over)) return false;
        vendorMain_ = main;
        vendorOver_ = over;
        vendorLogos_ = true;
    }
    std::error_code ec;
    std::filesystem::current_path(folders_.startFolder, ec);  // gone: work on where we are
    // CreatePaneSessions takes a pointer to the first recorder, so the recorders are made before
    // it.
    CreateRecorders();
    CreatePaneSessions();
    LoadLocalFileList();
    tooltip().SetDelayTime(CPPTooltip::kDelayAutoPop, 60000);
    startupDone_ = true;
    UpdateControls(0);
    return true;
}

// Refuses a picture that doesn't match the video area exactly. A null image measures 0 by 0 and is
// refused as well, given an area with any size.
bool CViewerDlg::CheckImageSize(const std::string &path, const QImage &image) {
    const int w = videoArea().width(), h = videoArea().height();
    if (image.width() == w && image.height() == h) return true;
    char text[700];
    std::snprintf(text, sizeof text, "Invalid dimensions (%dX%d) of %s. Must be (%dX%d)", image.width(),
                  image.height(), path.c_str(), w, h);
    Messages().ShowMessage(text, "ERROR");
    Messages().EndProgram(kFatalExitStatus);
    return false;
}

// Folder mode gets one recorder per channel. Otherwise a single one is made and the other places
// are left alone, which is why stopRecorders tests each pointer.
void CViewerDlg::CreateRecorders() {
    const int channels = folders_.cdMode() ? kChannelCount : 1;
    const Timeval now = Now();
    for (int ch = 0; ch < channels; ++ch) {
        recorders_[ch] = std::make_unique<ChannelRecorder>(ch, static_cast<int32_t>(version_), this,
                                                           calendar_, [] { return Now(); });
        recorders_[ch]->LoadSchedule(now);
        recorders_[ch]->CheckKeyEvents(now);
    }
    currentRecorder_ = recorders_[0].get();
}

// Ties the window to the controls of a newly loaded skin. It can run again for another skin: the
// old bindings go first, while existing panes are kept.
void CViewerDlg::OnSkinLoaded() {
    ClearBindings();
    for (const char *name : kButtonNames)
        if (CSkinDialogButton *b = FindButton(name)) buttons_[name] = b;
    for (const char *name : kSliderNames)
        if (CSkinDialogSlider *s = FindTrackbar(name)) sliders_[name] = s;
    serverCombo_ = FindList("LIST_SERVER");
    for (const char *name : kTextNames)
        if (CSkinDialogText *t = FindText(name)) texts_[name] = t;
    for (const char *name : kProgressNames)
        if (CSkinDialogProgress *p = FindProgress(name)) progresses_[name] = p;

    if (CSkinDialogText *info = boundText("LABEL_INFO")) info->marquee = true;
    if (CWheelScroller *jog = FindWheel("KNOB_FRAME"))
        jog->SetCallback([this](int steps) { OnFrameJog(steps); });
    BindNavigators();
    const struct {
        const char *name;
        int low, high;
    } ranges[] = {{"SLIDER_ROT", 0, 180},
                  {"SLIDER_BOX", 0, 180},
                  {"SLIDER_ZOOM2", 28, 200},
                  {"SLIDER_ROT2", -180, 180},
                  {"SLIDER_BOX2", 0, 180}};
    for (const auto &r : ranges)
        if (CSkinDialogSlider *s = boundSlider(r.name)) s->SetSkinRange(r.low, r.high);
    if (CSkinDialogButton *b = boundButton("BUTTON_MAXIMIZE")) b->SetChecked(fullScreen_.active() ? 1 : 0);
    if (CSkinDialogButton *b = boundButton("BUTTON_1X")) b->SetChecked(1);
    if (CSkinDialogButton *b = boundButton("BUTTON_4X")) b->SetChecked(0);
    if (CSkinDialogButton *b = boundButton("BUTTON_16X")) b->SetChecked(0);
    CSkinDialogButton *filePan = boundButton("BUTTON_OPEN_FILE_PAN");
    CSkinDialogButton *recPan = boundButton("BUTTON_OPEN_REC_PAN");
    if (filePan != nullptr && recPan != nullptr) {
        // QRect::bottom() is the last row inside, so the sum lies one pixel past the lower edge: a
        // button at y 10 with height 20 has bottom 29 and stores 31.
        openFilePanBottom_ = filePan->geometry().bottom() + 1 + 1;
        openRecPanBottom_ = recPan->geometry().bottom() + 1 + 1;
    }
    if (!hasVideoArea()) return;
    const QRect &area = videoArea();
    // The layouts take corners and not a size: an area at (10, 20) of 640 by 480 is passed as 10,
    // 20, 650, 500.
    layouts_ = BuildPanelLayouts({area.x(), area.y(), area.x() + area.width(), area.y() + area.height()});
    CreatePanes();
    // The panes must exist here, as LoadVideoPanels uses them without a null test.
    LoadVideoPanels();
    FillServerCombo();
}

void CViewerDlg::CreatePanes() {
    for (int i = 0; i < kPaneCount; ++i) {
        // An existing pane is reused, because its pointer may already have been handed to the
        // sessions.
        if (panes_[i] == nullptr) panes_[i] = new CVideoPanel(*this, paneFlags_, i, this);
        panes_[i]->setSelected(i == currentDisplay_);
        panes_[i]->UpdatePlacement();
        panes_[i]->show();
        panes_[i]->raise();
    }
}

// Record i belongs to pane i. Camera and server are restored but the stored scale isn't applied
// here, and panes past the last record keep what they have.
void CViewerDlg::LoadVideoPanels() {
    const std::vector<VideoPanelRecord> records = ReadVideoPanelsFile(kVideoPanelsFile);
    for (size_t i = 0; i < records.size() && i < static_cast<size_t>(kPaneCount); ++i) {
        const VideoPanelRecord &r = records[i];
        panes_[i]->setCamera(r.camera);
        panes_[i]->restoreServer(
            r.serverName != kNoServerName && serverList_ ? serverList_->FindServer(r.serverName) : nullptr);
    }
}

void CViewerDlg::SaveVideoPanels() {
    std::vector<VideoPanelRecord> records;
    for (const CVideoPanel *p : panes_) {
        // One missing pane cancels the save, since a skipped record would shift the later ones to
        // the wrong panes.
        if (p == nullptr) return;
        records.push_back(
            {p->server().empty() ? std::string(kNoServerName) : p->server(), p->scale(), p->camera()});
    }
    WriteVideoPanelsFile(records, kVideoPanelsFile);
}

void CViewerDlg::LoadLocalFileList() {
    int channel = 0;
    if (folders_.cdMode()) {
        // Folder mode shows the channel chosen in LIST_CHANNEL; none chosen, nothing.
        channel = listLines("LIST_CHANNEL").selected;
        // The earlier list stays in place on this return.
        if (channel < 0 || channel >= kChannelCount) return;
    }
    KeyEventList list = folders_.cdMode()
                            ? ReadKeyEventFile(nullptr, folders_.indexPath(TimeLabelsPath(channel)))
                            : LoadKeyEvents(nullptr, channel);
    // The file is read before the lock is taken, so other users of the list wait just for the
    // move.
    std::lock_guard<std::mutex> hold(localRecordingsLock_);
    localRecordings_ = std::move(list);
}

// Rebuilds the lines from the server names and passes on the old selection by its text, because a
// line number can mean another server once names are added or removed.
void CViewerDlg::FillServerCombo() {
    std::string previous;
    if (serverSelection_ >= 0 && serverSelection_ < static_cast<int>(serverLines_.size()))
        previous = serverLines_[serverSelection_];
    const ServerComboLines combo =
        FillServerComboLines(serverList_ ? serverList_->names() : std::vector<std::string>(), previous);
    serverLines_ = combo.lines;
    serverSelection_ = combo.selected;
    if (serverCombo_ != nullptr) {
        serverCombo_->ResetContent();
        for (const std::string &line : serverLines_) serverCombo_->AddString(line);
    }
    ShowServerSelection();
}

void CViewerDlg::OnFrameJog(int turns) {
    switch (frameJog_.turn(turns)) {
    case FrameJog::Step::FastForward: OnButtonClicked("BUTTON_FASTFORWARD"); break;
    case FrameJog::Step::Rewind: OnButtonClicked("BUTTON_REWIND"); break;
    case FrameJog::Step::None: break;
    }
}

void CViewerDlg::SetFullScreen(bool enter, int width, int height, int bitsPerPixel) {
    fullScreen_.set(enter, width, height, bitsPerPixel);
}

// Switches with the full-screen skin's mode. Without such a skin the chosen skin's mode is used
// and the request becomes a leave, whatever was asked. A mode index of -1 means no mode, and
// nothing changes.
void CViewerDlg::ToggleFullScreen(bool enter) {
    int entry = choice_.fullScreenSkin;
    if (entry < 0) {
        entry = choice_.chosenSkin;
        enter = false;
    }
    if (entry < 0 || options_.entries[entry].modeIndex == -1) return;
    const DisplayMode &mode = modes_[options_.entries[entry].modeIndex];
    SetFullScreen(enter, mode.width, mode.height, mode.bitsPerPixel);
    for (CVideoPanel *p : panes_)
        if (p != nullptr) p->ScreenModeChanged();
}

void CViewerDlg::place(int x, int y, int width, int height) {
    // A width or height of zero or less means that the position alone changes.
    if (width > 0 && height > 0)
        setGeometry(x, y, width, height);
    else
        move(x, y);
}

void CViewerDlg::screenSize(int &width, int &height) {
    const ScreenInfo s = CurrentScreen();
    width = s.width;
    height = s.height;
}

void CViewerDlg::setMinimizeEnabled(bool enabled) {
    if (CSkinDialogButton *b = boundButton("BUTTON_MINIMIZE")) b->setEnabled(enabled);
}

void CViewerDlg::setMaximizeChecked(bool checked) {
    if (CSkinDialogButton *b = boundButton("BUTTON_MAXIMIZE")) b->SetChecked(checked ? 1 : 0);
}

QImage CViewerDlg::playbackBackdrop(bool small) const { return instructionPictures_[small ? 3 : 0]; }

const QImage &CViewerDlg::idlePicture(bool selected) const {
    if (vendorLogos_) return selected ? vendorOver_ : vendorMain_;
    return selected && !over_.isNull() ? over_ : mainPicture();
}

void CViewerDlg::paneClicked(int index) { SelectDisplay(index); }

// Posted rather than run here, since a caller may be on another thread and the reload touches
// controls. The window may be gone when the posted function runs, hence the guarded pointer.
void CViewerDlg::LocalRecordingsChanged() {
    QPointer<CViewerDlg> self(this);
    PostToGuiThread([self] {
        if (!self) return;
        self->LoadLocalFileList();
        self->UpdateControls(self->currentDisplay_.load(), true);
    });
}

void CViewerDlg::OnSkinPaint(QPainter &painter) {
    if (!hasVideoArea()) return;
    painter.save();
    painter.setClipRect(videoArea());
    for (CVideoPanel *p : panes_) {
        if (p == nullptr || p->scale() >= 2.0f || paneFlags_.hidden[p->index()].load() != 0) continue;
        p->UpdatePlacement();
        const int t = PaneBorderThickness(p->scale());
        const QRect r(p->x(), p->y(), p->QWidget::width(), p->QWidget::height());
        // Four strips lie outside the pane, and the top and bottom ones include the corners. For a
        // pane at (100, 50) of 200 by 150 with t 2, the top strip is at (98, 48), 204 wide, and
        // the bottom strip begins at y 200.
        painter.fillRect(QRect(r.left() - t, r.top() - t, r.width() + 2 * t, t), borderColour_);
        painter.fillRect(QRect(r.left() - t, r.bottom() + 1, r.width() + 2 * t, t), borderColour_);
        painter.fillRect(QRect(r.left() - t, r.top(), t, r.height()), borderColour_);
        painter.fillRect(QRect(r.right() + 1, r.top(), t, r.height()), borderColour_);
        p->update();
    }
    painter.restore();
}

void CViewerDlg::paintEvent(QPaintEvent *event) {
    if (!startupDone_ || refreshing()) return;
    // changeEvent marks the panes hidden while minimised; a paint in that state needs the real
    // marks back, or OnSkinPaint would skip each border.
    if (minimised_) RebuildHiddenFlags();
    CSkinDialog::paintEvent(event);
    if (folders_.cdMode() && !autoplayAsked_) {
        // Set before posting, so further paints don't ask again. The question is posted because a
        // modal box inside a paint event would start a nested event loop there.
        autoplayAsked_ = true;
        QPointer<CViewerDlg> self(this);
        PostToGuiThread([self] {
            if (self) self->AskForAutoplay();
        });
    }
}

void CViewerDlg::AskForAutoplay() {
    if (services_.prompt->Ask("Would you like to automatically begin playing files from your CDROM?",
                              "Play Files"))
        StartAutoplay();
}

// Starts the channels that have recordings one after another, from a thread that just keeps the
// time; the playing itself is posted to the GUI thread. A joinable thread means autoplay was
// already started.
void CViewerDlg::StartAutoplay() {
    if (autoplay_.joinable()) return;
    // The channels with recordings, in channel order.
    std::vector<int> channels;
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (!ReadKeyEventFile(nullptr, folders_.indexPath(TimeLabelsPath(ch))).empty())
            channels.push_back(ch);
    ChannelAutoplay *playback = services_.playback;
    const int spacing = services_.autoplaySpacingMs;
    QPointer<CViewerDlg> self(this);
    autoplay_ = std::thread([this, self, channels, playback, spacing] {
        for (size_t k = 0; k < channels.size(); ++k) {
            // Panes go by position in the list and not by channel number: channels 2 and 5 take
            // AutoplayPane(0) and AutoplayPane(1).
            const int pane = AutoplayPane(static_cast<int>(k));
            const int channel = channels[k];
            PostToGuiThread([self, playback, pane, channel] {
                if (playback != nullptr)
                    playback->PlayChannel(pane, channel);
                else if (self)
                    self->PlayChannel(pane, channel);
            });
            std::unique_lock<std::mutex> lock(autoplayLock_);
            // Waits out the spacing but ends at once on a stop. The flag is tested before the wait
            // too, so a stop set earlier isn't missed.
            if (autoplayWake_.wait_for(lock, std::chrono::milliseconds(spacing),
                                       [this] { return autoplayStop_; }))
                return;
        }
    });
}

void CViewerDlg::StopAutoplay() {
    {
        // The flag changes under the lock, or the notice could fall between the thread's test and
        // its sleep and be lost.
        std::lock_guard<std::mutex> hold(autoplayLock_);
        autoplayStop_ = true;
    }
    autoplayWake_.notify_all();
    // A second call, from the destructor after CloseProgram, finds nothing to join.
    if (autoplay_.joinable()) autoplay_.join();
}

void CViewerDlg::RebuildHiddenFlags() {
    // All cleared, then every enlarged pane marks the panes it covers.
    for (auto &flag : paneFlags_.hidden) flag.store(0);
    for (const CVideoPanel *p : panes_)
        if (p != nullptr)
            for (int covered : p->coveredPanes())
                if (covered >= 0 && covered < kPaneCount) paneFlags_.hidden[covered].store(1);
}

void CViewerDlg::changeEvent(QEvent *event) {
    if (event->type() == QEvent::WindowStateChange) {
        const bool nowMinimised = (windowState() & Qt::WindowMinimized) != 0;
        // Only a real change acts, since other state changes, such as maximising, send the same
        // event.
        if (nowMinimised != minimised_) {
            minimised_ = nowMinimised;
            if (minimised_)
                for (auto &flag : paneFlags_.hidden) flag.store(1);
            else
                RebuildHiddenFlags();
        }
    }
    CSkinDialog::changeEvent(event);
}

void CViewerDlg::mousePressEvent(QMouseEvent *event) {
    // In full screen the press is swallowed, so the base dialog doesn't act on it.
    if (fullScreen_.active() && isVisible()) {
        event->accept();
        return;
    }
    CSkinDialog::mousePressEvent(event);
}

void CViewerDlg::closeEvent(QCloseEvent *event) {
    CloseProgram();
    event->accept();
}

void CViewerDlg::CloseProgram() {
    if (closing_) return;
    // Set before the work starts, so a close event arriving during shutdown returns at once.
    closing_ = true;
    // Autoplay ends first, so that it doesn't post further channels while the shutdown runs.
    StopAutoplay();
    RunShutdown(*this);
}

void CViewerDlg::setProgramClosing() { programClosing_.store(true); }

bool CViewerDlg::stopRecorders() {
    bool stopped = false;
    for (auto &recorder : recorders_) {
        if (recorder && recorder->recording()) {
            recorder->StopRecording(Now());
            stopped = true;
        }
    }
    return stopped;
}

void CViewerDlg::hangUpDialUp() {
    if (sessions_) sessions_->dialUp().HangUpAtClose();
}

// pane must be a valid index from 0 to kPaneCount - 1, as it goes straight into the flag array.
bool CViewerDlg::paneSessionActive(int pane) { return paneFlags_.sessionActive[pane].load() != 0; }

void CViewerDlg::stopPaneDisplay(int pane) {
    // The session clears the pane's active flag when it has ended.
    if (services_.sessions != nullptr)
        services_.sessions->StopDisplay(pane);
    else if (sessions_)
        sessions_->StopDisplay(pane);
}

// Blocks the calling thread; on the GUI thread no events are handled meanwhile.
void CViewerDlg::sleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace nw
