// A command sender that records every send as a line of text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/main_window_commands.h"
#include "connection/camera_display.h"
#include "connection/timed_mutex.h"

namespace nw {

// Records every send as a line of text.
class RecordingSender : public CommandSender {
public:
    // Lines in the order of the calls, so a test can compare the whole sequence at once.
    std::vector<std::string> sent;
    // When set, the sends made without this lock held by the sending thread
    // are counted: a display is used only while the image lock keeps it.
    const CTimedMutex *mustHold = nullptr;
    int sentUnlocked = 0;

    void setPlayMode(CameraDisplay &, int mode) override { Add("playMode " + std::to_string(mode)); }
    // Besides the line, the speed is stored in the display, so code that reads it back sees the
    // new value. The other sends leave the display as it is.
    void setPlaySpeed(CameraDisplay &d, double speed) override {
        d.playSpeed = speed;
        Add("speed " + Num(speed));
    }
    void setQuality(CameraDisplay &, const ImageFormat &f) override {
        Add("quality " + std::to_string(f.hDivisor) + " " + std::to_string(f.vDivisor) + " " +
            std::to_string(f.jpegQuality));
    }
    void setJpegQual(CameraDisplay &, int q) override { Add("jpeg " + std::to_string(q)); }
    void selectChannel(CameraDisplay &, int camera) override { Add("select " + std::to_string(camera)); }
    void waitCommandLock(CameraDisplay &) override { Add("wait"); }
    void sendSwitchTimes(CameraDisplay &) override { Add("switchTimes"); }
    void toggleRemoteRecord(CameraDisplay &) override { Add("remoteRecord"); }
    void setLocalRecording(CameraDisplay &, bool on) override { Add(on ? "local on" : "local off"); }
    void requestPlaybackTime(CameraDisplay &, int32_t s, int32_t us) override {
        Add("playbackTime " + std::to_string(s) + " " + std::to_string(us));
    }
    // The microseconds are left out of the line, so a test can check a seek only to the second.
    void seekToTime(CameraDisplay &, int32_t s, int32_t) override { Add("seek " + std::to_string(s)); }
    void sendCommand(CameraDisplay &, double argument) override { Add("C " + Num(argument)); }
    void updateMagnBox(CameraDisplay &, bool repaint) override {
        Add(repaint ? "magnify repaint" : "magnify");
    }
    // For this and the four methods below, the first argument is not recorded; only the value can
    // be checked.
    void setZoomTo(int, double v) override { Add("zoomTo " + Num(v)); }
    void setPhi(int, double v) override { Add("phi " + Num(v)); }
    void setTheta(int, double v) override { Add("theta " + Num(v)); }
    void setRotation(int, double v) override { Add("rotation " + Num(v)); }
    void setBoxSize(int, double v) override { Add("box " + Num(v)); }

private:
    // A send without the required lock is counted but still recorded. The lock must be held by the
    // calling thread itself; another thread holding it does not count.
    void Add(std::string line) {
        if (mustHold != nullptr && !mustHold->HeldByCurrentThread()) ++sentUnlocked;
        sent.push_back(std::move(line));
    }
    // Six significant digits without trailing zeros: 1.0 becomes "1" and 0.5 stays "0.5". Speeds
    // or angles that differ only beyond the sixth digit give the same text.
    static std::string Num(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
};

}  // namespace nw
