#include "recordings/movie_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "recordings/key_events.h"
#include "recordings/time_arith.h"

namespace nw {

namespace {

// The shortest frame record: the old form's six header bytes and one image
// byte (its blob byte may be missing at the end of the data). A movie's index
// cannot list more records than its data file holds.
constexpr int64_t kShortestRecordBytes = kOldFrameHeaderSize + 1;
// The index is read in pieces of this many entries.
constexpr size_t kIndexChunkEntries = 4096;
// A time correction of the movie clock is not made within this distance.
constexpr int64_t kCorrectionTolerance = 3 * kMicrosPerSecond;

bool IsZero(const Timeval &t) { return t.seconds == 0 && t.microseconds == 0; }

int64_t SignedOffset(const TimeOffsetEntry &e) {
    int64_t o = ToMicroseconds(e.offset);
    return e.subtract() ? -o : o;
}

void SetSignedOffset(TimeOffsetEntry &e, int64_t net) {
    e.direction = net < 0 ? 1 : 0;
    e.offset = FromMicroseconds(net < 0 ? -net : net);
}

// The recording entries of a channel in index order.
std::vector<RecordedFileEntry> RecordingEntries(const PlaybackSource &source, int channel) {
    std::vector<RecordedFileEntry> out;
    for (const RecordedFileEntry &e : source.LoadKeyEvents(channel))
        if (e.type == kEntryRecording) out.push_back(e);
    return out;
}

}  // namespace

Timeval MovieReader::EntryTime(int64_t k) const {
    Timeval t;
    ApplyTimeOffset(t, entries[static_cast<size_t>(k)].time, offsetEntry.offset, offsetEntry.subtract());
    return t;
}

bool MovieReader::RefreshIndex() {
    if (!indexFile || !dataFile) return false;
    const int64_t size = FileSize(indexFile.get());
    const int64_t dataSize = FileSize(dataFile.get());
    if (size < kSeekHeaderSize || dataSize < 0) return false;
    int64_t count = (size - kSeekHeaderSize) / kSeekEntrySize;
    const int64_t holds = dataSize / kShortestRecordBytes;
    if (count > holds) {
        // Entries beyond what the data can hold name no record: they are not read.
        if (!indexCut)
            std::fprintf(stderr, "ERROR: %s.seek lists more frames than its movie holds\n", path.c_str());
        indexCut = true;
        count = holds;
    }
    if (indexBytesRead == 0) {
        uint8_t word[kSeekHeaderSize];
        if (!SeekTo(indexFile.get(), 0) || !ReadExact(indexFile.get(), word, sizeof word)) return false;
        version = LoadI32(word);
        indexBytesRead = kSeekHeaderSize;
    }
    const int64_t have = (indexBytesRead - kSeekHeaderSize) / kSeekEntrySize;
    if (count <= have) return false;
    if (!SeekTo(indexFile.get(), indexBytesRead)) return false;
    entries.reserve(static_cast<size_t>(count));
    std::vector<uint8_t> chunk;
    for (int64_t left = count - have; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, kIndexChunkEntries));
        chunk.resize(n * kSeekEntrySize);
        if (!ReadExact(indexFile.get(), chunk.data(), chunk.size())) break;
        ByteReader r(chunk);
        SeekEntry e;
        while (ReadSeekEntry(r, e)) entries.push_back(e);
        indexBytesRead += static_cast<int64_t>(chunk.size());
        left -= static_cast<int64_t>(n);
    }
    return static_cast<int64_t>(entries.size()) > have;
}

ReaderPtr OpenMovie(const std::string &path, int channel, const PlaybackSource &source) {
    auto r = std::make_unique<MovieReader>();
    r->path = path;
    r->channel = channel;
    r->source = source;
    r->dataFile = OpenFile(path + ".jmv", "rb");
    r->indexFile = r->dataFile ? OpenFile(path + ".seek", "rb") : nullptr;
    if (!r->indexFile) return nullptr;
    r->RefreshIndex();
    if (r->entries.size() < 2) return nullptr;
    TimeOffsetEntry offset = source.TimeOffsetFor(r->entries[0].time, channel);
    if (source.cdMode) offset = FoldZoneShift(offset, source.zoneShiftSeconds);
    r->offsetEntry = offset;
    r->position = 1;
    r->start = r->EntryTime(1);
    return r;
}

int64_t SeekMovie(MovieReader &r, const Timeval &t) {
    int64_t k = r.position < 1 ? 1 : r.position;
    for (;;) {
        if (k >= r.EntryCount() && !r.RefreshIndex()) return -1;
        if (TimeIsAfter(r.EntryTime(k), t)) break;
        ++k;
    }
    if (!SeekTo(r.dataFile.get(), r.entries[static_cast<size_t>(k)].offset)) return -4;
    r.position = k;
    r.shown = -1;
    r.current = r.start = r.EntryTime(k);
    int64_t d = DiffMicroseconds64(r.current, t);
    return d > 0 ? d : 1;
}

ReaderPtr OpenMovieAt(ReaderPtr old, const PlaybackSource &source, int channel, const Timeval &t,
                      const Timeval &endBound, const Timeval &now, float speed) {
    const float keptSpeed = old ? old->speed : 1.0f;
    old.reset();
    const bool bounded = !IsZero(endBound);
    const Timeval startLimit = bounded ? endBound : t;
    const RecordedFileEntry *found = nullptr;
    int64_t foundIndex = -1;
    const std::vector<RecordedFileEntry> list = RecordingEntries(source, channel);
    for (size_t i = 0; i < list.size(); ++i) {
        const RecordedFileEntry &e = list[i];
        if (!TimeIsAfter(e.start, startLimit) && (e.end.seconds == 0 || TimeIsAfter(e.end, t))) {
            found = &e;
            foundIndex = static_cast<int64_t>(i);
            break;
        }
    }
    if (!found) return nullptr;
    const std::string path = source.MoviePathOf(channel, found->fileNumber);
    ReaderPtr r = OpenMovie(path, channel, source);
    if (!r) return nullptr;
    if ((bounded || !TimeIsBefore(t, found->start)) && SeekMovie(*r, t) <= 0) {
        // Back to the beginning, with the index already read.
        r->position = 1;
        r->shown = -1;
        r->current = Timeval{};
        r->start = r->EntryTime(1);
        const int64_t off = DiffMicroseconds64(t, r->start);
        if (std::llabs(off) > kCorrectionTolerance) {
            // The movie's clock disagrees with its key events: shift it so
            // that it begins at t.
            SetSignedOffset(r->offsetEntry, SignedOffset(r->offsetEntry) + off);
            r->start = r->EntryTime(1);
            if (SeekMovie(*r, t) <= 0) return nullptr;
        }
    }
    r->fileNumber = found->fileNumber;
    r->recordingIndex = foundIndex;
    r->reference = now;
    r->speed = speed == kKeepSpeed ? keptSpeed : speed;
    return r;
}

ReaderPtr OpenMovieAtTime(ReaderPtr old, const PlaybackSource &source, int channel, const Timeval &t,
                          const Timeval &now, float speed) {
    return OpenMovieAt(std::move(old), source, channel, t, Timeval{}, now, speed);
}

ReaderPtr JumpToTime(ReaderPtr old, const PlaybackSource &source, int channel, const Timeval &t,
                     const Timeval &now, float speed) {
    ReaderPtr r = OpenMovieAtTime(std::move(old), source, channel, t, now, speed);
    if (r) r->jumpPending = true;
    return r;
}

void SetPlaybackSpeed(MovieReader &r, const Timeval &now, float speed) {
    if (!IsZero(r.current)) r.start = r.current;
    r.reference = now;
    r.speed = speed;
}

namespace {

// The recording after (forward) or before the reader's own in the channel's
// key events whose movie opens, positioned at its first or last frame.
ReaderPtr OpenNeighbour(ReaderPtr r, bool forward, const Timeval &now) {
    if (!r || r->fileNumber < 0 || r->savedClip) return nullptr;
    const PlaybackSource source = r->source;
    const int channel = r->channel;
    const float speed = r->speed;
    const int32_t number = r->fileNumber;
    const int64_t at = r->recordingIndex;
    r.reset();
    const std::vector<RecordedFileEntry> list = RecordingEntries(source, channel);
    // The reader's own place in the list; a number the list holds twice is
    // told apart by that place, so every step moves on.
    int64_t i = -1;
    if (at >= 0 && at < static_cast<int64_t>(list.size()) &&
        list[static_cast<size_t>(at)].fileNumber == number) {
        i = at;
    } else {
        for (size_t j = 0; j < list.size(); ++j)
            if (list[j].fileNumber == number) i = static_cast<int64_t>(j);
    }
    if (i < 0) return nullptr;
    for (int64_t j = forward ? i + 1 : i - 1; j >= 0 && j < static_cast<int64_t>(list.size());
         j += forward ? 1 : -1) {
        const RecordedFileEntry &e = list[static_cast<size_t>(j)];
        ReaderPtr next = OpenMovie(source.MoviePathOf(channel, e.fileNumber), channel, source);
        if (!next) {
            std::fprintf(stderr, "ERROR: could not open movie %d, passed over\n", e.fileNumber);
            continue;
        }
        next->fileNumber = e.fileNumber;
        next->recordingIndex = j;
        next->speed = speed;
        next->position = forward ? 1 : next->EntryCount() - 1;
        next->start = next->EntryTime(next->position);
        next->reference = now;
        return next;
    }
    return nullptr;
}

// Reads entry k as the frame shown now.
bool Deliver(MovieReader &r, int64_t k, PlaybackFrame &out) {
    const Timeval t = r.EntryTime(k);
    r.interval = IsZero(r.current) ? 0 : DiffMicroseconds64(t, r.current);
    r.current = t;
    r.jumpPending = false;
    if (!ReadFrameAtEntry(r, k, out)) return false;
    r.shown = k;
    r.position = k + 1;
    return true;
}

}  // namespace

ReaderPtr NextPlaybackFrame(ReaderPtr r, PlaybackFrame &out, const Timeval &now, bool continueIntoNext,
                            PlaybackPacing pacing) {
    // A movie that fails to open is passed over; the list of recordings bounds the walk.
    while (r) {
        if (r->savedClip) continueIntoNext = false;
        const bool forward = r->speed >= 0.0f;
        const int64_t elapsed = DiffMicroseconds64(now, r->reference);
        Timeval target;
        AddMicroseconds(target, r->start,
                        static_cast<int64_t>(std::llround(static_cast<double>(elapsed) * r->speed)));
        int64_t k;
        bool atEnd = false;
        if (r->shown < 0) {
            k = r->position;
            if (k >= r->EntryCount() && !r->RefreshIndex()) atEnd = true;
            if (!atEnd) target = r->EntryTime(k);
        } else if (forward) {
            k = r->shown + 1;
            for (;;) {
                if (k >= r->EntryCount() && !r->RefreshIndex()) {
                    atEnd = true;
                    break;
                }
                if (!TimeIsBefore(r->EntryTime(k), target)) break;
                ++k;
            }
        } else {
            k = r->shown - 1;
            while (k >= 1 && TimeIsAfter(r->EntryTime(k), target)) --k;
            atEnd = k < 1;
        }
        if (atEnd) {
            if (!continueIntoNext) return nullptr;
            r = OpenNeighbour(std::move(r), forward, now);
            if (r) r->jumpPending = true;
            continue;
        }
        const Timeval t = r->EntryTime(k);
        // A speed of 0 is never played (the pane pauses instead); its frame comes at once.
        const double w =
            r->speed == 0.0f ? 0.0 : static_cast<double>(DiffMicroseconds64(t, target)) / r->speed;
        if (!(w >= 1.0) || w > static_cast<double>(kMaxPlaybackWait) || r->jumpPending) {
            // Shown at once; the clock goes on from this frame.
            r->reference = now;
            r->start = t;
        } else {
            WaitMicroseconds(pacing.clock, static_cast<int64_t>(w), pacing.abort);
        }
        if (Deliver(*r, k, out)) return r;
        // A damaged record (a movie cut short by a crash) ends this movie
        // only: playback goes on with the next recording.
        std::fprintf(stderr, "ERROR: movie %s ends at its damaged entry %lld\n", r->path.c_str(),
                     static_cast<long long>(k));
        if (!continueIntoNext) return nullptr;
        r = OpenNeighbour(std::move(r), forward, now);
        if (r) r->jumpPending = true;
    }
    return nullptr;
}

namespace {

// One frame forward or back; at the edge of the movie or at a damaged
// record, the neighbouring recording's first or last frame.
ReaderPtr Step(ReaderPtr r, PlaybackFrame &out, const Timeval &now, bool forward) {
    if (!r) return nullptr;
    int64_t k = r->shown < 0 ? r->position - (forward ? 0 : 1) : r->shown + (forward ? 1 : -1);
    while (r) {
        const bool edge = forward ? k >= r->EntryCount() && !r->RefreshIndex() : k < 1;
        if (!edge) {
            if (Deliver(*r, k, out)) {
                r->start = r->current;
                r->reference = now;
                return r;
            }
            std::fprintf(stderr, "ERROR: movie %s ends at its damaged entry %lld\n", r->path.c_str(),
                         static_cast<long long>(k));
        }
        r = OpenNeighbour(std::move(r), forward, now);
        if (r) k = r->position;
    }
    return nullptr;
}

}  // namespace

ReaderPtr StepForward(ReaderPtr r, PlaybackFrame &out, const Timeval &now) {
    return Step(std::move(r), out, now, true);
}

ReaderPtr StepBackward(ReaderPtr r, PlaybackFrame &out, const Timeval &now) {
    return Step(std::move(r), out, now, false);
}

bool ReadFrameAtEntry(MovieReader &r, int64_t k, PlaybackFrame &out) {
    if (k < 0 || k >= r.EntryCount()) return false;
    const int32_t offset = r.entries[static_cast<size_t>(k)].offset;
    const FrameForm form = FrameFormForVersion(r.version);
    if (form == FrameForm::Unknown) {
        std::fprintf(stderr, "ERROR: unknown file version %d in playback file\n", r.version);
        return false;
    }
    if (form == FrameForm::RTjpeg) {
        if (!ReadPlaybackData_RTjpeg(r, k, out)) return false;
    } else {
        if (offset < 0 || !SeekTo(r.dataFile.get(), offset)) {
            std::fprintf(stderr, "ERROR: positioning video file at %d\n", offset);
            return false;
        }
        if (ReadFrameByVersion(r.dataFile.get(), r.version, out.image, r.info, &out.blobs) !=
            FrameReadError::None)
            return false;
    }
    r.frameSize = static_cast<int32_t>(out.image.size());
    r.frameOffset = r.lastReadOffset = offset;
    return true;
}

namespace {

// The first entry from 1 on whose time is not before t (the entry count when none).
int64_t FirstEntryFrom(const MovieReader &r, const Timeval &t) {
    int64_t k = 1;
    while (k < r.EntryCount() && TimeIsBefore(r.EntryTime(k), t)) ++k;
    return k;
}

}  // namespace

int MeasureInterval(const PlaybackSource &source, int channel, const Timeval &from, const Timeval &to,
                    int &lengthSeconds) {
    lengthSeconds = 0;
    int64_t frames = 0;
    int64_t micros = 0;
    for (const RecordedFileEntry &e : source.LoadKeyEvents(channel)) {
        if (TimeIsAfter(e.start, to)) break;
        if (e.type != kEntryRecording || e.end.seconds == 0 || TimeIsBefore(e.end, from)) continue;
        ReaderPtr r = OpenMovie(source.MoviePathOf(channel, e.fileNumber), channel, source);
        if (!r) continue;
        const int64_t a = FirstEntryFrom(*r, TimeIsAfter(e.start, from) ? e.start : from);
        int64_t b = FirstEntryFrom(*r, TimeIsBefore(e.end, to) ? e.end : to);
        if (b >= r->EntryCount()) b = r->EntryCount() - 1;
        if (a > b) continue;
        frames += b - a;
        micros += DiffMicroseconds64(r->EntryTime(b), r->EntryTime(a));
    }
    lengthSeconds = static_cast<int>(micros / kMicrosPerSecond);
    return static_cast<int>(frames);
}

}  // namespace nw
