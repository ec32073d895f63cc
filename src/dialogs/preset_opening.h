// Opening a preset: a worker closes every connected pane, waits until the
// panes are idle, and connects the preset's panes again. The worker never
// touches a window: closing and connecting go through the host, which the
// main window implements by posting to the GUI thread (where the logon prompt
// is asked when a server needs one).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "dialogs/preset_file.h"

namespace nw {

class PresetOpenerHost {
public:
    virtual ~PresetOpenerHost() = default;
    virtual void hideManager() = 0;
    virtual bool paneConnected(int pane) = 0;
    // Not connected, not connecting, no display and not busy.
    virtual bool paneIdle(int pane) = 0;
    virtual void closeDisplay(int pane) = 0;
    // Connects the pane to the server of that name (nothing when there is
    // none), with the camera and scale given.
    virtual void connectByName(const std::string &server, int pane, int camera, float scale) = 0;
    // Sleeps; false when the opening is to stop at once (the program closes).
    virtual bool sleepMs(int ms) = 0;
};

struct PresetOpenTiming {
    int settleMs = 4000;  // after closing panes
    int idlePollMs = 1000;
    int idlePolls = 45;  // looks at one pane before the wait is given up
};

struct PresetOpenResult {
    int closed = 0;
    int connected = 0;
    bool gaveUpWaiting = false;
    bool stopped = false;
};

// A scale the panes know (0.5, 1 or 2; anything else becomes 0.5).
float PresetPaneScale(float scale);
// A camera the panes know (0..19; anything else becomes 0).
int PresetPaneCamera(int camera);

// The worker's steps, on the calling thread.
PresetOpenResult OpenPreset(const PresetEntry &entry, PresetOpenerHost &host,
                            const PresetOpenTiming &timing = {});

// One opening at a time: the worker gets its own copy of the preset, so
// deleting or overwriting it meanwhile changes nothing of the opening.
class PresetOpening {
public:
    ~PresetOpening();
    // False (nothing started) while an opening runs.
    bool Start(const PresetEntry &entry, PresetOpenerHost &host, PresetOpenTiming timing = {});
    bool running() const { return running_.load(); }
    // Waits for the worker (the host's sleeps should end first).
    void Join();

private:
    std::atomic<bool> running_{false};
    std::thread worker_;
};

}  // namespace nw
