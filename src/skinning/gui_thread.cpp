#include "skinning/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace nw {

bool OnGuiThread() {
    QCoreApplication *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void RunOnGuiThreadAndWait(std::function<void()> call) {
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || OnGuiThread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(app, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

void PostToGuiThread(std::function<void()> call) {
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(app, [c = std::move(call)] { c(); }, Qt::QueuedConnection);
}

}  // namespace nw
