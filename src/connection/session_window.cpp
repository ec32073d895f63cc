/*
 * Gives the session its real clock and a window that only takes notes. The clock reads wall time
 * for timestamps and a separate steady count for measuring intervals, so a change of the system
 * time does not disturb the intervals. The recording window shows nothing: most of its calls
 * append a line of text to one shared list in the order they arrive, and those with data worth
 * checking also keep it in fields of their own.
 */
#include <chrono>
#include <string>
#include <thread>

#include "connection/camera_display.h"
#include "connection/session_interfaces.h"

namespace nw {

// Whole seconds and the remainder are split from one reading, so the two parts belong together.
// The division by 1000 and multiplication back drop the last three digits: 1700000000123456
// microseconds gives 1700000000 seconds and 123000 microseconds.
Timeval SystemClock::now() {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // The time of day to the millisecond, as the program reads it everywhere.
    return {static_cast<int32_t>(us / 1000000), static_cast<int32_t>((us % 1000000) / 1000 * 1000)};
}

// Counts from an unspecified start, so only the difference of two results means anything.
int64_t SystemClock::monotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SystemClock::sleepMs(int ms) {
    // Zero or a negative wait returns at once, so a caller can pass a remaining time that has
    // already run out.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RecordingSessionWindow::ShowConnecting(CameraDisplay &, bool on) {
    calls.push_back(std::string("ShowConnecting ") + (on ? "1" : "0"));
}
void RecordingSessionWindow::UpdateControls(CameraDisplay &) { calls.push_back("UpdateControls"); }
void RecordingSessionWindow::MessageBox(const std::string &text, const std::string &caption,
                                        MessageIcon icon) {
    calls.push_back("MessageBox");
    boxes.push_back({text, caption, icon});
}
void RecordingSessionWindow::setPaneCamera(CameraDisplay &, int camera) {
    storedCamera = camera;
    calls.push_back("setPaneCamera " + std::to_string(camera));
}
void RecordingSessionWindow::LoadSchedule(CameraDisplay &) { calls.push_back("LoadSchedule"); }
void RecordingSessionWindow::BuildRecordingList(CameraDisplay &) { calls.push_back("BuildRecordingList"); }
void RecordingSessionWindow::RefreshKeyEventList(CameraDisplay &) { calls.push_back("RefreshKeyEventList"); }
void RecordingSessionWindow::ReloadPlaybackSchedule(CameraDisplay &) {
    calls.push_back("ReloadPlaybackSchedule");
}
void RecordingSessionWindow::RepaintRuler(CameraDisplay &) { calls.push_back("RepaintRuler"); }
// Goes only into frameTimes, not into calls, so count() never sees it.
void RecordingSessionWindow::FrameTimeReached(CameraDisplay &, Timeval shifted) {
    frameTimes.push_back(shifted);
}
void RecordingSessionWindow::ShowTransferRate(CameraDisplay &, int64_t bytesPerMs) {
    lastRate = bytesPerMs;
    calls.push_back("ShowTransferRate");
}
void RecordingSessionWindow::ShowMotionState(CameraDisplay &, bool on) {
    calls.push_back(std::string("ShowMotionState ") + (on ? "1" : "0"));
}
void RecordingSessionWindow::layoutDisplay(CameraDisplay &) { calls.push_back("layoutDisplay"); }
void RecordingSessionWindow::updateMagnBox(CameraDisplay &) { calls.push_back("updateMagnBox"); }
void RecordingSessionWindow::SaveEnded(CameraDisplay &, AviWriter *writer) {
    calls.push_back("SaveEnded");
    // A null writer still leaves its "SaveEnded" line, but closedWriters holds real writers only.
    if (writer != nullptr) closedWriters.push_back(writer);
}
void RecordingSessionWindow::MotionRegionsReceived(CameraDisplay &, const WireMotionRegionSet &set) {
    regionSets.push_back(set);
    calls.push_back("MotionRegionsReceived");
}

// Compares the whole text, argument included: "ShowConnecting 1" is counted, while
// "ShowConnecting" alone matches nothing.
int RecordingSessionWindow::count(const std::string &call) const {
    int n = 0;
    for (const auto &c : calls)
        if (c == call) ++n;
    return n;
}

}  // namespace nw
