/*
 * Replaces the connected panes by those of a preset in three passes: close, wait for idle,
 * connect. PresetOpening runs these passes on its one thread, with running_ as the gate against a
 * second start.
 */
#include "dialogs/preset_opening.h"

#include <cmath>

namespace nw {

// Exact comparison works because 1 and 2 have exact float values; NaN falls to 0.5.
float PresetPaneScale(float scale) { return scale == 1.0f || scale == 2.0f ? scale : 0.5f; }

int PresetPaneCamera(int camera) { return camera >= 0 && camera < 20 ? camera : 0; }

PresetOpenResult OpenPreset(const PresetEntry &entry, PresetOpenerHost &host,
                            const PresetOpenTiming &timing) {
    PresetOpenResult r;
    host.hideManager();
    for (int pane = 0; pane < kPresetPanes; ++pane) {
        if (!host.paneConnected(pane)) continue;
        host.closeDisplay(pane);
        ++r.closed;
    }
    // With nothing closed there is nothing to settle, so the pause is skipped.
    if (r.closed > 0 && !host.sleepMs(timing.settleMs)) {
        r.stopped = true;
        return r;
    }
    for (int pane = 0; pane < kPresetPanes && !r.gaveUpWaiting; ++pane) {
        for (int polls = 0; !host.paneIdle(pane); ++polls) {
            // The count starts again for each pane: by default 45 sleeps of 1000 ms, about 45
            // seconds. Giving up ends the wait for the remaining panes too, but the preset is
            // still connected.
            if (polls >= timing.idlePolls) {
                r.gaveUpWaiting = true;
                break;
            }
            if (!host.sleepMs(timing.idlePollMs)) {
                r.stopped = true;
                return r;
            }
        }
    }
    for (int pane = 0; pane < kPresetPanes; ++pane) {
        if (!entry.servers[pane]) continue;
        host.connectByName(*entry.servers[pane], pane, PresetPaneCamera(entry.cameras[pane]),
                           PresetPaneScale(entry.scales[pane]));
        ++r.connected;
    }
    return r;
}

PresetOpening::~PresetOpening() { Join(); }

bool PresetOpening::Start(const PresetEntry &entry, PresetOpenerHost &host, PresetOpenTiming timing) {
    bool idle = false;
    if (!running_.compare_exchange_strong(idle, true)) return false;
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    if (worker_.joinable()) worker_.join();  // the last opening has ended
    // The host is held by reference and must outlive the worker.
    worker_ = std::thread([this, copy = entry, &host, timing] {
        OpenPreset(copy, host, timing);
        running_.store(false);
    });
    return true;
}

void PresetOpening::Join() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace nw
