// One of the sixteen video panes of the main window: shows the picture its
// display's session presents, or, when idle, the skin under its place with
// its title and server name.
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
#include "display/display_pane.h"
#include "display/presenter.h"

namespace nw {

struct CameraDisplay;
class CAnimatedPicture;
class CPPTooltip;
class GifAnimation;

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
    virtual bool refreshingControls() const = 0;
    virtual void paneClicked(int index) = 0;
};

class CVideoPanel : public QWidget, public Presenter, public DisplayPane {
    Q_OBJECT
public:
    CVideoPanel(PaneHost &host, PaneFlags &flags, int index, QWidget *parent);
    ~CVideoPanel() override;

    int index() const { return index_; }
    const std::string &title() const { return title_; }
    float scale() const { return scale_; }
    bool selected() const { return selected_; }
    void setSelected(bool on);

    // Copies the pane's rectangle at its scale from the layout table and moves
    // the window there.
    void UpdatePlacement();
    int x() const { return x_; }
    int y() const { return y_; }

    // The server and camera shown ("" no server); restoring connects nothing.
    void setServer(const std::string &name) { server_ = name; update(); }
    const std::string &server() const { return server_; }
    void setCamera(int camera) { camera_.store(camera); }
    int camera() const { return camera_.load(); }

    // The session's display, set while one is attached (null when idle).
    void attachDisplay(CameraDisplay *display);
    CameraDisplay *display() const { return display_.load(); }
    // On the user-interface thread: the connecting state, with its animation
    // playing over the pane's top-left corner while it lasts.
    void ShowConnecting(bool on);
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

    int selectedRecording = -1;
    int selectedSchedule = -1;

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

private:
    PaneHost &host_;
    PaneFlags &flags_;
    const int index_;
    std::string title_;
    std::string statusText_ = "Connecting...";
    std::string server_;
    std::atomic<int> camera_{0};
    float scale_ = 0.5f;
    bool selected_ = false;
    int x_ = 0, y_ = 0;
    std::atomic<int> width_{-1}, height_{-1};
    std::atomic<CameraDisplay *> display_{nullptr};
    std::atomic<bool> connected_{false};
    std::atomic<bool> connecting_{false};
    CAnimatedPicture *connectingAnimation_ = nullptr;  // a child, made on first use
    CPPTooltip *tooltip_ = nullptr;                    // made on first use

    mutable std::mutex pictureLock_;
    QImage picture_;  // the last presented back surface part
    QRect pictureDest_;
    std::vector<MotionBlob> blobs_;
};

}  // namespace nw
