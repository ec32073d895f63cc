/*
 * Records what the display pipeline shows during a probe session and prints one line for each
 * movie made. The constructor picks a first file number above those already in the folder, hooks()
 * passes the recorder to the pipeline through the sink, and begin() and end() bracket the session
 * through the display's localRecordState. end() tells its own movies from older ones by that first
 * number.
 */
#include "record_probe.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "connection/camera_display.h"
#include "recordings/key_events.h"
#include "recordings/playback_clock.h"
#include "recordings/seek_index.h"

namespace nwprobe {

namespace {

nw::Timeval WallNow() {
    nw::SystemPlaybackClock clock;
    return clock.Now();
}

}  // namespace

bool TakeRecordOption(char **argv, int i, bool &record) {
    if (std::string(argv[i]) != "--record") return false;
    record = true;
    return true;
}

RecordProbe::RecordProbe(uint32_t clientVersion)
    : recorder_(0, static_cast<int32_t>(clientVersion), nullptr, calendar_, WallNow),
      sink_(recorder_, nullptr) {
    // New movies are numbered after every recording the folder already has.
    for (const nw::RecordedFileEntry &e : nw::LoadKeyEvents(nullptr, 0))
        if (e.type == nw::kEntryRecording) firstNumber_ = std::max(firstNumber_, e.fileNumber + 1);
    // With recordings 3 and 7 in the folder this is 8; with none it stays 0.
    recorder_.SetNextRecordingNumber(firstNumber_);
}

nw::PipelineHooks RecordProbe::hooks() {
    nw::PipelineHooks h;
    h.recorder = &sink_;
    return h;
}

void RecordProbe::begin(nw::CameraDisplay &d) { d.localRecordState = 2; }

void RecordProbe::end(nw::CameraDisplay &d) {
    // Only state 1 is a running recording; the 2 set by begin() is just a request.
    if (d.localRecordState.load() == 1) sink_.stopRecording(d, WallNow());
    d.localRecordState = 0;
    int movies = 0;
    for (const nw::RecordedFileEntry &e : nw::LoadKeyEvents(nullptr, 0)) {
        if (e.type != nw::kEntryRecording || e.fileNumber < firstNumber_) continue;
        const std::string path = nw::MoviePath(nw::kLocalMovieStem, 0, e.fileNumber);
        auto index = nw::ReadSeekIndexFile(path + ".seek");
        // A movie whose index could not be read is still listed, with 0 frames.
        std::printf("recorded %s frames %zu from %d.%06d to %d.%06d\n", path.c_str(),
                    index ? index->entries.size() : size_t{0}, e.start.seconds, e.start.microseconds,
                    e.end.seconds, e.end.microseconds);
        ++movies;
    }
    std::printf("recording stopped, %d movies\n", movies);
    std::fflush(stdout);
}

}  // namespace nwprobe
