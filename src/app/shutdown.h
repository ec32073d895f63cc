// The order in which the program closes down.
#pragma once

namespace nw {

// What closing touches; the main window implements it, tests use a fake.
class ShutdownTarget {
public:
    virtual ~ShutdownTarget() = default;
    virtual void setProgramClosing() = 0;
    // Hangs up the dial-up connection when one exists.
    virtual void hangUpDialUp() = 0;
    virtual bool inFullScreen() = 0;
    virtual void leaveFullScreen() = 0;
    // Stops every local recorder that is recording at the present time; true
    // when one was stopped (the local recording list is then reloaded).
    virtual bool stopRecorders() = 0;
    virtual void reloadLocalFileList() = 0;
    virtual int paneCount() = 0;
    virtual bool paneSessionActive(int pane) = 0;
    virtual void stopPaneDisplay(int pane) = 0;
    // Finishes every AVI export still open, so no file is left unfinished.
    virtual void closeAviWriters() = 0;
    virtual void sleepMs(int milliseconds) = 0;
};

constexpr int kShutdownPolls = 9;
constexpr int kShutdownPollMs = 200;

// Runs the shutdown steps: closing flag, dial-up, full screen, recorders,
// every active pane stopped and waited for (at most 9 polls of 200 ms and
// 200 ms more), then the open AVI exports. The caller ends the process.
void RunShutdown(ShutdownTarget &target);

}  // namespace nw
