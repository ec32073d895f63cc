// The start-up check of a recording folder written from the input: two
// movies (.jmv and .seek each, possibly torn or not closed), the key-event
// index and the record schedule; then the interval copy into a saved clip
// and the export frame stepping over whatever the check left.
#include <filesystem>

#include "fuzz_support.h"
#include "recordings/key_event_check.h"
#include "recordings/playback_source.h"
#include "recordings/record_schedule.h"
#include "recordings/saved_intervals.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::EnterEmptyScratchFolder();
    nwfuzz::Input in(data, size);
    const nw::Timeval now{static_cast<int32_t>(in.u32()), 0};
    const nw::Timeval from{static_cast<int32_t>(in.u32()), 0};
    const std::vector<nwfuzz::Bytes> parts = nwfuzz::SplitParts(in, 6);
    std::filesystem::create_directories("video0");
    for (int32_t movie = 0; movie < 2; ++movie) {
        const std::string path = nw::MoviePath("video", 0, movie);
        nwfuzz::WriteFile(path + ".jmv", parts[2 * movie]);
        nwfuzz::WriteFile(path + ".seek", parts[2 * movie + 1]);
    }
    nwfuzz::WriteFile(nw::TimeLabelsPath(0), parts[4]);
    nwfuzz::WriteFile(nw::RecordSchedulePath(0), parts[5]);

    nw::KeyEventState rec;
    nw::CheckKeyEvents(rec, now);
    nw::Timeval to = from;
    to.seconds += 2;
    nw::SaveInterval("clip", from, to, 0, 4005012, now);
    nw::PlaybackFrame frame;
    nw::ReaderPtr r;
    for (int i = 0; i < 32; ++i) {
        r = nw::SaveIntervalStep(std::move(r), nw::PlaybackSource::Local(), from, to, 0, frame, true, now);
        if (!r) break;
    }
    return 0;
}
