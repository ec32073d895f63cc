// The long-lived worker threads of the client: a class with one body
// operation, ThreadMain, started through one shared thread procedure that
// calls it and keeps its result as the thread's exit code.
#pragma once

#include <atomic>
#include <thread>

namespace nw {

class WorkerThread {
public:
    virtual ~WorkerThread();
    WorkerThread() = default;
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Starts the thread; false when it is already running or could not start.
    bool Start();
    // Waits for the thread to end (nothing when it never started).
    void Join();
    bool finished() const { return finished_.load(); }
    int exitCode() const { return exitCode_.load(); }

protected:
    virtual int ThreadMain() = 0;

private:
    static void ThreadProcedure(WorkerThread *self);

    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::atomic<int> exitCode_{0};
};

}  // namespace nw
