// The readers of a recording folder, picked by the first input byte: frame
// records of every movie form, the .seek index, the movie trailer and
// watermark block, key-event files, record schedules, timeOffsets and
// minuteswest.
#include <cstdio>

#include "fuzz_support.h"
#include "recordings/frame_record.h"
#include "recordings/key_events.h"
#include "recordings/movie_trailer.h"
#include "recordings/playback_source.h"
#include "recordings/record_schedule.h"
#include "recordings/seek_index.h"
#include "recordings/time_offsets.h"
#include "scratch_folder.h"

namespace {

// The first byte picks one of five movie versions and the rest is read as an open movie file held
// in memory.
void FrameRecords(nwfuzz::Input &in) {
    static const int32_t versions[] = {2004000, nw::kFirstCurrentFormVersion, nw::kLastJpegVersion,
                                       nw::kFirstRTjpegVersion, 4005012};
    const int32_t version = versions[in.u8() % 5];
    nwfuzz::Bytes bytes = in.rest();
    if (bytes.empty()) return;
    std::FILE *f = ::fmemopen(bytes.data(), bytes.size(), "rb");
    if (f == nullptr) return;
    std::vector<uint8_t> image;
    nw::FrameInfo info;
    nw::FrameBlobs blobs;
    // At most 64 records are read, and the first error stops the loop. Odd rounds collect the
    // blobs and even rounds pass null, so both ways of calling the reader are used on one stream.
    for (int i = 0; i < 64; ++i)
        if (nw::ReadFrameByVersion(f, version, image, info, i % 2 ? &blobs : nullptr) !=
            nw::FrameReadError::None)
            break;
    std::fclose(f);
}

void Trailer(nwfuzz::Input &in) {
    const nwfuzz::Bytes bytes = in.rest();
    nw::MovieTrailer t;
    int64_t start = 0;
    nw::ParseMovieTrailer(bytes, t, start);
    // The watermark parser gets the whole input again, whether or not a trailer was found in it.
    nw::WatermarkBlock w;
    nw::ParseWatermarkBlock(bytes.data(), bytes.size(), w);
}

void KeyEvents(nwfuzz::Input &in) {
    const int32_t shift = static_cast<int32_t>(in.u32());
    const nwfuzz::Bytes bytes = in.rest();
    nw::ParseKeyEvents(bytes);
    nwfuzz::WriteFile("events", bytes);
    nw::KeyEventState rec;
    // The bytes parsed in memory above are now read back through a file with a time shift, and the
    // resulting list is merged with that same file.
    nw::KeyEventList list = nw::ReadKeyEventFile(&rec, "events", shift);
    int unviewed = 0, fresh = 0;
    nw::MergeKeyEvents("events", list, unviewed, fresh, false);
}

void Schedule(nwfuzz::Input &in) {
    // Braces evaluate left to right, so the first four bytes are the seconds and the next four the
    // microseconds.
    const nw::Timeval now{static_cast<int32_t>(in.u32()), static_cast<int32_t>(in.u32())};
    nw::RecordSchedule s;
    if (nw::ParseRecordSchedule(in.rest(), s)) nw::RollScheduleForward(s, now);
}

void ZoneFiles(nwfuzz::Input &in) {
    std::vector<nwfuzz::Bytes> parts = nwfuzz::SplitParts(in, 2);
    nw::ParseTimeOffsets(parts[1]);
    std::filesystem::create_directories("set/video0");
    nwfuzz::WriteFile("set/minuteswest", parts[0]);
    nwfuzz::WriteFile("set/" + nw::TimeOffsetsPath(0), parts[1]);
    nw::ReadMinutesWest("set/video", parts[0].size() % 2 == 0);
    // The length of the minuteswest part also picks the zone argument: 4 bytes give 4 * 37 - 720 =
    // -572. Its parity picked the flag above.
    nw::PlaybackSource s =
        nw::PlaybackSource::RecordingSet("set", static_cast<int>(parts[0].size()) * 37 - 720);
    s.TimeOffsetFor({1700000000, 0}, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::EnterEmptyScratchFolder();
    nwfuzz::Input in(data, size);
    // The seeds' leading bytes 0 to 5 follow this order, so a reordered case needs its seeds
    // changed too.
    switch (in.u8() % 6) {
    case 0: FrameRecords(in); break;
    case 1: nw::ParseSeekIndex(in.rest()); break;
    case 2: Trailer(in); break;
    case 3: KeyEvents(in); break;
    case 4: Schedule(in); break;
    default: ZoneFiles(in); break;
    }
    return 0;
}
