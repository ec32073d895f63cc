/*
 * Runs a display's frames through the real pipeline into this object, which acts as its own pane,
 * while the nested frame sink sits between the session and the display services. Received frames
 * go on to the inner sink; showing and region calls go to the services. Hooks must be set before
 * attach, attach must come before the first frame, and finish must come last because it takes the
 * output down again.
 */
#include "live_probe.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "connection/view_parameters.h"
#include "display/rtjpeg_context.h"
#include "frame_files.h"

namespace nwprobe {

// The presenter is chosen from options_, not from the parameter, which has already been moved
// from; this relies on options_ being declared before presenter_.
LiveProbe::LiveProbe(LiveOptions options, nw::FrameSink &inner, uint32_t clientVersion)
    : options_(std::move(options)),
      inner_(inner),
      presenter_(options_.framesOutDir.empty() ? std::make_unique<nw::MemoryPresenter>()
                                               : std::make_unique<FrameFilePresenter>(options_.framesOutDir)),
      services_([this](nw::CameraDisplay &) {
          // Runs when the services ask for a setup, not at construction, so hooks set later are
          // still picked up.
          nw::VideoOutputSetup s;
          s.presenter = presenter_.get();
          s.pane = this;
          s.hooks = hooks_;
          return s;
      }) {
    context_.host = &host_;
    context_.video = &services_;
    context_.clientVersion = clientVersion;
}

LiveProbe::~LiveProbe() = default;

bool LiveProbe::active() const {
    return withHooks_ || !options_.snapshotFile.empty() || !options_.framesOutDir.empty() ||
           !options_.commands.empty();
}

bool LiveProbe::attach(nw::CameraDisplay &d) {
    if (!options_.framesOutDir.empty() && mkdir(options_.framesOutDir.c_str(), 0755) != 0 &&
        errno != EEXIST) {
        std::printf("frames folder \"%s\" cannot be made\n", options_.framesOutDir.c_str());
        return false;
    }
    d.imageMutex = &imageMutex_;
    d.pictureWidth = width();
    d.pictureHeight = height();
    services_.createOutput(d);
    return true;
}

int LiveProbe::finish(nw::CameraDisplay &d) {
    int result = 0;
    if (!options_.snapshotFile.empty()) {
        const bool saved = SaveProbeSnapshot(d, services_, options_.snapshotFile);
        std::printf("snapshot %s \"%s\"\n", saved ? "saved" : "not saved", options_.snapshotFile.c_str());
        if (!saved) result = 1;
    }
    // The cast succeeds only when a frames folder was given, so a plain memory presenter prints no
    // file counts.
    if (auto *files = dynamic_cast<FrameFilePresenter *>(presenter_.get()))
        std::printf("frame pictures %d written, %d failed\n", files->filesWritten(), files->failures());
    services_.releaseOutput(d);
    nw::RTjpegClose(d.rtjpegContext);
    d.rtjpegContext = nullptr;
    d.imageMutex = nullptr;
    return result;
}

void LiveProbe::sendCommands(nw::CameraDisplay &d) {
    const nw::DisplayCommands commands(context_);
    for (const std::string &text : options_.commands) {
        ProbeCommand c;
        std::string error;
        const bool sent = ParseProbeCommand(text, c, error) && RunProbeCommand(c, d, commands);
        std::printf("command \"%s\" %s\n", text.c_str(), sent ? "sent" : "not sent");
    }
    std::fflush(stdout);
}

void LiveProbe::Frames::frameReceived(nw::CameraDisplay &d, const nw::ReceivedFrame &f) {
    probe_.inner_.frameReceived(d, f);
}

void LiveProbe::Frames::showNextFrame(nw::CameraDisplay &d) {
    probe_.services_.showNextFrame(d);
    // The flag is set before sending, so the commands go out once even if some fail, and only
    // after the first show call has returned.
    if (!probe_.commandsSent_) {
        probe_.commandsSent_ = true;
        probe_.sendCommands(d);
    }
}

int LiveProbe::Frames::viewRegionCount(const nw::CameraDisplay &d) {
    return probe_.services_.viewRegionCount(d);
}

void LiveProbe::Frames::setCurrentRegion(nw::CameraDisplay &d, int32_t index) {
    probe_.services_.setCurrentRegion(d, index);
}

void LiveProbe::Frames::resetViewRegion(nw::CameraDisplay &d, int width, int height) {
    probe_.services_.resetViewRegion(d, width, height);
}

}  // namespace nwprobe
