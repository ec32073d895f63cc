// The trailer that closes a .jmv file: the in-file motion events, their
// count, the tag "morvane" and a flags byte. DVR recordings also carry a
// 42-byte watermark block just before the events.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "connection/timeval.h"
#include "platform/byte_io.h"

namespace nw {

constexpr int kMaxTrailerEvents = 100;
constexpr int kTrailerEventSize = 9;
constexpr int kTrailerFixedSize = 12;  // count, tag and flags
constexpr char kTrailerTag[] = "morvane";
constexpr int kTrailerTagSize = 7;
constexpr uint8_t kTrailerMotionStarted = 0x08;
constexpr uint8_t kTrailerMotionStopped = 0x10;

struct TrailerEvent {
    uint8_t action = 0;  // 4 or 0x84 motion start, 8 motion stop
    Timeval time;

    friend bool operator==(const TrailerEvent &, const TrailerEvent &) = default;
};

struct MovieTrailer {
    std::vector<TrailerEvent> events;  // at most 100
    uint8_t flags = 0;
};

// Serialises a trailer; events beyond the hundredth are not stored.
void WriteMovieTrailer(ByteWriter &w, const MovieTrailer &t);

enum class TrailerStatus {
    Ok,
    NotClosed,  // the last 8 bytes do not hold the tag (or the file is too short)
    BadCount,   // a count outside 0..100, or more events than the file holds
    ReadError,
};

// Reads the trailer from the end of a .jmv file. `trailerStart` receives the
// offset of its first event byte.
TrailerStatus ReadMovieTrailer(std::FILE *file, MovieTrailer &out, int64_t &trailerStart);
// The same over the bytes of a whole file.
TrailerStatus ParseMovieTrailer(const std::vector<uint8_t> &file, MovieTrailer &out, int64_t &trailerStart);

constexpr int kWatermarkBlockSize = 42;
constexpr int kDigestSize = 16;
constexpr char kWatermarkTag[] = "watermark";  // 9 characters and a zero byte

struct WatermarkBlock {
    std::array<uint8_t, kDigestSize> seekDigest{};  // keyed digest of the whole .seek
    std::array<uint8_t, kDigestSize> dataDigest{};  // keyed digest of the .jmv before the block
};

void WriteWatermarkBlock(ByteWriter &w, const WatermarkBlock &b);
// False unless the 42 bytes begin with "watermark" and its zero byte.
bool ParseWatermarkBlock(const uint8_t *p, size_t n, WatermarkBlock &out);

}  // namespace nw
