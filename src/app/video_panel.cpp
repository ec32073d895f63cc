#include "app/video_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <bit>
#include <cstdio>

#include "connection/camera_display.h"
#include "display/surface.h"
#include "display/surface_readback.h"
#include "display/video_output.h"
#include "skinning/animated_picture.h"
#include "skinning/colour_ref.h"
#include "skinning/gif_reader.h"
#include "skinning/tooltip.h"
#include "skinning/gui_thread.h"

namespace nw {
namespace {

// Colours of the pane's texts and frame (red in the low byte).
constexpr ColourRef kNameColour = 0xC8C8C8;
constexpr ColourRef kTextColour = 0x008C8C;
constexpr ColourRef kSelectedFrame = 0x009696;

QColor ToQColor(ColourRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }


}  // namespace

std::shared_ptr<const GifAnimation> ConnectingAnimation() {
    static const std::shared_ptr<const GifAnimation> animation = [] {
        auto a = std::make_shared<GifAnimation>();
        a->Load("skin/connecting.gif");
        return a;
    }();
    return animation;
}

CVideoPanel::CVideoPanel(PaneHost &host, PaneFlags &flags, int index, QWidget *parent)
    : QWidget(parent), host_(host), flags_(flags), index_(index) {
    char title[32];
    std::snprintf(title, sizeof title, "Display %d", index + 1);
    title_ = title;
    flags_.sessionActive[index].store(0);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

CVideoPanel::~CVideoPanel() = default;

void CVideoPanel::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    update();
}

void CVideoPanel::UpdatePlacement() {
    const PaneRect &r = host_.paneLayouts()[index_][ScaleLevel(scale_)];
    x_ = r.x;
    y_ = r.y;
    width_.store(r.width);
    height_.store(r.height);
    setGeometry(r.x, r.y, r.width, r.height);
}

void CVideoPanel::attachDisplay(CameraDisplay *display) {
    display_.store(display);
    if (display == nullptr) {
        connected_.store(false);
        connecting_.store(false);
        // The animation is a window: it is hidden on the user-interface thread.
        QPointer<CVideoPanel> self(this);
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

void CVideoPanel::ShowConnecting(bool on) {
    connecting_.store(on);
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

void CVideoPanel::ScreenModeChanged() {
    CameraDisplay *display = display_.load();
    if (display != nullptr && display->videoOutput != nullptr) display->videoOutput->reinitRequested.store(true);
}

bool CVideoPanel::showsStatistics() const {
    CameraDisplay *display = display_.load();
    return selectedRecording == -1 && display != nullptr && display->mode.load() != 0;
}

void CVideoPanel::invalidate() {
    QPointer<CVideoPanel> self(this);
    PostToGuiThread([self] {
        if (self) self->update();
    });
}

void CVideoPanel::setMotionBlobs(const MotionBlob *blobs, int count) {
    std::lock_guard<std::mutex> hold(pictureLock_);
    blobs_.assign(blobs, blobs + (count > 0 ? count : 0));
}

PresentResult CVideoPanel::present(const Surface &back, const Rect &source, const Rect &dest) {
    if (!RectInsideSurface(back, source)) return PresentResult::Failed;
    QImage image(source.width(), source.height(), QImage::Format_RGB32);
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

QImage CVideoPanel::presentedPicture() const {
    std::lock_guard<std::mutex> hold(pictureLock_);
    return picture_;
}

void CVideoPanel::paintEvent(QPaintEvent *) {
    if (flags_.hidden[index_].load() != 0 || host_.refreshingControls()) return;
    if (width_.load() == -1) UpdatePlacement();
    QPainter p(this);
    const int w = QWidget::width(), h = QWidget::height();
    bool drewPicture = false;
    if (connected_.load() && display_.load() != nullptr) {
        std::lock_guard<std::mutex> hold(pictureLock_);
        if (!picture_.isNull()) {
            p.fillRect(rect(), Qt::black);
            p.drawImage(pictureDest_, picture_);
            drewPicture = true;
        }
    }
    if (!drewPicture) {
        const QImage &skin = host_.idlePicture(selected_);
        if (!skin.isNull())
            p.drawImage(QPoint(0, 0), skin, QRect(x_, y_, w, h));
        else
            p.fillRect(rect(), Qt::black);
        const bool showStatus = connecting_.load() || (display_.load() != nullptr && !connected_.load());
        QFont font = p.font();
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(ToQColor(kTextColour));
        p.drawText(QRect(0, h / 2 - 20, w, 16), Qt::AlignCenter,
                   QString::fromStdString(showStatus ? statusText_ : title_));
        if (!server_.empty()) {
            p.setPen(ToQColor(kNameColour));
            p.drawText(QRect(0, h / 2 + 4, w, 16), Qt::AlignCenter, QString::fromStdString(server_));
        }
    }
    if (selected_) {
        p.setPen(ToQColor(kSelectedFrame));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, w - 1, h - 1);
    }
}

void CVideoPanel::mousePressEvent(QMouseEvent *event) {
    host_.paneClicked(index_);
    QWidget::mousePressEvent(event);
}

}  // namespace nw
