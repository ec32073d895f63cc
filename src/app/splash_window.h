// The start-up splash: a borderless picture window centred over the main
// window while the start-up works. A key or a click anywhere ends it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>

namespace nw {

class SplashScreen : public QObject {
    Q_OBJECT
public:
    // The command line's show-splash flag.
    void setEnabled(bool on) { enabled_ = on; }
    // False when splashes are off, one is already up or the picture does not load.
    bool Show(int milliseconds, const std::string &picturePath, QWidget *owner);
    void Hide();
    bool shown() const { return window_ != nullptr; }
    QWidget *window() const { return window_; }

    // The application's event hook: swallows a key or button press while up.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool enabled_ = true;
    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
    bool filterInstalled_ = false;
    int showings_ = 0;
};

}  // namespace nw
