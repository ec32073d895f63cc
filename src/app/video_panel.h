// One of the sixteen video panes of the main window: shows the picture its
// display's session presents, or, when idle, the skin under its place with
// its title and server name. The pane is laid out at one of three scales (a
// cell, its group's quarter, the whole video area), hiding the panes it
// covers; the mouse selects it, steers PTZ cameras and moves the magnify
// view. A press on a pane never reaches the main window (it would drag it).
#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/pane_layout.h"
#include "app/pane_table.h"
#include "connection/pano_exchange.h"
#include "connection/server_list.h"
#include "display/display_pane.h"
#include "display/presenter.h"

namespace nw {

struct CameraDisplay;
class CAnimatedPicture;
class CPPTooltip;
class GifAnimation;
struct DisplayContext;
class CVideoPanel;

// The panes' connecting animation, read once from "skin/connecting.gif" and
// shared by every pane (no frames when the file is missing).
std::shared_ptr<const GifAnimation> ConnectingAnimation();

// What a pane needs of its main window.
class PaneHost {
public:
    virtual ~PaneHost() = default;
    virtual const PaneLayouts &paneLayouts() const = 0;
    // The skin's Main and Over pictures (idle looks of other and selected panes).
    virtual const QImage &idlePicture(bool selected) const = 0;
    // The playback backdrop of the statistics look (null image: none).
    virtual QImage playbackBackdrop(bool /*small*/) const { return {}; }
    virtual bool refreshingControls() const = 0;
    // A press on a pane that is not selected selects its display.
    virtual void paneClicked(int index) = 0;
    virtual CVideoPanel *panel(int /*index*/) const { return nullptr; }
    virtual int currentPane() const { return 0; }
    // A double click on an idle pane that has a server: connect it.
    virtual void connectSelectedServer() {}
    // The pane's server changed: the pane list is saved.
    virtual void paneServerChanged() {}
    // A pane's session ended (called on the GUI thread).
    virtual void paneSessionEnded(int /*index*/) {}
    // The display operations' context (null while the engine is not up).
    virtual const DisplayContext *displayContext() const { return nullptr; }
    // The main window's zoom and rotation setters for a pane's display.
    virtual void paneZoomChanged(int /*index*/, double /*zoom*/) {}
    virtual void paneRotationChanged(int /*index*/, double /*rotation*/) {}
    // The pane's right-button menu at a screen point.
    virtual void showPaneMenu(int /*index*/, const QPoint & /*globalPos*/) {}
    // The magnify zoom of the current display changed (SLIDER_ZOOM, PROGRESS_ZOOM).
    virtual void magnifyZoomChanged(int /*zoom*/) {}
};

// The status text of a pane that connects, until its dial-up line reports.
inline constexpr char kConnectingText[] = "Connecting...";

class CVideoPanel : public QWidget, public Presenter, public DisplayPane {
    Q_OBJECT
public:
    CVideoPanel(PaneHost &host, PaneFlags &flags, int index, QWidget *parent);
    ~CVideoPanel() override;

    int index() const { return index_; }
    const std::string &title() const { return title_; }
    float scale() const { return scale_.load(); }
    bool selected() const { return selected_; }
    void setSelected(bool on);

    // Copies the pane's rectangle at its scale from the layout table and moves
    // the window there.
    void UpdatePlacement();
    // 0.5, 1.0 or 2.0; an enlarged pane hides the panes it covers until its
    // scale changes again.
    void SetScale(float scale);
    // The panes this one hid when it was enlarged.
    const std::vector<int> &coveredPanes() const { return hiddenPanes_; }
    int x() const { return x_; }
    int y() const { return y_; }

    // The server shown (null: none); saves the pane list and repaints.
    void SetServer(const ServerEntryPtr &entry);
    // Restoring from the pane list: no save.
    void restoreServer(const ServerEntryPtr &entry);
    const ServerEntryPtr &serverEntry() const { return server_; }
    std::string server() const { return server_ ? server_->name : std::string(); }
    void setCamera(int camera) { camera_.store(camera); }
    int camera() const { return camera_.load(); }

    // The session's display, set while one is attached (null when idle).
    void attachDisplay(CameraDisplay *display);
    CameraDisplay *display() const { return display_.load(); }
    // Connecting on; off ends the connecting state, which marks the pane connected.
    void ShowConnecting(bool on);
    void clearConnectionFlags();
    // The text shown while the pane connects (the dial-up progress); GUI thread.
    void SetStatusText(const std::string &text);
    const std::string &statusText() const { return statusText_; }
    // The end of the pane's session, from any thread: the pane is idle again.
    void Disconnect();
    CAnimatedPicture *connectingAnimation() const { return connectingAnimation_; }

    // The pane's own tooltip: plain, shown at once and kept until the pointer
    // leaves its tool. Tools are registered on the pane by id (a rectangle in
    // the pane's coordinates, or the whole pane).
    CPPTooltip &tooltip();
    void RegisterTooltip(const std::string &text, uint32_t id, const QRect *rect = nullptr);
    bool connected() const { return connected_.load(); }
    bool connecting() const { return connecting_.load(); }
    // The screen mode changed: the display's video output rebuilds its surfaces.
    void ScreenModeChanged();
    // A wheel turn over the pane (delta in 1/120 notches); 0 when ignored.
    int HandleWheel(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, int delta);
    bool ShowsStatistics() const { return showsStatistics(); }

    int selectedRecording = -1;
    int selectedSchedule = -1;
    std::atomic<int> unviewedCount{0};
    std::atomic<int> newCount{0};

    // Presenter: called on the display's session thread.
    PresentResult present(const Surface &back, const Rect &source, const Rect &dest) override;
    bool restore() override { return true; }

    // DisplayPane: called on the display's session thread.
    int width() const override { return width_.load(); }
    int height() const override { return height_.load(); }
    bool showsStatistics() const override;
    bool showsAviButtons() const override { return false; }
    void invalidate() override;
    void setMotionBlobs(const MotionBlob *blobs, int count) override;

    // The last picture presented (for checks), empty when none.
    QImage presentedPicture() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // The displays of all panes with their server names (for edited views).
    std::vector<PanoPeer> ViewPeers() const;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void moveTo(int level);
    void unhide();
    void hideBehind(CVideoPanel &enlarged);
    void UpdateCursor();
    // Whether the display's current camera can be steered by this user.
    static bool CanSteer(const CameraDisplay &d);

    PaneHost &host_;
    PaneFlags &flags_;
    const int index_;
    std::string title_;
    std::string statusText_ = kConnectingText;
    ServerEntryPtr server_;
    std::atomic<int> camera_{0};
    std::atomic<float> scale_{0.5f};
    bool selected_ = false;
    int x_ = 0, y_ = 0;
    std::atomic<int> width_{-1}, height_{-1};
    std::atomic<CameraDisplay *> display_{nullptr};
    std::atomic<bool> connected_{false};
    std::atomic<bool> connecting_{false};
    CAnimatedPicture *connectingAnimation_ = nullptr;  // a child, made on first use
    CPPTooltip *tooltip_ = nullptr;                    // made on first use
    std::vector<int> hiddenPanes_;

    // The mouse.
    bool leftDown_ = false;
    int anchorX_ = 0, anchorY_ = 0;
    double panAtAnchor_ = 0.0, tiltAtAnchor_ = 0.0;
    QPoint lastMove_{-1, -1};

    mutable std::mutex pictureLock_;
    QImage picture_;  // the last presented back surface part
    QRect pictureDest_;
    std::vector<MotionBlob> blobs_;
};

}  // namespace nw
