// Local playback of a recording folder written from the input: two movies
// (.jmv and .seek each), the key-event index, timeOffsets and minuteswest,
// played from a time the input gives, forward and back, in the program's own
// folder or as a copied recording set.
#include <atomic>
#include <filesystem>

#include "fuzz_support.h"
#include "recordings/movie_reader.h"
#include "recordings/playback_fixtures.h"
#include "recordings/playback_source.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::EnterEmptyScratchFolder();
    nwfuzz::Input in(data, size);
    const bool copiedSet = (in.u8() & 1) != 0;
    const nw::Timeval at{static_cast<int32_t>(in.u32()), static_cast<int32_t>(in.u32())};
    const std::vector<nwfuzz::Bytes> parts = nwfuzz::SplitParts(in, 7);

    std::filesystem::create_directories("set/video0");
    std::filesystem::create_directories("video0");
    // A copied set's zone is read when the set is opened.
    nwfuzz::WriteFile("set/minuteswest", parts[6]);
    const nw::PlaybackSource opened =
        copiedSet ? nw::PlaybackSource::RecordingSet("set", 480) : nw::PlaybackSource::Local();
    for (int32_t movie = 0; movie < 2; ++movie) {
        nwfuzz::WriteFile(opened.MoviePathOf(0, movie) + ".jmv", parts[2 * movie]);
        nwfuzz::WriteFile(opened.MoviePathOf(0, movie) + ".seek", parts[2 * movie + 1]);
    }
    nwfuzz::WriteFile(opened.IndexPath(nw::TimeLabelsPath(0)), parts[4]);
    nwfuzz::WriteFile(opened.IndexPath(nw::TimeOffsetsPath(0)), parts[5]);

    nwtest::FakePlaybackClock clock;
    std::atomic<bool> abort{false};
    nw::PlaybackPacing pacing{clock, abort};
    nw::ReaderPtr r = nw::JumpToTime(nullptr, opened, 0, at, clock.Now(), 1.0f);
    nw::PlaybackFrame frame;
    for (int i = 0; i < 48 && r; ++i)
        r = nw::NextPlaybackFrame(std::move(r), frame, clock.Now(), true, pacing);
    r = nw::JumpToTime(std::move(r), opened, 0, at, clock.Now(), 1.0f);
    for (int i = 0; i < 8 && r; ++i) r = nw::StepBackward(std::move(r), frame, clock.Now());
    for (int i = 0; i < 8 && r; ++i) r = nw::StepForward(std::move(r), frame, clock.Now());
    return 0;
}
