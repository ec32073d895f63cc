#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "skinning/gui_thread.h"

namespace nw {
namespace {

// Runs the GUI thread's event loop until done is set (no timing involved).
void PumpUntil(const std::atomic<bool> &done) {
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(GuiThread, RunsCallsThereAndWaitsOrPosts) {
    EXPECT_TRUE(OnGuiThread());
    bool direct = false;
    RunOnGuiThreadAndWait([&] { direct = OnGuiThread(); });
    EXPECT_TRUE(direct);

    std::atomic<bool> ranOnGui{false}, workerDone{false}, afterWait{false};
    std::thread worker([&] {
        EXPECT_FALSE(OnGuiThread());
        RunOnGuiThreadAndWait([&] { ranOnGui = OnGuiThread(); });
        afterWait = ranOnGui.load();  // the call has run when the wait returns
        workerDone = true;
    });
    PumpUntil(workerDone);
    worker.join();
    EXPECT_TRUE(afterWait);

    std::atomic<bool> posted{false}, postedOnGui{false}, postReturned{false};
    std::thread poster([&] {
        PostToGuiThread([&] {
            postedOnGui = OnGuiThread();
            posted = true;
        });
        postReturned = true;
    });
    poster.join();
    EXPECT_TRUE(postReturned);
    PumpUntil(posted);
    EXPECT_TRUE(postedOnGui);
}

TEST(GuiThread, AWaitThatTimesOutDropsTheCall) {
    // The GUI thread is busy joining the worker, so the call cannot start.
    std::atomic<bool> ran{false};
    bool result = true;
    std::thread worker(
        [&] { result = RunOnGuiThreadAndWait([&] { ran = true; }, std::chrono::milliseconds(20)); });
    worker.join();
    EXPECT_FALSE(result);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);

    std::atomic<bool> done{false};
    std::thread waiter([&] {
        result = RunOnGuiThreadAndWait([&] { ran = true; }, std::chrono::hours(1));
        done = true;
    });
    PumpUntil(done);
    waiter.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace nw
