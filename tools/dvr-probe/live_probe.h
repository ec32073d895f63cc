// The probe's live picture: the display's frames go through the real display
// pipeline into a pane of 640 x 480 without a window, each presented picture
// optionally written to a file, the commands of --command are sent after the
// first frame is shown, and --snapshot saves the last picture at the end.
#pragma once

#include <memory>
#include <string>

#include "connection/camera_display.h"
#include "connection/display_commands.h"
#include "connection/session_interfaces.h"
#include "display/display_pane.h"
#include "display/display_services.h"
#include "display/memory_presenter.h"
#include "live_options.h"
#include "probe_pane.h"

namespace nwprobe {

class LiveProbe : public ProbePane {
public:
    // inner still sees every received frame.
    LiveProbe(LiveOptions options, nw::FrameSink &inner, uint32_t clientVersion);
    ~LiveProbe() override;

    // Whether any live option was given, or hooks were set.
    bool active() const;
    // Hands the pipeline's frames to these as well (before attach); the
    // pipeline then runs even without a live option.
    void setHooks(const nw::PipelineHooks &hooks) {
        hooks_ = hooks;
        withHooks_ = true;
    }
    // Gives the display its video output; false (with a message) when the
    // frames folder cannot be made.
    bool attach(nw::CameraDisplay &d);
    nw::FrameSink &frames() { return frames_; }
    // Saves the snapshot when asked and releases the video output. 0, or 1
    // when a snapshot was asked for and not saved.
    int finish(nw::CameraDisplay &d);

private:
    class Frames : public nw::FrameSink {
    public:
        explicit Frames(LiveProbe &probe) : probe_(probe) {}
        void frameReceived(nw::CameraDisplay &d, const nw::ReceivedFrame &f) override;
        void showNextFrame(nw::CameraDisplay &d) override;
        int viewRegionCount(const nw::CameraDisplay &d) override;
        void setCurrentRegion(nw::CameraDisplay &d, int32_t index) override;
        void resetViewRegion(nw::CameraDisplay &d, int width, int height) override;

    private:
        LiveProbe &probe_;
    };

    void sendCommands(nw::CameraDisplay &d);

    LiveOptions options_;
    nw::FrameSink &inner_;
    std::unique_ptr<nw::MemoryPresenter> presenter_;
    nw::DisplayServices services_;
    nw::DisplayHost host_;
    nw::DisplayContext context_;
    nw::CTimedMutex imageMutex_;
    Frames frames_{*this};
    bool commandsSent_ = false;
    nw::PipelineHooks hooks_;
    bool withHooks_ = false;
};

}  // namespace nwprobe
