// The display pipeline's hand-off to the local recorder: instant recording of
// the pane that has it switched on. JPEG frames are stored as received. RTjpeg
// frames are coded again from the decoded picture by a recording encoder of
// its own, so that each stored frame is a delta against the last stored one
// (whatever the recorder's pacing leaves out) and the first one codes every
// block.
#pragma once

#include <memory>
#include <vector>

#include "display/pipeline_hooks.h"
#include "display/rtjpeg_delta.h"
#include "recordings/channel_recorder.h"

namespace nw {

class LocalRecorderSink : public LocalRecordingSink {
public:
    // reload is told after every start and stop (may be null).
    LocalRecorderSink(ChannelRecorder &recorder, RecordingsObserver *reload);
    ~LocalRecorderSink() override;

    void startRecording(CameraDisplay &display, const Timeval &now) override;
    void recordCompleteFrame(CameraDisplay &display, const Timeval &now, const MotionBlob *blobs,
                             int blobCount) override;
    void recordFrame(CameraDisplay &display, const uint8_t *data, int size, const Timeval &now,
                     const MotionBlob *blobs, int blobCount) override;
    void stopRecording(CameraDisplay &display, const Timeval &now) override;
    void reloadLocalFileList() override;

private:
    // Codes the display's current YUV picture into the block store; false
    // when there is none or the encoder cannot take its size.
    bool CompressPicture(CameraDisplay &display);

    ChannelRecorder &recorder_;
    RecordingsObserver *reload_;
    std::unique_ptr<RTjpegContext> encoder_;
    RTjpegBlockStore store_;
};

}  // namespace nw
