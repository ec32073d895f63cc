// Fixtures for the playback tests: a fake wall clock, and movies and key-event
// indexes written by hand from the file layouts.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "hand_bytes.h"
#include "recordings/playback_clock.h"
#include "recordings/time_arith.h"
#include "support/scratch_dir.h"

namespace nwtest {

// Time moves only when the code under test sleeps or yields.
class FakePlaybackClock : public nw::PlaybackClock {
public:
    nw::Timeval now{1700000000, 0};
    int64_t slept = 0;
    nw::Timeval Now() override { return now; }
    void SleepMicroseconds(int64_t us) override {
        if (us <= 0) us = 100;
        slept += us;
        nw::AddMicroseconds(now, now, us);
    }
    void Advance(int64_t us) { nw::AddMicroseconds(now, now, us); }
};

struct HandFrame {
    nw::Timeval time;
    std::string image;  // empty: the marker record of a continued movie
};

// Writes <path>.jmv (current-form records with no blobs, then an empty
// trailer unless the movie is still open) and <path>.seek with the version
// word and one entry per record.
inline void WriteHandMovie(const std::string &path, int32_t version, const std::vector<HandFrame> &frames,
                           bool closed = true) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Hand jmv, seek;
    seek.i32(version);
    for (const HandFrame &f : frames) {
        seek.i32(f.time.seconds).i32(f.time.microseconds).i32(static_cast<int64_t>(jmv.size()));
        jmv.u8(0x0A).u8(0).u8(0).u8(0).f32(30.0f).i32(static_cast<int64_t>(f.image.size()));
        jmv.raw(f.image).u8(0);
    }
    if (closed) jmv.i32(0).text("morvane").u8(0);
    WriteFileBytes(path + ".jmv", jmv.str());
    WriteFileBytes(path + ".seek", seek.str());
}

struct HandEntry {
    int32_t number;
    nw::Timeval start, end;
    int type = 1;
};

// A timeLabels file: 44-byte entries.
inline std::string HandKeyEvents(const std::vector<HandEntry> &entries) {
    Hand h;
    for (const HandEntry &e : entries) {
        char name[20] = {};
        std::snprintf(name, sizeof name, "%08d", e.number);
        h.raw(std::string(name, 20));
        h.i32(e.start.seconds).i32(e.start.microseconds).i32(e.end.seconds).i32(e.end.microseconds);
        h.i32(e.number).u8(0).u8(e.type).zeros(2);
    }
    return h.str();
}

// Frames 100 ms apart from t0 whose images name the movie and the frame.
inline std::vector<HandFrame> TenthFrames(nw::Timeval t0, int count, const std::string &tag) {
    std::vector<HandFrame> out;
    for (int i = 0; i < count; ++i) {
        nw::Timeval t;
        nw::AddMicroseconds(t, t0, int64_t{i} * 100000);
        out.push_back({t, tag + "#" + std::to_string(i)});
    }
    return out;
}

}  // namespace nwtest
