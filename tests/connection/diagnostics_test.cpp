/*
 * Checks how the program reports trouble: fatal errors that go to errors.dat and end the process,
 * notes that go to an optional sink, lock helpers built on each of the two, and session logs that
 * depend on a switch file. The exit handler and the sink are process-wide settings, so each test
 * that replaces one puts the previous one back. Timeouts are provoked by holding a short-timed
 * lock on this thread while another thread tries to take it.
 */
#include "connection/diagnostics.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection/timed_mutex.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using namespace std::chrono_literals;

// Thrown in place of ending the process, so control leaves fatalError without returning to its
// caller and the test can go on and inspect the status.
struct ExitCalled : std::runtime_error {
    explicit ExitCalled(int s) : std::runtime_error("exit"), status(s) {}
    int status;
};

struct FatalExitReplaced : ::testing::Test {
    nwtest::ScratchDir dir;
    FatalExitHandler previous;
    void SetUp() override {
        previous = SetFatalExitHandler([](int status) { throw ExitCalled(status); });
    }
    void TearDown() override { SetFatalExitHandler(previous); }
};

TEST_F(FatalExitReplaced, AppendsToErrorsFileAndExitsWithFailure) {
    nwtest::WriteFileBytes("errors.dat", "earlier line\n");
    try {
        fatalError("param mutex failure in setRot");
        FAIL() << "fatalError returned";
    } catch (const ExitCalled &e) {
        EXPECT_EQ(e.status, 1);
    }
    // A second error is appended, and the line that was in the file beforehand stays as well.
    EXPECT_THROW(fatalError("second"), ExitCalled);
    EXPECT_EQ(nwtest::ReadFileBytes("errors.dat"), "earlier line\nparam mutex failure in setRot\nsecond\n");
}

TEST_F(FatalExitReplaced, ParamLockPolicyEndsTheProgram) {
    CTimedMutex m(20ms);
    // A release of a lock never taken is a failed release.
    EXPECT_THROW(UnlockOrExit(m, "param mutex unlock failure in setZoom"), ExitCalled);
    ASSERT_TRUE(m.Lock());
    // The attempt is made on another thread because this one holds the lock. The exception is
    // caught there, so the result is true only if LockOrExit gave up waiting.
    auto waiter = std::async(std::launch::async, [&m] {
        try {
            LockOrExit(m, "param mutex failure in PtzAction");
        } catch (const ExitCalled &) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(waiter.get());
    m.Unlock();
    // With the lock free again both helpers return normally and write nothing, so this text must
    // be absent from the file.
    LockOrExit(m, "not reached");
    UnlockOrExit(m, "not reached");
    EXPECT_EQ(nwtest::ReadFileBytes("errors.dat"),
              "param mutex unlock failure in setZoom\nparam mutex failure in PtzAction\n");
}

TEST(FatalError, EndsTheProcessWithStatusOne) {
    nwtest::ScratchDir dir;
    // The statement runs in a child process with the ordinary exit handler, while the file it
    // leaves behind is read here in the parent.
    EXPECT_EXIT(fatalError("boom"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(nwtest::ReadFileBytes("errors.dat"), "boom\n");
}

TEST(DebugNote, DiscardedUnlessASinkIsSet) {
    // A note sent without a sink is lost, not stored, so it must not turn up once the sink is set.
    debugNote("nobody listens %d", 1);
    std::vector<std::string> seen;
    auto previous = SetDiagnosticSink([&seen](const std::string &t) { seen.push_back(t); });
    debugNote("image mutex failure in acquire lock");
    logMessage("vo %d", 3);
    SetDiagnosticSink(previous);
    debugNote("after %s", "reset");
    EXPECT_EQ(seen, (std::vector<std::string>{"image mutex failure in acquire lock", "vo 3"}));
}

TEST(LockOrReport, ReportsAndLetsTheCallerSkip) {
    CTimedMutex m(20ms);
    std::vector<std::string> seen;
    auto previous = SetDiagnosticSink([&seen](const std::string &t) { seen.push_back(t); });
    ASSERT_TRUE(m.Lock());
    bool got = std::async(std::launch::async, [&m] {
                   return LockOrReport(m, "image mutex failure in acquire lock", 4);
               }).get();
    // The get above has waited for the other thread, so its failed attempt is over while this
    // thread still holds the lock.
    EXPECT_FALSE(got);
    EXPECT_TRUE(m.HeldByCurrentThread());  // the holder keeps the one lock
    EXPECT_TRUE(UnlockOrReport(m, "image mutex unlock failure"));
    // The lock was taken once, so a second release fails and is reported. The successful release
    // before it leaves no note.
    EXPECT_FALSE(UnlockOrReport(m, "image mutex unlock failure"));
    SetDiagnosticSink(previous);
    EXPECT_EQ(seen, (std::vector<std::string>{"image mutex failure in acquire lock",
                                              "image mutex unlock failure"}));
}

TEST(SessionLogs, WrittenOnlyWhileTheSwitchFileExists) {
    nwtest::ScratchDir dir;
    SessionLogs logs;
    // Without the switch file no log is opened, and the write and end that follow are ignored
    // rather than failing.
    EXPECT_FALSE(logs.begin(4));
    logs.write(4, "Connect to %s:%d, camera %d\n", "10.0.0.1", 5005, 2);
    logs.end(4, 0);
    EXPECT_FALSE(FileExists("excessiveDebug4.dat"));

    nwtest::WriteFileBytes("useExcessiveDebug", "");
    EXPECT_TRUE(FileExists("useExcessiveDebug"));
    ASSERT_TRUE(logs.begin(4));
    logs.write(4, "old session\n");
    ASSERT_TRUE(logs.begin(4));  // a new session replaces the earlier log
    logs.write(4, "Connect to %s:%d, camera %d\n", "10.0.0.1", 5005, 2);
    // Ending a session adds the closing line with its return value before the file is closed.
    logs.end(4, 3);
    EXPECT_FALSE(logs.isOpen(4));
    EXPECT_EQ(nwtest::ReadFileBytes("excessiveDebug4.dat"),
              "Connect to 10.0.0.1:5005, camera 2\nclosing log file, retval=3\n");
    // The switch file still exists here, so it is the number that is refused: 100 and -1 are both
    // out of range.
    EXPECT_FALSE(logs.begin(100));
    EXPECT_FALSE(logs.begin(-1));
}

}  // namespace
}  // namespace nw
