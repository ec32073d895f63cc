/*
 * Runs the closing steps in a fixed order, with a bounded wait for the panes that were active.
 */
#include "app/shutdown.h"

namespace nw {
namespace {

bool AnyPaneActive(ShutdownTarget &target) {
    for (int i = 0; i < target.paneCount(); ++i)
        if (target.paneSessionActive(i)) return true;
    return false;
}

}  // namespace

void RunShutdown(ShutdownTarget &target) {
    target.setProgramClosing();
    target.hangUpDialUp();
    if (target.inFullScreen()) target.leaveFullScreen();
    if (target.stopRecorders()) target.reloadLocalFileList();

    int stopped = 0;
    for (int i = 0; i < target.paneCount(); ++i) {
        if (target.paneSessionActive(i)) {
            target.stopPaneDisplay(i);
            ++stopped;
        }
    }
    // With no active pane there is no wait. Otherwise the check comes before each sleep: panes
    // that are done after three polls cost 600 ms plus the final 200, and panes that never finish
    // cost 2 seconds.
    if (stopped > 0) {
        for (int poll = 0; poll < kShutdownPolls && AnyPaneActive(target); ++poll)
            target.sleepMs(kShutdownPollMs);
        target.sleepMs(kShutdownPollMs);
    }
    target.closeAviWriters();
}

}  // namespace nw
