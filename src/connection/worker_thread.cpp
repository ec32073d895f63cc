/*
 * Runs a derived class's ThreadMain on its own thread and publishes its result.
 */
#include "connection/worker_thread.h"

#include <system_error>

namespace nw {

WorkerThread::~WorkerThread() { Join(); }

void WorkerThread::ThreadProcedure(WorkerThread *self) {
    // Stored before finished_, so whoever sees finished() true reads the final exit code.
    self->exitCode_ = self->ThreadMain();
    self->finished_ = true;
}

bool WorkerThread::Start() {
    if (thread_.joinable()) return false;
    try {
        thread_ = std::thread(&WorkerThread::ThreadProcedure, this);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void WorkerThread::Join() {
    // A thread cannot join itself: called from ThreadMain, this returns at once.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace nw
