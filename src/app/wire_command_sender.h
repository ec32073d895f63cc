// The main window's commands sent for real: through the display command
// senders and the view setters, each taking the display's locks itself with
// their bounded waits, so a stalled DVR never holds the window for longer
// than one lock wait.
#pragma once

#include <functional>

#include "app/main_window_commands.h"
#include "connection/display_host.h"

namespace nw {

class WireCommandSender : public CommandSender {
public:
    // The context is asked for at every send: the window's host, the video
    // layer and the client's version and zone.
    explicit WireCommandSender(std::function<DisplayContext()> context) : context_(std::move(context)) {}

    void setPlayMode(CameraDisplay &d, int mode) override;
    void setPlaySpeed(CameraDisplay &d, double speed) override;
    void setQuality(CameraDisplay &d, const ImageFormat &format) override;
    void setJpegQual(CameraDisplay &d, int quality) override;
    void selectChannel(CameraDisplay &d, int camera) override;
    void waitCommandLock(CameraDisplay &d) override;
    void sendSwitchTimes(CameraDisplay &d) override;
    void toggleRemoteRecord(CameraDisplay &d) override;
    void setLocalRecording(CameraDisplay &d, bool on) override;
    void requestPlaybackTime(CameraDisplay &d, int32_t seconds, int32_t microseconds) override;
    void seekToTime(CameraDisplay &d, int32_t seconds, int32_t microseconds) override;
    void sendCommand(CameraDisplay &d, double argument) override;
    void updateMagnBox(CameraDisplay &d, bool repaint) override;
    void setZoomTo(int id, double value) override;
    void setPhi(int id, double value) override;
    void setTheta(int id, double value) override;
    void setRotation(int id, double value) override;
    void setBoxSize(int id, double value) override;

private:
    std::function<DisplayContext()> context_;
};

}  // namespace nw
