/*
 * Plays a GIF by composing its frames one after another onto a canvas that paintEvent draws over
 * the backdrop. Visibility drives playback: setVisible starts and stops a single-shot timer, and
 * each tick runs AdvanceFrame, which composes the next frame, asks for a repaint and sets the
 * timer again. Frames build on what the canvas already holds, so they must be composed in order,
 * and going back to the start means clearing the canvas through Rewind.
 */
#include "skinning/animated_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "skinning/skin_file.h"

namespace nw {

QSize AnimationCanvasSize(const GifAnimation &animation) {
    int w = animation.width, h = animation.height;
    if (w <= 0 || h <= 0) {
        for (const auto &f : animation.frames) {
            // The sum is taken in 64 bits because x + width could overflow an int, and it is
            // capped before it is narrowed again: x 2000 with width 100 gives 2048.
            w = std::max<int64_t>(w, std::min<int64_t>(int64_t{f->x} + f->width, CAnimatedPicture::kMaxSide));
            h = std::max<int64_t>(h,
                                  std::min<int64_t>(int64_t{f->y} + f->height, CAnimatedPicture::kMaxSide));
        }
    }
    return QSize(std::clamp(w, 1, CAnimatedPicture::kMaxSide), std::clamp(h, 1, CAnimatedPicture::kMaxSide));
}

CAnimatedPicture *CAnimatedPicture::Create(QWidget *parent, int id,
                                           std::shared_ptr<const GifAnimation> animation, int x, int y) {
    if (animation == nullptr || animation->frameCount() == 0) return nullptr;
    return Make(parent, id, std::move(animation), x, y);
}

CAnimatedPicture *CAnimatedPicture::Make(QWidget *parent, int id,
                                         std::shared_ptr<const GifAnimation> animation, int x, int y) {
    // An empty animation stands in for null, so the other methods can use animation_ without
    // testing it.
    if (animation == nullptr) animation = std::make_shared<GifAnimation>();
    QSize size = animation->frameCount() > 0 ? AnimationCanvasSize(*animation) : QSize(0, 0);
    auto *picture = new CAnimatedPicture(parent, std::move(animation), size);
    picture->controlId = id;
    picture->setGeometry(BoundedRect(x, y, size.width(), size.height()));
    return picture;
}

CAnimatedPicture::CAnimatedPicture(QWidget *parent, std::shared_ptr<const GifAnimation> animation, QSize size)
    : QWidget(parent), animation_(std::move(animation)) {
    // Without frames the canvas stays null, which Rewind and Compose take as nothing to draw.
    if (!size.isEmpty()) canvas_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // Hidden explicitly, so that showing the parent does not show the picture as well. The base
    // call skips this class's own start and stop of the frames.
    QWidget::setVisible(false);
    // Frames can have different delays, so the timer fires once and Schedule sets it anew for each
    // frame.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CAnimatedPicture::AdvanceFrame);
    Rewind();
}

CAnimatedPicture::~CAnimatedPicture() { StopThread(); }

void CAnimatedPicture::Rewind() {
    current_ = 0;
    repeats_ = 0;
    if (canvas_.isNull()) return;
    canvas_.fill(Qt::transparent);
    beforeFrame_ = QImage();
    // With no composed frame on record, Compose skips the undo step and draws on the cleared
    // canvas.
    composed_ = -1;
    Compose(0);
}

void CAnimatedPicture::Show() {
    // QWidget::show calls the virtual setVisible, and that is where the frames start.
    show();
    raise();
}

void CAnimatedPicture::Hide() { hide(); }

void CAnimatedPicture::setVisible(bool visible) {
    // A picture without frames has no window to show.
    if (visible && animation_->frameCount() == 0) return;
    if (!visible) StopThread();
    QWidget::setVisible(visible);
    if (visible) StartThread();
}

void CAnimatedPicture::MoveTo(int x, int y) { move(x, y); }

void CAnimatedPicture::StartThread() {
    // The running_ test keeps a repeated start from beginning the current frame's delay again.
    if (running_ || animation_->frameCount() <= 1) return;
    running_ = true;
    update();
    Schedule();
}

void CAnimatedPicture::StopThread() {
    if (!running_) return;
    timer_.stop();
    running_ = false;
}

int CAnimatedPicture::frameDelay() const {
    // Also covers an animation without frames, where current_ is 0 and there is nothing to index.
    if (current_ >= animation_->frameCount()) return kDefaultDelayMs;
    int delay = animation_->frames[current_]->delay;
    return delay > 0 ? delay : kDefaultDelayMs;
}

void CAnimatedPicture::Schedule() { timer_.start(frameDelay()); }

void CAnimatedPicture::AdvanceFrame() {
    if (!running_) return;
    const int count = animation_->frameCount();
    if (current_ >= count - 1) {
        ++repeats_;
        // A repeatCount of 0 plays without end. With 3, the tick after the last frame of the third
        // pass stops playback and shows frame 0 again; the counters are then reset, so a later
        // start plays all three passes.
        if (animation_->repeatCount != 0 && repeats_ >= animation_->repeatCount) {
            running_ = false;
            Rewind();
            update();
            return;
        }
        current_ = 0;
    } else {
        ++current_;
    }
    Compose(current_);
    update();
    Schedule();
}

void CAnimatedPicture::Compose(int index) {
    if (index < 0 || index >= animation_->frameCount() || canvas_.isNull()) return;
    // Undo the frame on show first, as it asked.
    if (composed_ >= 0 && composed_ < animation_->frameCount()) {
        const GifFrame &last = *animation_->frames[composed_];
        if (last.disposalMethod == 2) {
            QPainter p(&canvas_);
            // Source mode replaces the pixels; under the default mode, painting a transparent
            // colour would change nothing.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(QRect(last.x, last.y, last.width, last.height), Qt::transparent);
        } else if (last.disposalMethod == 3 && !beforeFrame_.isNull()) {
            canvas_ = beforeFrame_;
        }
    }
    const GifFrame &f = *animation_->frames[index];
    // Saved after the previous frame is undone and before this one is drawn, so a restore removes
    // this frame's pixels alone.
    beforeFrame_ = f.disposalMethod == 3 ? canvas_.copy() : QImage();
    // The frame's pixels that fall on the canvas, its transparent ones left out.
    const int x0 = std::max(0, f.x), y0 = std::max(0, f.y);
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t{f.x} + f.width, canvas_.width()));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t{f.y} + f.height, canvas_.height()));
    for (int y = y0; y < y1; ++y) {
        auto *line = reinterpret_cast<QRgb *>(canvas_.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            // Canvas coordinates are turned into frame coordinates: a frame at x -5 starts at
            // canvas column 0 with its own column 5.
            const int index8 = f.Pixel(x - f.x, y - f.y);
            if (index8 == f.transparentIndex) continue;
            uint8_t r, g, b;
            f.Colour(index8, r, g, b);
            // qRgb gives full alpha, so the value is valid in the premultiplied format without
            // scaling.
            line[x] = qRgb(r, g, b);
        }
    }
    composed_ = index;
}

void CAnimatedPicture::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!backdrop_.isNull()) painter.drawImage(0, 0, backdrop_);
    painter.drawImage(0, 0, canvas_);
}

void CAnimatedPicture::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) update();
    event->ignore();  // the window under the picture handles the press
}

}  // namespace nw
