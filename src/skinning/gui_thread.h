// The way core code and worker threads reach the GUI: widgets are touched only
// on the GUI thread, so a call is either run there and waited for, or posted
// there while the caller goes on.
#pragma once

#include <chrono>
#include <functional>

namespace nw {

bool OnGuiThread();

// Runs the call on the GUI thread and returns when it has run (at once when
// already on the GUI thread). Never call it while holding a lock the GUI thread
// may wait for: post instead.
void RunOnGuiThreadAndWait(std::function<void()> call);

// As above, giving up when the GUI thread has not started the call within the
// timeout: the call is then dropped (it never runs) and false is returned. A
// call that has started is always waited for.
bool RunOnGuiThreadAndWait(std::function<void()> call, std::chrono::milliseconds timeout);

// Queues the call for the GUI thread's event loop and returns at once.
void PostToGuiThread(std::function<void()> call);

}  // namespace nw
