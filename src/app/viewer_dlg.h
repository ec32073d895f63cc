// The program's main window: a skinned window holding the sixteen video
// panes. Its start-up chooses the skin and screen mode for the screen, loads
// the skin, binds the controls by name, makes the panes and restores what
// each showed, and loads the local recording list.
#pragma once

#include <QImage>
#include <QTimer>
#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_folders.h"
#include "app/control_refresh.h"
#include "app/full_screen.h"
#include "app/main_window_commands.h"
#include "app/main_window_logic.h"
#include "app/main_window_services.h"
#include "app/pane_layout.h"
#include "app/pane_table.h"
#include "app/screen_saver.h"
#include "app/server_menus.h"
#include "app/settings_dialog_links.h"
#include "app/shutdown.h"
#include "app/skin_options.h"
#include "app/splash_window.h"
#include "app/status_notices.h"
#include "app/time_navigator.h"
#include "app/video_panel.h"
#include "connection/display_host.h"
#include "connection/server_list.h"
#include "dialogs/pos_search_host.h"
#include "recordings/key_events.h"
#include "recordings/local_calendar.h"
#include "recordings/recordings_observer.h"
#include "skinning/skin_dialog.h"

namespace nw {

class ChannelRecorder;
class MainWindowSound;
class CSkinDialogButton;
class CSkinDialogSlider;
class CSkinDialogText;
class CSkinDialogProgress;
class WireCommandSender;
class CTimedMutex;
struct ViewSetter;
class StatusLineSink;
class CLogonDlg;
class CSkinDialogCombo;
class PaneSessions;
class NavigatorLink;
class CPosSearchDlg;
class MainWindowDialogs;

constexpr int kEnableFlagCount = kControlFlagCount;
constexpr int kTimeOffsetTableEntries = 10000;

class CViewerDlg : public CSkinDialog,
                   public PaneHost,
                   public RecordingsObserver,
                   private FullScreenWindow,
                   private ShutdownTarget,
                   private ServerListHost,
                   private PosSearchHost {
    Q_OBJECT
public:
    CViewerDlg(AppFolders &folders, std::atomic<bool> &programClosing, MainWindowServices services = {});
    ~CViewerDlg() override;

    // The whole dialog initialisation: title, server list, splash, skin and
    // panes, local recordings. False when the start-up ended early (the
    // message has been shown and the end of the program asked for).
    bool OnInitDialog() override;
    bool InitDisplayAndSkin();
    void OnSkinLoaded() override;

    void SetFullScreen(bool enter, int width, int height, int bitsPerPixel);
    void ToggleFullScreen(bool enter);
    void LoadLocalFileList();
    void FillServerCombo();
    // Reported turns of the frame jog knob.
    void OnFrameJog(int turns);
    // Brings every control in line with a pane; force reloads the lists even
    // when the pane did not change. From another thread the refresh is posted
    // to the GUI thread (one pending refresh at a time).
    void UpdateControls(int display, bool force = false);
    // What the refresh applied last.
    const ControlView &controlView() const { return view_; }

    // The commands other parts call.
    void SwitchCurrentDisplay(int oldIndex, int newIndex);
    void SelectDisplay(int index);
    void ActivateDisplayWindow(int index);
    int GetSelectedAudioSource() const;
    void EnableSoundCapture(bool on);
    void EnableSoundPlayback(bool on);
    void StartOneShotTimer(int seconds);
    bool timerFired() const { return timerFired_.load(); }
    void SetPlaybackFps(float fps);
    void SetZoomView(int display, double value, bool moveSlider);
    void SetPanView(int display, double value, bool moveSlider);
    void SetTiltView(int display, double value, bool moveSlider);
    void SetRotationView(int display, double value, bool moveSlider);
    void SetBoxView(int display, double value, bool moveSlider);
    void SelectChannel(int camera);
    void SetMarkerMode(bool on);
    void ToggleMotionDisplay();
    void SwitchToLive();
    int localRecordDisplay() const { return localRecordDisplay_; }
    ChannelRecorder *currentRecorder() const { return currentRecorder_; }

    // The server popup menus.
    void AddServerToMenus(const std::string &name);
    void serverAdded(const std::string &name) override { AddServerToMenus(name); }
    void RenameServerInMenus(const std::string &oldName, const std::string &newName);
    const ServerMenus &serverMenus() const { return menus_; }
    ServerMenus &serverMenus() { return menus_; }
    void OnServerMenu(int id);
    void OnDisplayMenu(int id);
    // Shows the pane's menu at a screen point: the servers for an idle pane,
    // the options for a connected one.
    void PopupServerMenu(int pane, const QPoint &globalPos);
    // The status line's notices.
    void ShowStatusNotice(const std::string &text, int milliseconds);

    // The commands' sends (the wire unless a test gives its own).
    void SetCommandSender(CommandSender *sender) { sender_ = sender; }
    CommandSender *commandSender() const { return sender_; }
    // The settings and administration windows.
    MainWindowDialogs &dialogs() const { return *dialogs_; }
    const AppFolders &folders() const { return folders_; }
    // The lines and selections of the lists the window fills.
    struct ListLines {
        std::vector<std::string> lines;
        int selected = -1;
    };
    ListLines listLines(const std::string &name) const;
    void SelectListLine(const std::string &name, int line);

    // The shutdown (the close request and the exit button).
    void CloseProgram();

    // The motion region editor and the record scheduler (children of the window).
    CMotionDetectionDlg *motionEditor() const { return motionDlg_; }
    CRecordSchedulerDlg *recordScheduler() const { return schedulerDlg_; }

    // Connecting and closing the panes; the main window's commands, menus
    // and dialogs call these.
    // Connects the current pane to the server selected in LIST_SERVER.
    void ConnectSelectedServer();
    // Stops the pane's display (ending its POS text first).
    void DisconnectDisplay(int index);
    // Asks first when an instant recording would end, then disconnects.
    void CloseDisplay(int index);
    // The selected line of LIST_SERVER (0 the empty line, -1 none).
    void setServerComboSelection(int line);
    CServerList &serverList() { return *serverList_; }
    // The display engine (null until the start-up has made it).
    PaneSessions *paneSessions() const { return sessions_.get(); }
    // The logon prompt (null until first used).
    CLogonDlg *logonDialog() const { return logonDlg_; }
    // The POS search window for the current pane's display (the pane's "Pos
    // Search" item); null until first used.
    void ShowPosSearch();
    CPosSearchDlg *posSearchDialog() const { return posSearch_; }

    uint32_t clientVersion() const { return version_; }
    bool startupDone() const { return startupDone_; }
    bool fullScreen() const { return fullScreen_.active(); }
    int chosenSkin() const { return choice_.chosenSkin; }
    int fullScreenSkin() const { return choice_.fullScreenSkin; }
    const SkinOptions &skinOptions() const { return options_; }
    const std::vector<DisplayMode> &displayModes() const { return modes_; }
    CVideoPanel *pane(int index) const { return panes_[index]; }
    // The pane whose controls are shown; read from any thread.
    int currentDisplay() const { return currentDisplay_.load(); }
    // Writes every pane's server and camera to videoPanels.dat.
    void SaveVideoPanels();
    PaneFlags &paneFlags() { return paneFlags_; }
    const KeyEventList &localRecordings() const { return localRecordings_; }
    ChannelRecorder *recorder(int channel) const { return recorders_[channel].get(); }
    const std::vector<std::string> &serverComboLines() const { return serverLines_; }
    int serverComboSelection() const { return serverSelection_; }
    const std::array<uint8_t, kEnableFlagCount> &enableFlags() const { return enableFlags_; }
    SplashScreen &splash() { return splash_; }
    // The sound recorder, speaker mixer and sound device.
    const MainWindowSound &sound() const { return *sound_; }
    MainWindowSound &sound() { return *sound_; }

    // Bound controls by name (null when the skin lacks the control).
    CSkinDialogButton *boundButton(const std::string &name) const;
    CSkinDialogSlider *boundSlider(const std::string &name) const;
    CSkinDialogText *boundText(const std::string &name) const;
    CSkinDialogProgress *boundProgress(const std::string &name) const;

    // PaneHost
    const PaneLayouts &paneLayouts() const override { return layouts_; }
    const QImage &idlePicture(bool selected) const override;
    QImage playbackBackdrop(bool small) const override;
    bool refreshingControls() const override { return refreshing(); }
    void paneClicked(int index) override;
    CVideoPanel *panel(int index) const override {
        return index >= 0 && index < kPaneCount ? panes_[index] : nullptr;
    }
    int currentPane() const override { return currentDisplay_.load(); }
    void connectSelectedServer() override { ConnectSelectedServer(); }
    void paneServerChanged() override { SaveVideoPanels(); }
    void paneSessionEnded(int index) override;
    const DisplayContext *displayContext() const override;
    void paneZoomChanged(int index, double zoom) override;
    void paneRotationChanged(int index, double rotation) override;

    // RecordingsObserver: called on the recording thread.
    void LocalRecordingsChanged() override;

    void OnButtonClicked(const std::string &name) override;
    void OnButtonDoubleClicked(const std::string &name) override;
    void OnTrackbarChanged(const std::string &name, int code, int position) override;
    void OnProgressChanged(const std::string &name) override;
    void OnListSelChange(const std::string &name) override;
    // A choice in LIST_SERVER's drop-down becomes the selected server line first.
    void OnListSelChangeByIndex(int index) override;
    // LIST_SERVER's drop-down shows the selected server line.
    void ShowServerSelection();
    void OnRulerTimeSelected(const std::string &name, int seconds, int microseconds) override;
    void OnDateTimeChanged(const std::string &name) override;

    // The two time navigators (playback and record schedule) and the data
    // lock that guards their lists and the display lists they read.
    CTimeNavigator &playbackNavigator() { return *playbackNav_; }
    CTimeNavigator &recordNavigator() { return *recordNav_; }
    CTimedMutex &dataLock() { return dataLock_; }
    // From a session or playback thread: the current display's frame time,
    // which the playback ruler marks and follows while the user is idle.
    void FrameTimeReached(CameraDisplay &display, const Timeval &t);
    // From any thread: a display's lists or events changed; the navigators
    // reload them on the GUI thread.
    void NavigatorListsChanged();
    void OnSkinPaint(QPainter &painter) override;
    // The window's key hook: true when the key is swallowed.
    bool PreTranslateKey(int key);
    // A wheel turn at a point of the window: the first pane holding the point
    // handles it (its result, 0 when nobody took it).
    int RouteWheelTurn(const QPoint &point, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                       int delta);
    void showPaneMenu(int index, const QPoint &globalPos) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // In full screen the window cannot be dragged away.
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // The alarm outputs window follows the window.
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class MotionEditorLink;
    friend class RecordSchedulerLink;
    void CreateSettingsDialogs();
    // FullScreenWindow
    void place(int x, int y, int width, int height) override;
    void screenSize(int &width, int &height) override;
    void setMinimizeEnabled(bool enabled) override;
    void setMaximizeChecked(bool checked) override;
    // ShutdownTarget
    void setProgramClosing() override;
    void hangUpDialUp() override;
    bool inFullScreen() override { return fullScreen_.active(); }
    void leaveFullScreen() override { ToggleFullScreen(false); }
    bool stopRecorders() override;
    void reloadLocalFileList() override { LoadLocalFileList(); }
    int paneCount() override { return kPaneCount; }
    bool paneSessionActive(int pane) override;
    void stopPaneDisplay(int pane) override;
    void closeAviWriters() override;
    void sleepMs(int milliseconds) override;
    // ServerListHost
    int currentPane() override { return currentDisplay_.load(); }
    bool paneConnected(int pane) override;
    float paneScale(int pane) override;
    void setPaneScale(int pane, float scale) override;
    void setPaneServer(int pane, const ServerEntryPtr &entry) override;
    void startSession(int pane, int32_t seconds, int32_t micros, const std::string &name) override;
    void requestLogon(int pane, float scale, const ServerEntryPtr &entry) override;
    void serverFileDamaged() override;
    // PosSearchHost
    std::optional<PosDisplayTables> CurrentPosTables() override;
    std::vector<RecordedFileEntry> CurrentRecordings(int camera) override;
    void JumpToPosVideo(const PosJump &jump) override;
    // Plays a channel's first local recording in a pane (the folder mode's autoplay).
    void PlayChannel(int pane, int channel);
    void CreatePaneSessions();
    void CreateNavigators();
    void BindNavigators();
    void OnNavigatorZoom(const std::string &name);
    bool RouteWheelToRuler(const QPoint &point, int delta);
    // Both navigators take the pane's display (or the local list) when it
    // changed, or always with force.
    void RefreshNavigators(int display, bool force);

    static DisplayModeDriver *ChooseDriver(DisplayModeDriver *given, std::unique_ptr<DisplayModeDriver> &own);
    // Ends the program with the size message unless the picture is exactly
    // the video area's size.
    bool CheckImageSize(const std::string &path, const QImage &image);
    void CreateServerList();
    void ClearBindings();
    void CreatePanes();
    void LoadVideoPanels();
    void CreateRecorders();
    void AskForAutoplay();
    void StartAutoplay();
    void StopAutoplay();
    void RebuildHiddenFlags();
    ScreenInfo CurrentScreen() const;
    std::string SkinFolder() const;
    // The image lock of the panes' displays (null before the display engine
    // exists): a display is not released while it is held, so a command
    // holds it while it uses a pane's display.
    CTimedMutex *ImageLock() const;
    // The pane's display while the pane is connected (null otherwise).
    CameraDisplay *ConnectedDisplay(int pane) const;
    CameraDisplay *CurrentConnected() const { return ConnectedDisplay(currentDisplay_.load()); }
    RefreshInput RefreshInputFor(int display) const;
    void ApplyControlView(const ControlView &v, int display);
    void SetButtonChecked(const char *name, bool on);
    void SetSliderPosition(const char *name, int position);

public:
    // A slider's position and a text's line, when the skin has them.
    void MoveSlider(const char *name, int position) { SetSliderPosition(name, position); }
    void SetText(const char *name, const std::string &text) { SetLabel(name, text); }

private:
    void SetProgressValue(const char *name, int value);
    void SetLabel(const char *name, const std::string &text);
    bool ButtonChecked(const char *name) const;
    void SetListLines(const std::string &name, std::vector<std::string> lines, int selected);
    // Shows a list's lines and selection in the skin's list of that name.
    void ShowList(const std::string &name);
    bool OnFixedButton(const std::string &name);
    // The buttons of the recordings windows (saved clips, file manager,
    // export); handled without the displays' lock, as they may run a modal window.
    bool OnRecordingsButton(const std::string &name);
    void OnCameraCommand(const std::string &name);
    void PressLocalRecord();
    void PressAudioSend();
    void AudioLineChosen(int line);
    void ShowAbout();
    void SetUpCommands();
    void SetView(int display, double value, bool moveSlider, const ViewSetter &setter);
    void EndCommands();

    AppFolders &folders_;
    std::atomic<bool> &programClosing_;
    MainWindowServices services_;
    std::unique_ptr<DisplayModeDriver> ownModes_;
    DisplayModeDriver *modeDriver_ = nullptr;
    std::unique_ptr<ScreenSaverBlock> screenSaver_;
    std::unique_ptr<YesNoPrompt> ownPrompt_;
    std::unique_ptr<CServerList> serverList_;

    uint32_t version_ = 0;
    bool startupDone_ = false;
    ScreenInfo startScreen_;
    QRect startRect_;
    std::atomic<int> currentDisplay_{0};
    std::array<uint8_t, kEnableFlagCount> enableFlags_{};
    bool minimised_ = false;
    bool autoplayAsked_ = false;
    bool closing_ = false;

    std::unique_ptr<MainWindowSound> sound_;

    // Before the display engine: the sessions reach the editor until they end.
    MotionEditorLink motionLink_{*this};
    RecordSchedulerLink schedulerLink_{*this};
    CMotionDetectionDlg *motionDlg_ = nullptr;     // a child window
    CRecordSchedulerDlg *schedulerDlg_ = nullptr;  // a child window

    SystemLocalCalendar calendar_;
    std::array<std::unique_ptr<ChannelRecorder>, kChannelCount> recorders_;
    // Before the sessions, which reach the navigators until they end.
    CTimedMutex dataLock_;
    std::unique_ptr<CTimeNavigator> playbackNav_, recordNav_;
    std::unique_ptr<NavigatorLink> playbackLink_, recordLink_;
    bool localListShown_ = false;
    std::atomic<int32_t> lastRulerSecond_{0};
    ChannelRecorder *currentRecorder_ = nullptr;
    // After the recorders: the sessions hand frames to the local recorder.
    std::unique_ptr<PaneSessions> sessions_;
    CLogonDlg *logonDlg_ = nullptr;       // a child window, made on first use
    CPosSearchDlg *posSearch_ = nullptr;  // likewise
    std::unique_ptr<MainWindowDialogs> dialogs_;
    KeyEventList localRecordings_;
    std::mutex localRecordingsLock_;

    std::vector<DisplayMode> modes_;
    SkinOptions options_;
    SkinChoice choice_;
    FullScreenSwitch fullScreen_;

    int openFilePanBottom_ = -1;
    int openRecPanBottom_ = -1;
    QColor borderColour_{160, 160, 160};
    QImage over_;
    std::array<QImage, 6> instructionPictures_;
    QImage vendorMain_, vendorOver_;
    bool vendorLogos_ = false;

    std::map<std::string, CSkinDialogButton *> buttons_;
    std::map<std::string, CSkinDialogSlider *> sliders_;
    std::map<std::string, CSkinDialogText *> texts_;
    std::map<std::string, CSkinDialogProgress *> progresses_;

    PaneLayouts layouts_{};
    PaneFlags paneFlags_;
    std::array<CVideoPanel *, kPaneCount> panes_{};

    std::vector<std::string> serverLines_;
    int serverSelection_ = -1;
    CSkinDialogCombo *serverCombo_ = nullptr;  // LIST_SERVER (null: not in the skin)
    FrameJog frameJog_;
    SplashScreen splash_;

    // Commands.
    std::unique_ptr<WireCommandSender> wireSender_;
    CommandSender *sender_ = nullptr;
    ControlView view_;
    std::atomic<bool> refreshPosted_{false};
    int localRecordDisplay_ = -1;
    std::atomic<bool> timerFired_{true};
    QTimer timer1_;
    bool listValid_ = true;
    QPoint lastMouse_;
    std::map<std::string, ListLines> lists_;
    ServerMenus menus_;
    std::unique_ptr<StatusLineSink> statusLine_;
    std::unique_ptr<StatusNotices> notices_;

    std::thread autoplay_;
    std::mutex autoplayLock_;
    std::condition_variable autoplayWake_;
    bool autoplayStop_ = false;
};

}  // namespace nw
