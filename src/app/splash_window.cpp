/*
 * Shows one picture window at a time and takes it down on a timeout, a key or a mouse press,
 * whichever comes first. Show loads, centres and paints the window, hooks the application's events
 * and starts the timer; the timer and the event filter both end it through Hide. A non-null
 * window_ is the shared mark that a splash is up.
 */
#include "app/splash_window.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "skinning/picture.h"

namespace nw {
namespace {

class SplashPicture : public QWidget {
public:
    SplashPicture(const QImage &picture, QWidget *owner)
        : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), picture_(picture) {
        // The close() in Hide also deletes the widget, so nothing else has to free it.
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(picture.size());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.drawImage(0, 0, picture_);
    }

private:
    QImage picture_;
};

}  // namespace

bool SplashScreen::Show(int milliseconds, const std::string &picturePath, QWidget *owner) {
    if (!enabled_ || window_ != nullptr) return false;
    QImage picture;
    if (!LoadPictureFile(picturePath, picture)) return false;
    owner_ = owner;
    auto *splash = new SplashPicture(picture, owner);
    QRect area = owner != nullptr && owner->isVisible() ? owner->geometry() : QRect();
    if (area.isEmpty() && QGuiApplication::primaryScreen() != nullptr)
        area = QGuiApplication::primaryScreen()->geometry();
    splash->move(area.center() - QPoint(picture.width() / 2, picture.height() / 2));
    splash->show();
    // Paints at once instead of waiting for the event loop, which start-up work may hold up.
    splash->repaint();
    window_ = splash;
    if (!filterInstalled_ && qApp != nullptr) {
        qApp->installEventFilter(this);
        filterInstalled_ = true;
    }
    // Only this showing's timer ends it: an earlier splash's timer may still run.
    const int showing = ++showings_;
    // A 3000 ms splash clicked away after one second and followed by another leaves a timer
    // holding 1 while showings_ is 2, so it does nothing.
    QTimer::singleShot(milliseconds, this, [this, showing] {
        if (showing == showings_) Hide();
    });
    return true;
}

void SplashScreen::Hide() {
    if (window_ == nullptr) return;
    window_->close();
    window_ = nullptr;
    if (owner_ != nullptr) owner_->update();
}

bool SplashScreen::eventFilter(QObject *watched, QEvent *event) {
    if (window_ != nullptr) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress: Hide(); return true;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace nw
