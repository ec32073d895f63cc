/*
 * Writes and reads the block that ends a movie file, plus the watermark block. Since the number of
 * events varies, the fixed part comes last and readers work backwards: they check the final 12
 * bytes, derive from the count where the events start, then decode them. The file and in-memory
 * readers share the same check and decoder, so both accept the same trailers.
 */
#include "recordings/movie_trailer.h"

#include <cstring>

#include "recordings/stdio_file.h"

namespace nw {

void WriteMovieTrailer(ByteWriter &w, const MovieTrailer &t) {
    // The stored count is this clamped value, so it matches the events written: 130 events give
    // 100 records and a count of 100.
    size_t c = t.events.size() < static_cast<size_t>(kMaxTrailerEvents) ? t.events.size() : kMaxTrailerEvents;
    for (size_t i = 0; i < c; ++i) {
        w.u8(t.events[i].action);
        w.i32(t.events[i].time.seconds);
        w.i32(t.events[i].time.microseconds);
    }
    w.i32(static_cast<int32_t>(c));
    w.bytes(kTrailerTag, kTrailerTagSize);
    w.u8(t.flags);
}

namespace {

// Checks the fixed 12 bytes at the end; gives the event count.
TrailerStatus CheckFixedPart(const uint8_t *tail, int64_t fileSize, int32_t &count) {
    if (std::memcmp(tail + 4, kTrailerTag, kTrailerTagSize) != 0) return TrailerStatus::NotClosed;
    count = LoadI32(tail);
    // The range check must precede the size arithmetic and any read, because ReadMovieTrailer's
    // stack buffer has room for exactly kMaxTrailerEvents records.
    if (count < 0 || count > kMaxTrailerEvents) return TrailerStatus::BadCount;
    if (fileSize < kTrailerFixedSize + static_cast<int64_t>(count) * kTrailerEventSize)
        return TrailerStatus::BadCount;
    return TrailerStatus::Ok;
}

void ParseEvents(const uint8_t *p, int32_t count, uint8_t flags, MovieTrailer &out) {
    // Relies on CheckFixedPart having shown that count whole records lie in front of the fixed
    // part.
    ByteReader r(p, static_cast<size_t>(count) * kTrailerEventSize);
    out.events.resize(static_cast<size_t>(count));
    for (TrailerEvent &e : out.events) {
        e.action = r.u8();
        e.time.seconds = r.i32();
        e.time.microseconds = r.i32();
    }
    out.flags = flags;
}

}  // namespace

TrailerStatus ReadMovieTrailer(std::FILE *file, MovieTrailer &out, int64_t &trailerStart) {
    int64_t size = FileSize(file);
    if (size < 0) return TrailerStatus::ReadError;
    if (size < kTrailerFixedSize) return TrailerStatus::NotClosed;
    uint8_t tail[kTrailerFixedSize];
    if (!SeekTo(file, size - kTrailerFixedSize) || !ReadExact(file, tail, sizeof tail))
        return TrailerStatus::ReadError;
    int32_t count = 0;
    if (TrailerStatus s = CheckFixedPart(tail, size, count); s != TrailerStatus::Ok) return s;
    // With 2 events in a 1000-byte file this is 1000 - 12 - 18 = 970. It is already set if the
    // read below fails, whereas out changes only on Ok.
    trailerStart = size - kTrailerFixedSize - static_cast<int64_t>(count) * kTrailerEventSize;
    uint8_t events[kMaxTrailerEvents * kTrailerEventSize];
    if (!SeekTo(file, trailerStart) ||
        !ReadExact(file, events, static_cast<size_t>(count) * kTrailerEventSize))
        return TrailerStatus::ReadError;
    // Byte 11 is the flags byte, after the 4-byte count and 7-byte tag.
    ParseEvents(events, count, tail[11], out);
    return TrailerStatus::Ok;
}

TrailerStatus ParseMovieTrailer(const std::vector<uint8_t> &file, MovieTrailer &out, int64_t &trailerStart) {
    int64_t size = static_cast<int64_t>(file.size());
    if (size < kTrailerFixedSize) return TrailerStatus::NotClosed;
    const uint8_t *tail = file.data() + size - kTrailerFixedSize;
    int32_t count = 0;
    if (TrailerStatus s = CheckFixedPart(tail, size, count); s != TrailerStatus::Ok) return s;
    trailerStart = size - kTrailerFixedSize - static_cast<int64_t>(count) * kTrailerEventSize;
    ParseEvents(file.data() + trailerStart, count, tail[11], out);
    return TrailerStatus::Ok;
}

void WriteWatermarkBlock(ByteWriter &w, const WatermarkBlock &b) {
    w.bytes(kWatermarkTag, sizeof kWatermarkTag);  // with its zero byte
    w.bytes(b.seekDigest.data(), b.seekDigest.size());
    w.bytes(b.dataDigest.data(), b.dataDigest.size());
}

bool ParseWatermarkBlock(const uint8_t *p, size_t n, WatermarkBlock &out) {
    if (!p || n < static_cast<size_t>(kWatermarkBlockSize)) return false;
    if (std::memcmp(p, kWatermarkTag, sizeof kWatermarkTag) != 0) return false;
    // The tag with its zero byte takes 10 bytes, so the digests start at 10 and 26 and end at 42.
    // They are only copied here, not compared with anything.
    std::memcpy(out.seekDigest.data(), p + 10, kDigestSize);
    std::memcpy(out.dataDigest.data(), p + 26, kDigestSize);
    return true;
}

}  // namespace nw
