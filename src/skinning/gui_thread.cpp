/*
 * Hands a call to the thread of the QCoreApplication object through its event loop. When that
 * thread is the current one, the waiting forms run the call in place. The timed wait shares a
 * small state between caller and queued call, and its mutex decides whether the call started or
 * was given up.
 */
#include "skinning/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace nw {

bool OnGuiThread() {
    QCoreApplication *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void RunOnGuiThreadAndWait(std::function<void()> call) {
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the current thread would deadlock, so the call runs here.
    if (app == nullptr || OnGuiThread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(
        app, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

bool RunOnGuiThreadAndWait(std::function<void()> call, std::chrono::milliseconds timeout) {
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || OnGuiThread()) {
        call();
        return true;
    }
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false, done = false, cancelled = false;
        std::function<void()> call;
    };
    // Held by both sides, so the state outlives a caller that gave up before the queued call was
    // reached.
    auto state = std::make_shared<State>();
    state->call = std::move(call);
    QMetaObject::invokeMethod(
        app,
        [state] {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (state->cancelled) return;
                state->started = true;
                state->changed.notify_all();
            }
            state->call();
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
            state->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->changed.wait_for(lock, timeout, [&] { return state->started; })) {
        // Set under the mutex that guards started, so a call can't be both dropped and run.
        state->cancelled = true;
        return false;
    }
    state->changed.wait(lock, [&] { return state->done; });
    return true;
}

void PostToGuiThread(std::function<void()> call) {
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application the call is dropped.
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app, [c = std::move(call)] { c(); }, Qt::QueuedConnection);
}

}  // namespace nw
