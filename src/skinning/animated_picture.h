// A child window that plays an animated GIF. Its frames advance on a timer of
// the user-interface thread (no worker ever touches the window); each frame
// is composed onto the picture's own canvas with the file's transparency and
// disposal, so frames that draw only what changed show whole pictures.
//
//   auto gif = std::make_shared<GifAnimation>();
//   gif->Load("skin/connecting.gif");
//   CAnimatedPicture *busy = CAnimatedPicture::Create(pane, 0, gif, 0, 0);
//   if (busy) busy->Show();   // plays until Hide()
#pragma once

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "skinning/gif_reader.h"
#include "skinning/skin_control.h"
#include "skinning/skin_kinds.h"

namespace nw {

class CAnimatedPicture : public QWidget, public SkinControl {
    Q_OBJECT
public:
    // The largest canvas side; a file announcing more is drawn cut.
    static constexpr int kMaxSide = 2048;
    // A frame without a delay of its own stays up this long.
    static constexpr int kDefaultDelayMs = 100;

    // A hidden child of parent at (x, y), sized to the animation's logical
    // screen; null when the animation has no frame.
    static CAnimatedPicture *Create(QWidget *parent, int id, std::shared_ptr<const GifAnimation> animation,
                                    int x, int y);
    // The same, but an animation without frames still gives a picture: one
    // that is never shown (a skin names its animations even when their file
    // is missing).
    static CAnimatedPicture *Make(QWidget *parent, int id, std::shared_ptr<const GifAnimation> animation,
                                  int x, int y);
    ~CAnimatedPicture() override;

    static constexpr SkinKind kKind = SkinKind::Animation;

    QWidget &widget() override { return *this; }
    // Showing starts the frames and hiding stops them, whoever shows or
    // hides the window (its panel does).
    void setVisible(bool visible) override;

    // Shows the window and starts the frames; Hide stops them and hides it.
    void Show();
    void Hide();
    void MoveTo(int x, int y);
    QRect GetWindowRect() const { return geometry(); }

    // Starts the frames when the animation has more than one; a stop keeps
    // the frame showing, so the next start goes on from there.
    void StartThread();
    void StopThread();
    bool running() const { return running_; }

    // What lies under the picture (drawn before the canvas), in its own
    // coordinates.
    void SetBackdrop(const QImage &picture) {
        backdrop_ = picture;
        update();
    }

    int currentFrame() const { return current_; }
    int repeatsDone() const { return repeats_; }
    // The wait before the next frame, in milliseconds.
    int frameDelay() const;
    // One tick of the frame timer: moves to the next frame (or rewinds and
    // stops when the repeats are done) and repaints.
    void AdvanceFrame();
    const GifAnimation &animation() const { return *animation_; }
    const QImage &canvas() const { return canvas_; }

    std::string skinName;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    CAnimatedPicture(QWidget *parent, std::shared_ptr<const GifAnimation> animation, QSize size);
    void Rewind();
    // Draws frame `index` onto the canvas after undoing the previous frame
    // as its disposal asks.
    void Compose(int index);
    void Schedule();

    std::shared_ptr<const GifAnimation> animation_;
    QTimer timer_;
    QImage canvas_;
    QImage beforeFrame_;  // the canvas under a frame that restores it
    QImage backdrop_;
    int current_ = 0;
    int repeats_ = 0;
    int composed_ = -1;  // the frame the canvas shows
    bool running_ = false;
};

// The canvas size of an animation: its logical screen, or the frames' extent
// when the screen is announced empty, each side within 1..kMaxSide.
QSize AnimationCanvasSize(const GifAnimation &animation);

}  // namespace nw
