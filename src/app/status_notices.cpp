/*
 * Shows a status text and clears it after a delay, with one thread per notice sleeping on a shared
 * condition variable. Show first joins the threads that have reported done, then starts a new one;
 * the destructor sets stopping_, wakes the sleepers and joins them. lock_ guards the list and
 * stopping_.
 */
#include "app/status_notices.h"

#include <algorithm>
#include <chrono>

namespace nw {

StatusNotices::StatusNotices(StatusLineSink &sink, const std::atomic<bool> &programClosing)
    : sink_(sink), programClosing_(programClosing) {}

StatusNotices::~StatusNotices() {
    std::list<std::unique_ptr<CInfoThread>> threads;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        // The joins wait until lock_ is released, because a woken notice must take it again to
        // leave wait_for; joining under it would deadlock.
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto &t : threads)
        if (t->thread.joinable()) t->thread.join();
}

void StatusNotices::Show(const std::string &text, int delayMs) {
    ReapEnded();
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return;
    auto notice = std::make_unique<CInfoThread>();
    CInfoThread &self = *notice;
    threads_.push_back(std::move(notice));
    // Started under lock_, so ReapEnded cannot meet the entry before its thread is assigned. The
    // list holds pointers, so self keeps its address.
    self.thread = std::thread([this, &self, text, delayMs] { ThreadMain(self, text, delayMs); });
}

int StatusNotices::running() const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(
        std::count_if(threads_.begin(), threads_.end(), [](const auto &t) { return !t->done.load(); }));
}

void StatusNotices::ThreadMain(CInfoThread &self, std::string text, int delayMs) {
    sink_.setStatusText(text);
    bool cut = false;
    {
        std::unique_lock<std::mutex> lock(lock_);
        cut = wake_.wait_for(lock, std::chrono::milliseconds(std::max(delayMs, 0)),
                             [this] { return stopping_; });
    }
    if (!cut && !programClosing_.load()) sink_.setStatusText("");
    self.done.store(true);
}

void StatusNotices::ReapEnded() {
    std::list<std::unique_ptr<CInfoThread>> ended;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto it = threads_.begin(); it != threads_.end();) {
            if ((*it)->done.load()) {
                ended.push_back(std::move(*it));
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &t : ended)
        if (t->thread.joinable()) t->thread.join();
}

}  // namespace nw
