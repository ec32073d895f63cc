/*
 * Carries pictures from a display's session thread to the screen and turns mouse input on the pane
 * into camera or view changes. present() copies a surface into picture_ under pictureLock_ and
 * posts a repaint, and paintEvent later draws it on the GUI thread. The atomics display_,
 * connected_ and connecting_ decide which look is painted and which mouse actions apply. SetScale
 * works with the other panes through the host and the shared hidden flags, so each enlarged pane
 * can later bring back those it covered. Work on widgets that may start on another thread goes
 * through PostToGuiThread.
 */
#include "app/video_panel.h"
#include "app/pane_view_editing.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "connection/camera_display.h"
#include "connection/view_parameters.h"
#include "display/surface.h"
#include "display/surface_readback.h"
#include "display/video_output.h"
#include "skinning/animated_picture.h"
#include "skinning/colour_ref.h"
#include "skinning/gif_reader.h"
#include "skinning/gui_thread.h"
#include "skinning/tooltip.h"

namespace nw {
namespace {

// Colours of the pane's texts and frame (red in the low byte).
constexpr ColourRef kNameColour = 0xC8C8C8;
constexpr ColourRef kTextColour = 0x008C8C;
constexpr ColourRef kSelectedFrame = 0x009696;

// Play modes of a display: live video, playback stopped, playing a recording.
constexpr int kModePlaying = 2;
constexpr int kPtzRight = 0x2;  // the user's access flag for steering cameras

// Unpacks red from the low byte, so 0x008C8C becomes red 140, green 140, blue 0, a dark yellow.
QColor ToQColor(ColourRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Needs low <= high. A NaN comes out as high, because every comparison with it is false.
double Clamp(double v, double low, double high) { return std::max(low, std::min(high, v)); }

}  // namespace

// The static local is filled on the first call and its initialisation is thread-safe, so the file
// is read once. Callers get a const object because all of them share it.
std::shared_ptr<const GifAnimation> ConnectingAnimation() {
    static const std::shared_ptr<const GifAnimation> animation = [] {
        auto a = std::make_shared<GifAnimation>();
        a->Load("skin/connecting.gif");
        return a;
    }();
    return animation;
}

// The pane is not placed here: width_ and height_ stay at -1 until UpdatePlacement runs, at the
// latest from the first paint that gets past the hidden check. Titles count from 1, so index 0 is
// "Display 1".
CVideoPanel::CVideoPanel(PaneHost &host, PaneFlags &flags, int index, QWidget *parent)
    : QWidget(parent), host_(host), flags_(flags), index_(index) {
    char title[32];
    std::snprintf(title, sizeof title, "Display %d", index + 1);
    title_ = title;
    flags_.sessionActive[index].store(0);
    // Qt no longer clears the background before a paint, so whatever look paintEvent chooses has
    // to cover the whole pane or old pixels remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves must arrive without a button held too: mouseMoveEvent then keeps the drag anchor under
    // the pointer.
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
}

CVideoPanel::~CVideoPanel() = default;

void CVideoPanel::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    update();
}

// width_ and height_ are atomics because the session thread reads them through width() and
// height(), where it must not ask the widget. x_ and y_ also tell paintEvent which part of the
// skin lies under the pane.
void CVideoPanel::UpdatePlacement() {
    const PaneRect &r = host_.paneLayouts()[index_][ScaleLevel(scale_.load())];
    x_ = r.x;
    y_ = r.y;
    width_.store(r.width);
    height_.store(r.height);
    setGeometry(r.x, r.y, r.width, r.height);
}

// Moves only the window. The stored rectangle keeps its old values until UpdatePlacement, which
// SetScale calls afterwards.
void CVideoPanel::moveTo(int level) {
    const PaneRect &r = host_.paneLayouts()[index_][level];
    setGeometry(r.x, r.y, r.width, r.height);
    update();
}

// The flag is cleared before show(), since paintEvent draws nothing while it is set.
void CVideoPanel::unhide() {
    if (flags_.hidden[index_].load() != 0) {
        flags_.hidden[index_].store(0);
        show();
    }
}

// Called on the pane being covered. Its index goes into the enlarged pane's list, from which that
// pane's next SetScale shows it again.
void CVideoPanel::hideBehind(CVideoPanel &enlarged) {
    hide();
    flags_.hidden[index_].store(1);
    enlarged.hiddenPanes_.push_back(index_);
}

// First undoes the previous enlargement, then applies the new scale, then shrinks or hides the
// neighbours. scale_ must be stored before the neighbours are handled: a neighbour shrunk from
// here runs this same method, and would call back if it still saw this pane enlarged.
void CVideoPanel::SetScale(float scale) {
    for (int i : hiddenPanes_) {
        // A covered pane may have shown itself since, through its own SetScale, and then needs
        // nothing.
        if (flags_.hidden[i].load() == 0) continue;
        flags_.hidden[i].store(0);
        if (CVideoPanel *p = host_.panel(i)) p->show();
    }
    hiddenPanes_.clear();
    scale_.store(scale);
    // Panes form groups of four by index: pane 6 gives 4 * (6 / 4) = 4, so its group is panes 4 to
    // 7.
    const int group = 4 * (index_ / 4);
    const int level = ScaleLevel(scale);
    unhide();
    moveTo(level);
    if (level == 0) {
        for (int i = group; i < group + 4; ++i) {
            CVideoPanel *p = i == index_ ? nullptr : host_.panel(i);
            if (p != nullptr && flags_.hidden[i].load() == 0 && p->scale() > 0.5f) p->SetScale(0.5f);
        }
    } else {
        // At level 1, pane 6 covers panes 4 to 7; at a higher level it covers all kPaneCount
        // panes.
        const int first = level == 1 ? group : 0, last = level == 1 ? group + 4 : kPaneCount;
        for (int i = first; i < last; ++i) {
            CVideoPanel *p = i == index_ ? nullptr : host_.panel(i);
            // Panes already hidden are skipped and so not added to this list; a later scale change
            // here will not show them.
            if (p != nullptr && flags_.hidden[i].load() == 0) p->hideBehind(*this);
        }
    }
    raise();
    UpdatePlacement();
    CameraDisplay *d = display_.load();
    if (d != nullptr && host_.displayContext() != nullptr) {
        const ViewParameters view(*host_.displayContext());
        view.layoutDisplay(*d);
        if (connected_.load()) view.setDisplayScale(*d, scale);
    }
    if (parentWidget() != nullptr) parentWidget()->update();
}

// server_ is set before the host is told, so a host that reads the pane while saving sees the new
// entry.
void CVideoPanel::SetServer(const ServerEntryPtr &entry) {
    server_ = entry;
    host_.paneServerChanged();
    update();
}

void CVideoPanel::restoreServer(const ServerEntryPtr &entry) {
    server_ = entry;
    update();
}

// Passing null drops the connection state and the last picture. The flags are cleared before the
// picture so that a paint in between already takes the idle look.
void CVideoPanel::attachDisplay(CameraDisplay *display) {
    display_.store(display);
    if (display != nullptr) {
        flags_.sessionActive[index_].store(1);
    } else {
        connected_.store(false);
        connecting_.store(false);
        // The animation is a window: it is hidden on the user-interface thread.
        QPointer<CVideoPanel> self(this);
        // By the time this runs the pane may be gone or a new connection may have begun. The
        // QPointer covers the first case, the second look at connecting_ the other.
        PostToGuiThread([self] {
            if (self && self->connectingAnimation_ != nullptr && !self->connecting_.load()) {
                self->connectingAnimation_->Hide();
            }
        });
        std::lock_guard<std::mutex> hold(pictureLock_);
        picture_ = QImage();
    }
    invalidate();
}

// Switching off means success, as it sets connected_. An attempt that fails has to end through
// clearConnectionFlags, Disconnect or attachDisplay(nullptr) instead.
void CVideoPanel::ShowConnecting(bool on) {
    connecting_.store(on);
    if (on) statusText_ = kConnectingText;  // a new connection's progress starts afresh
    if (!on) connected_.store(true);
    if (on && connectingAnimation_ == nullptr) {
        connectingAnimation_ = CAnimatedPicture::Make(this, 0, ConnectingAnimation(), 0, 0);
    }
    if (connectingAnimation_ != nullptr) {
        if (on) {
            connectingAnimation_->MoveTo(0, 0);
            connectingAnimation_->Show();
        } else {
            connectingAnimation_->Hide();
        }
    }
    invalidate();
}

CPPTooltip &CVideoPanel::tooltip() {
    if (tooltip_ == nullptr) {
        tooltip_ = new CPPTooltip(this);
        tooltip_->Create(this, false);
        tooltip_->SetDelayTime(CPPTooltip::kDelayInitial, 0);
        tooltip_->SetBehaviour(kTipNoAutoPop);
    }
    return *tooltip_;
}

void CVideoPanel::RegisterTooltip(const std::string &text, uint32_t id, const QRect *rect) {
    tooltip().UpdateTool(this, id, text, rect != nullptr ? *rect : QRect(), QImage());
}

// Leaves display_ and picture_ alone. With connected_ false the picture is not drawn, and while a
// display is still attached the idle look shows statusText_ in place of the title.
void CVideoPanel::clearConnectionFlags() {
    connected_.store(false);
    connecting_.store(false);
    invalidate();
}

void CVideoPanel::SetStatusText(const std::string &text) {
    statusText_ = text;
    update();
}

// State is cleared at once on the calling thread and the widget work is posted, so the flags are
// already down when the host hears that the session ended. imageMutex is released before
// pictureLock_ is taken; the two are not nested here.
void CVideoPanel::Disconnect() {
    CameraDisplay *d = display_.load();
    if (d != nullptr) {
        // The display's own id picks the flag to clear; an id outside 0 to kPaneCount - 1 falls
        // back to this pane's index.
        flags_.sessionActive[d->displayId >= 0 && d->displayId < kPaneCount ? d->displayId : index_].store(0);
        // The display pointer is cleared under the image lock, which painting
        // and the stop request hold while they use the display.
        TimedLock hold(d->imageMutex);
        display_.store(nullptr);
    }
    connected_.store(false);
    connecting_.store(false);
    {
        std::lock_guard<std::mutex> hold(pictureLock_);
        picture_ = QImage();
        blobs_.clear();
    }
    QPointer<CVideoPanel> self(this);
    PostToGuiThread([self] {
        if (!self) return;
        if (self->connectingAnimation_ != nullptr) self->connectingAnimation_->Hide();
        self->host_.paneSessionEnded(self->index_);
        self->UpdateCursor();
        self->update();
    });
}

void CVideoPanel::ScreenModeChanged() {
    CameraDisplay *display = display_.load();
    if (display != nullptr && display->videoOutput != nullptr)
        display->videoOutput->reinitRequested.store(true);
}

// True in a playback mode, stopped or playing, while no recording is chosen (-1).
bool CVideoPanel::showsStatistics() const {
    CameraDisplay *display = display_.load();
    return selectedRecording == -1 && display != nullptr && display->mode.load() != 0;
}

// QWidget::update() belongs to the GUI thread, so the request is posted, and dropped if the pane
// has been destroyed by then.
void CVideoPanel::invalidate() {
    QPointer<CVideoPanel> self(this);
    PostToGuiThread([self] {
        if (self) self->update();
    });
}

// The blobs are copied, so the caller's array need only last for the call. A negative count
// empties the list.
void CVideoPanel::setMotionBlobs(const MotionBlob *blobs, int count) {
    std::lock_guard<std::mutex> hold(pictureLock_);
    blobs_.assign(blobs, blobs + (count > 0 ? count : 0));
}

// Reading the surface happens before the lock is taken, and only the finished image is moved in
// under it, so painting is not held up by the copy. Picture and destination change together, which
// keeps a paint from mixing two frames. A source outside the surface fails and leaves the previous
// picture in place.
PresentResult CVideoPanel::present(const Surface &back, const Rect &source, const Rect &dest) {
    if (!RectInsideSurface(back, source)) return PresentResult::Failed;
    QImage image(source.width(), source.height(), QImage::Format_RGB32);
    // The row length is passed in pixels: RGB32 takes 4 bytes per pixel, hence bytesPerLine() / 4.
    ReadSurfaceRgb32(back, source, reinterpret_cast<uint32_t *>(image.bits()),
                     static_cast<size_t>(image.bytesPerLine()) / 4);
    {
        std::lock_guard<std::mutex> hold(pictureLock_);
        picture_ = std::move(image);
        pictureDest_ = QRect(dest.left, dest.top, dest.width(), dest.height());
    }
    invalidate();
    return PresentResult::Ok;
}

// QImage shares its data on copy, so this is cheap and the caller's image stays valid after the
// next present().
QImage CVideoPanel::presentedPicture() const {
    std::lock_guard<std::mutex> hold(pictureLock_);
    return picture_;
}

// Picks one of three looks: statistics, the presented picture, or the idle skin with its texts. A
// connected pane with no picture yet falls through to the idle look, and the selection frame goes
// on top of any of them.
void CVideoPanel::paintEvent(QPaintEvent *) {
    if (flags_.hidden[index_].load() != 0 || host_.refreshingControls()) return;
    if (width_.load() == -1) UpdatePlacement();
    QPainter p(this);
    // Qualified on purpose: the class's own width() and height() return the stored layout size,
    // while drawing needs the widget's real one.
    const int w = QWidget::width(), h = QWidget::height();
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    CameraDisplay *display = display_.load();
    bool drewPicture = false;
    if (showsStatistics()) {
        const QImage large = host_.playbackBackdrop(false);
        // The small backdrop is used when the pane is narrower than the large one. A null large
        // image has width 0, so it is kept and the pane is filled black.
        const QImage backdrop = w < large.width() ? host_.playbackBackdrop(true) : large;
        if (!backdrop.isNull())
            p.drawImage(rect(), backdrop);
        else
            p.fillRect(rect(), Qt::black);
        p.setPen(ToQColor(kTextColour));
        QRect box(w / 2 - 100, h / 2 - 20, 200, 16);
        char line[64];
        std::snprintf(line, sizeof line, "New Video Files: %d", newCount.load());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, line);
        box.translate(0, 20);
        std::snprintf(line, sizeof line, "Unviewed Video Files: %d", unviewedCount.load());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, line);
        if (connected_.load() && display != nullptr && display->localFile == 0) {
            box.translate(0, 20);
            std::snprintf(line, sizeof line, "Space Left On Disk: %.1f MB", display->diskUsage * 0.001);
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, line);
        }
        drewPicture = true;
    } else if (connected_.load() && display != nullptr) {
        std::lock_guard<std::mutex> hold(pictureLock_);
        if (!picture_.isNull()) {
            p.fillRect(rect(), Qt::black);
            p.drawImage(pictureDest_, picture_);
            drewPicture = true;
        }
    }
    if (!drewPicture) {
        const QImage &skin = host_.idlePicture(selected_);
        // The source rectangle starts at the pane's own position, so the skin runs on unbroken
        // from one idle pane to the next.
        if (!skin.isNull())
            p.drawImage(QPoint(0, 0), skin, QRect(x_, y_, w, h));
        else
            p.fillRect(rect(), Qt::black);
        const bool showStatus = connecting_.load() || (display != nullptr && !connected_.load());
        p.setPen(ToQColor(kTextColour));
        p.drawText(QRect(0, h / 2 - 20, w, 16), Qt::AlignCenter,
                   QString::fromStdString(showStatus ? statusText_ : title_));
        if (server_) {
            p.setPen(ToQColor(kNameColour));
            p.drawText(QRect(0, h / 2 + 4, w, 16), Qt::AlignCenter, QString::fromStdString(server_->name));
        }
    }
    if (selected_) {
        p.setPen(ToQColor(kSelectedFrame));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the given size, so w - 1 and h - 1 keep its
        // right and bottom edges inside the pane.
        p.drawRect(0, 0, w - 1, h - 1);
    }
}

// The index is checked against the block's size before the byte is read. Both the camera's byte
// and the user's access flag must allow steering.
bool CVideoPanel::CanSteer(const CameraDisplay &d) {
    return d.cameraByte < d.paramBlock.size() && d.paramBlock[d.cameraByte] != 0 &&
           (d.accessFlags & kPtzRight) != 0;
}

// The order of the tests matters: the server's fisheyeFlag wins over keepDisplay, and both win
// over the display's own fisheyeFlag. Otherwise the hand shows, closed while the left button is
// down.
void CVideoPanel::UpdateCursor() {
    CameraDisplay *d = display_.load();
    if (!connected_.load() || d == nullptr) {
        unsetCursor();
        setCursor(Qt::OpenHandCursor);
        return;
    }
    if (!server_)
        setCursor(leftDown_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else if (server_->fisheyeFlag)
        setCursor(Qt::BlankCursor);
    else if (server_->keepDisplay)
        setCursor(Qt::CrossCursor);
    else if (d->positionReports == 0 && d->fisheyeFlag)
        setCursor(Qt::CrossCursor);
    else
        setCursor(leftDown_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

void CVideoPanel::mousePressEvent(QMouseEvent *event) {
    // The press is the pane's own: it never reaches the main window, whose
    // press would start dragging the whole window.
    event->accept();
    const QPoint at = event->position().toPoint();
    CameraDisplay *d = display_.load();
    // View editing gets the press first. If it takes it, the anchors stay as they were, since the
    // drag then belongs to PaneViewMove.
    if (event->button() == Qt::LeftButton && connected_.load() && d != nullptr && PaneViewPress(*d, at)) {
        // A view or the lens circle was grabbed: the drag edits it.
        leftDown_ = true;
        if (!selected_) host_.paneClicked(index_);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        leftDown_ = true;
        anchorX_ = at.x();
        anchorY_ = at.y();
        if (connected_.load() && d != nullptr) {
            // Pan and tilt are remembered with the anchor, so a drag is computed from its start
            // and rounding does not build up from move to move.
            panAtAnchor_ = d->boxPan;
            tiltAtAnchor_ = d->boxTilt;
            setFocus(Qt::MouseFocusReason);
        } else if (window() != nullptr) {
            window()->activateWindow();
        }
    }
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && !selected_)
        host_.paneClicked(index_);
    UpdateCursor();
}

void CVideoPanel::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() == Qt::LeftButton) leftDown_ = false;
    if (CameraDisplay *d = display_.load(); d != nullptr && event->button() == Qt::LeftButton)
        PaneViewRelease(*d);
    UpdateCursor();
}

// The host call takes no index and connects its selected server. It relies on the first press of
// the double click having selected this pane through paneClicked.
void CVideoPanel::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() == Qt::LeftButton && server_ && display_.load() == nullptr && !connected_.load())
        host_.connectSelectedServer();
}

void CVideoPanel::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    const QPoint at = event->position().toPoint();
    // Taken from the event rather than from the last press, so a release that went elsewhere does
    // not leave a drag running.
    leftDown_ = (event->buttons() & Qt::LeftButton) != 0;
    if (at == lastMove_) return;
    CameraDisplay *d = display_.load();
    const DisplayContext *context = host_.displayContext();
    if (connected_.load() && d != nullptr && context != nullptr && PaneEditsViews(*d)) {
        Qt::CursorShape shape = cursor().shape();
        // When the edit takes the move, UpdateCursor is skipped, as it would replace the shape set
        // here.
        if (PaneViewMove(*d, at, &shape, server(), ViewPeers(), context->clientVersion)) {
            setCursor(shape);
            lastMove_ = at;
            return;
        }
    }
    if (connected_.load() && d != nullptr && context != nullptr) {
        const ViewParameters view(*context);
        if (!leftDown_) {
            if (d->fisheyeFlag) view.calcMagnBox(d->displayId, at.x(), at.y());
            anchorX_ = at.x();
            anchorY_ = at.y();
        } else if ((event->modifiers() & Qt::ControlModifier) == 0 &&
                   (event->buttons() & Qt::MiddleButton) == 0) {
            const int w = std::max(1, width()), h = std::max(1, height());
            if ((d->fisheyeFlag || d->mode.load() != kModePlaying) && CanSteer(*d)) {
                // The distance becomes whole percents of the pane's width, times 20000. In a
                // 320-pixel pane 16 pixels give 1600 / 320 = 5, so 100000. Three pixels give 0 and
                // leave the anchor in place, so slow movement adds up until it reaches one
                // percent.
                const int64_t vx = static_cast<int64_t>((at.x() - anchorX_) * 100 / w) * 20000;
                if (vx != 0) {
                    anchorX_ = at.x();
                    PtzAction(d, vx > 0 ? 8 : 9, 1,
                              static_cast<int32_t>(std::min<int64_t>(std::llabs(vx), INT32_MAX)));
                }
                const int64_t vy = static_cast<int64_t>((at.y() - anchorY_) * 100 / h) * 20000;
                if (vy != 0) {
                    anchorY_ = at.y();
                    PtzAction(d, vy > 0 ? 7 : 6, 1,
                              static_cast<int32_t>(std::min<int64_t>(std::llabs(vy), INT32_MAX)));
                }
            } else {
                const double s = scale_.load();
                {
                    TimedLock hold(d->paramMutex.get());
                    // The degrees a drag across the full view covers, fewer as boxSize grows: 28
                    // gives 200 * 0.005 * 180 = 180, and 200 gives 28 * 0.005 * 180 = 25.2.
                    const double f = (228.0 - d->boxSize) * 0.005 * 180.0;
                    d->boxPan = panAtAnchor_ - (at.x() - anchorX_) / (s * 640.0) * f;
                    d->boxTilt = tiltAtAnchor_ - (at.y() - anchorY_) / (s * 480.0) * f;
                }
                view.updateMagnBox(*d, true);
            }
            if (d->fisheyeFlag) {
                int minX = std::min(anchorX_, at.x()), maxX = std::max(anchorX_, at.x());
                int minY = std::min(anchorY_, at.y()), maxY = std::max(anchorY_, at.y());
                if ((event->buttons() & Qt::RightButton) != 0) {
                    // With the right button held as well, the shorter side grows until the box is
                    // 640:500. A box of 100 by 100 has 0.156 < 0.2, so its width becomes 100 * 640
                    // * 0.002 = 128.
                    if ((maxX - minX) / 640.0 < (maxY - minY) / 500.0)
                        maxX = minX + static_cast<int>((maxY - minY) * 640 * 0.002);
                    else
                        maxY = minY + static_cast<int>((maxX - minX) * 500 * 0.0015625);
                }
                view.setMagnBox(d->displayId, minX, minY, maxX, maxY);
            }
        }
    }
    lastMove_ = at;
    UpdateCursor();
}

// This pane comes first, the others follow in index order. Idle panes are listed too, with a null
// display.
std::vector<PanoPeer> CVideoPanel::ViewPeers() const {
    std::vector<PanoPeer> peers{PanoPeer{display(), server()}};
    for (int i = 0; i < kPaneCount; ++i)
        if (const CVideoPanel *pane = host_.panel(i); pane != nullptr && pane != this)
            peers.push_back(PanoPeer{pane->display(), pane->server()});
    return peers;
}

// A hidden pane passes the turn to the current pane, but only if that one is visible, so the call
// goes on at most once. An unconnected pane returns 1 without doing anything.
int CVideoPanel::HandleWheel(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, int delta) {
    if (flags_.hidden[index_].load() != 0) {
        const int current = host_.currentPane();
        CVideoPanel *p = current != index_ ? host_.panel(current) : nullptr;
        if (p == nullptr || flags_.hidden[current].load() != 0) return 0;
        return p->HandleWheel(modifiers, buttons, delta);
    }
    CameraDisplay *d = display_.load();
    const DisplayContext *context = host_.displayContext();
    if (!connected_.load() || d == nullptr || context == nullptr) return 1;
    host_.paneClicked(index_);
    const bool held = (modifiers & Qt::ControlModifier) != 0 || (buttons & Qt::MiddleButton) != 0;
    if (held && server_ && server_->fisheyeFlag) {
        // One notch of 120 adds 7.2 and the sum is cut to whole degrees: 178 becomes 185, which
        // wraps to -175.
        double rotation = std::trunc(std::trunc(Clamp(server_->rotation, -1e6, 1e6)) + delta * 0.06);
        if (rotation < -179) rotation += 360;
        if (rotation > 180) rotation -= 360;
        server_->rotation = rotation;
        host_.paneRotationChanged(index_, rotation);
    } else if (d->fisheyeFlag && server_) {
        server_->zoom = Clamp(server_->zoom + delta * 0.03, 28.0, 200.0);
        host_.paneZoomChanged(index_, server_->zoom);
    }
    // A steerable camera takes the turn itself at a fixed amount, whatever the size of delta, and
    // the magnify view is left alone.
    if (CanSteer(*d)) {
        PtzAction(d, delta >= 0 ? 5 : 4, 1, 200000);
        return 1;
    }
    double zoom;
    {
        TimedLock hold(d->paramMutex.get());
        // One notch changes the size by 3.6 within 28 to 200. The result is copied under the lock
        // so the host can be told after its release.
        d->boxSize = Clamp(d->boxSize + delta * 0.03, 28.0, 200.0);
        zoom = d->boxSize;
    }
    ViewParameters(*context).updateMagnBox(*d, true);
    if (host_.currentPane() == index_) host_.magnifyZoomChanged(static_cast<int>(zoom));
    return 1;
}

void CVideoPanel::contextMenuEvent(QContextMenuEvent *event) {
    event->accept();
    host_.showPaneMenu(index_, event->globalPos());
}

}  // namespace nw
