// The probe's local recording (--record): the session's frames go through
// the display pipeline into an instant local recording of channel 0, started
// with the first frame shown and stopped when the session ends, so that the
// current folder holds the movies and index files a user's recording would.
#pragma once

#include <cstdint>

#include "display/pipeline_hooks.h"
#include "recordings/channel_recorder.h"
#include "recordings/local_calendar.h"
#include "recordings/local_recording_sink.h"

namespace nw {
struct CameraDisplay;
}

namespace nwprobe {

// Takes "--record" at argv[i]; false when argv[i] is something else.
bool TakeRecordOption(char **argv, int i, bool &record);

class RecordProbe {
public:
    explicit RecordProbe(uint32_t clientVersion);

    // The display pipeline's hooks with the recorder.
    nw::PipelineHooks hooks();
    // Asks the pipeline to start recording with the next frame it shows.
    void begin(nw::CameraDisplay &d);
    // Stops a running recording and prints the movies it made.
    void end(nw::CameraDisplay &d);

private:
    nw::SystemLocalCalendar calendar_;
    nw::ChannelRecorder recorder_;
    nw::LocalRecorderSink sink_;
    int32_t firstNumber_ = 0;
};

}  // namespace nwprobe
