// Notices on the main window's status line: a text is shown at once and
// cleared after its delay, without holding up the caller. Each notice runs
// on a thread of its own (a CInfoThread); when several overlap, the last one
// to wake clears the line. Once the program closes, a waking notice leaves
// the line alone. The line itself is reached through a sink, which the
// window implements by posting to the GUI thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nw {

class StatusLineSink {
public:
    virtual ~StatusLineSink() = default;
    // Sets LABEL_INFO's text (empty clears it); called on a notice's thread.
    virtual void setStatusText(const std::string &text) = 0;
};

class StatusNotices {
public:
    StatusNotices(StatusLineSink &sink, const std::atomic<bool> &programClosing);
    // Wakes every sleeping notice (which then ends without touching the line)
    // and waits for their threads.
    ~StatusNotices();
    StatusNotices(const StatusNotices &) = delete;
    StatusNotices &operator=(const StatusNotices &) = delete;

    void Show(const std::string &text, int delayMs);
    // Notices whose thread has not ended yet.
    int running() const;

private:
    struct CInfoThread {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void ThreadMain(CInfoThread &self, std::string text, int delayMs);
    void ReapEnded();

    StatusLineSink &sink_;
    const std::atomic<bool> &programClosing_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::list<std::unique_ptr<CInfoThread>> threads_;
};

}  // namespace nw
