/*
 * Plays recorded sound back by time. FindSoundFileAt picks a file from the channel's index,
 * OpenSoundFile checks it and determines its start and end, SeekSoundTime places it at a frame,
 * and ReadSoundFrame then delivers frames and moves on to the next numbered file. The reader is
 * handed in and out by unique_ptr: a null result means the one passed in is gone and its file
 * closed, and the returned one may be a different object, so callers must continue with the
 * result.
 */
#include "audio/sound_file_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/time_zone.h"

namespace nw {
namespace {

constexpr int64_t kNextFileGapUs = 3000000;

// A short read counts as failure. The file position is moved, so sequential reading needs a seek
// afterwards.
bool ReadAt(std::FILE *f, int64_t offset, uint8_t *out, size_t n) {
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, f) == n;
}

int32_t NumberOfPath(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return SoundFileNumberOfName(path.substr(slash == std::string::npos ? 0 : slash + 1));
}

std::string FolderOfPath(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Timeval Shift(Timeval t, int64_t us) { return us ? FromMicroseconds(ToMicroseconds(t) + us) : t; }

}  // namespace

int32_t SoundFileReader::frameDurationUs() const {
    return ring ? SoundFrameDurationUs(ring->codecType(), ring->rate()) : 0;
}

// With 10 frames of 33 bytes a group takes 10 * 33 + 10 = 340 bytes.
int64_t SoundFileReader::groupBytes() const {
    return static_cast<int64_t>(framesPerSync) * (ring ? ring->frameBytes() : 0) + kSoundMarkBytes;
}

SoundReaderPtr OpenSoundFile(const std::string &path, int64_t offsetSeconds) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        std::fprintf(stderr, "could not open sound %s\n", path.c_str());
        return nullptr;
    }
    uint8_t head[kSoundHeaderBytes];
    SoundFileHeader h;
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head ||
        !ParseSoundFileHeader(head, sizeof head, h)) {
        std::fprintf(stderr, "could not read sound header %s\n", path.c_str());
        return nullptr;
    }
    SoundStreamFormat format{h.codecType, h.channels, h.rate, h.bits, h.frameBytes};
    // The group size and the ring's buffers derive from these header values, so they are checked
    // first.
    std::string problem = CheckSoundStreamFormat(format, h.framesPerSync);
    if (!problem.empty()) {
        std::fprintf(stderr, "ERROR: %s in %s\n", problem.c_str(), path.c_str());
        std::fprintf(stderr, "could not read sound header %s\n", path.c_str());
        return nullptr;
    }

    auto reader = std::make_unique<SoundFileReader>();
    reader->path = path;
    reader->fileNumber = NumberOfPath(path);
    reader->channel = h.channel;
    reader->version = h.version;
    reader->framesPerSync = h.framesPerSync;
    reader->minutesWest = h.minutesWest;
    reader->dstFlag = h.dstFlag;
    reader->ring = CreateSoundFrameRing(format);
    reader->offsetMicros = offsetSeconds * 1000000;

    uint8_t mark[kSoundMarkBytes];
    Timeval first;
    if (!ReadAt(file.get(), kSoundHeaderBytes, mark, sizeof mark) ||
        !ParseSoundMark(mark, '\n', 'z', first)) {
        std::fprintf(stderr, "Invalid sound file start %s\n", path.c_str());
        return nullptr;
    }
    reader->start = first;

    // The end record, else the last sync mark with a whole time behind it.
    // Marks are looked for only where groups start, never inside frame data.
    const int64_t size = FileSize(file.get());
    Timeval last;
    // The size test keeps the end record from overlapping the first sync mark: 96 + 2 * 10 = 116
    // bytes at least. An "ee" with a time before the first mark is not taken as an end.
    if (size >= kSoundHeaderBytes + 2 * kSoundMarkBytes &&
        ReadAt(file.get(), size - kSoundMarkBytes, mark, sizeof mark) &&
        ParseSoundMark(mark, 'e', 'e', last) && last >= first) {
        reader->end = last;
        reader->endPosition = size - kSoundMarkBytes;
        reader->closedFile = true;
    } else {
        const int64_t group = reader->groupBytes();
        // The last group whose sync mark fits whole: for 800 bytes and groups of 340, (800 - 96 -
        // 10) / 340 = 2, a mark at byte 776. From there the search walks back to the first valid
        // mark.
        int64_t g = (size - kSoundHeaderBytes - kSoundMarkBytes) / group;
        bool found = false;
        for (; g >= 0 && !found; --g) {
            int64_t at = kSoundHeaderBytes + g * group;
            if (ReadAt(file.get(), at, mark, sizeof mark) && ParseSoundMark(mark, '\n', 'z', last)) {
                reader->end = last;
                reader->endPosition = at;
                found = true;
            }
        }
        if (!found) {
            std::fprintf(stderr, "Could not read sound file start end %s\n", path.c_str());
            return nullptr;
        }
    }
    // Shifted only now because the marks compared above carry the file's own times.
    reader->start = Shift(reader->start, reader->offsetMicros);
    reader->end = Shift(reader->end, reader->offsetMicros);
    // ReadSoundFrame starts with frameInGroup 0 and so expects a sync mark next.
    std::fseek(file.get(), kSoundHeaderBytes, SEEK_SET);
    reader->file = std::move(file);
    return reader;
}

void CloseSoundFileReader(SoundReaderPtr &reader) { reader.reset(); }

SoundReaderPtr SeekSoundTime(SoundReaderPtr reader, Timeval t) {
    if (!reader || !reader->file) return nullptr;
    if (t < reader->start || t > reader->end) {
        std::fprintf(stderr, "Could not find sound time %d in %d %d\n", t.seconds, reader->start.seconds,
                     reader->end.seconds);
        return nullptr;
    }
    const int64_t group = reader->groupBytes();
    const int64_t frames = reader->framesPerSync;
    const int64_t frameBytes = reader->ring->frameBytes();
    const int64_t d = reader->frameDurationUs();
    // Groups start every `group` bytes from the header on; a closed file's
    // end record follows its last group (right behind it when that group is
    // full), an open file's last group starts at endPosition.
    const int64_t span = reader->endPosition - kSoundHeaderBytes;
    // A closed file's span is rounded up to count a partial last group: 500 bytes in groups of 340
    // make 2. In an open file endPosition is the last group's own start, so that group is added:
    // 680 / 340 + 1 = 3.
    const int64_t groups = reader->closedFile ? (span + group - 1) / group : span / group + 1;
    // Where the frames of the file end: its end record, or its last byte.
    const int64_t framesEnd = reader->closedFile ? reader->endPosition : FileSize(reader->file.get());
    const int64_t target = ToMicroseconds(t);

    // Interpolation between two bounds; every step narrows [lowGroup,
    // highGroup) by at least one group, so the search always ends.
    int64_t lowGroup = 0, highGroup = groups;
    int64_t lowTime = ToMicroseconds(reader->start), highTime = ToMicroseconds(reader->end);
    std::FILE *f = reader->file.get();
    while (lowGroup < highGroup) {
        // The guess assumes that time runs evenly over the groups: with 30 groups over 6 s, a
        // target 2.1 s from the start gives group 10. When the bounds give no usable ratio, the
        // lowest group is tried.
        int64_t v = lowGroup;
        if (highTime > lowTime && target > lowTime)
            v = lowGroup + static_cast<int64_t>(static_cast<double>(target - lowTime) / (highTime - lowTime) *
                                                (highGroup - lowGroup));
        // A target at highTime would land on highGroup itself, which is outside the range.
        if (v >= highGroup) v = highGroup - 1;
        if (v < lowGroup) v = lowGroup;

        uint8_t mark[kSoundMarkBytes];
        Timeval groupMark, nextMark;
        const int64_t at = kSoundHeaderBytes + v * group;
        if (!ReadAt(f, at, mark, sizeof mark) || !ParseSoundMark(mark, '\n', 'z', groupMark)) {
            std::fprintf(stderr, "Unexpected data in sound file\n");
            break;
        }
        int64_t groupTime = ToMicroseconds(groupMark) + reader->offsetMicros;
        // The last group has no sync mark behind it, so it counts as lasting until the file's end
        // time.
        int64_t nextTime = ToMicroseconds(reader->end);
        if (at + group < reader->endPosition + kSoundMarkBytes && ReadAt(f, at + group, mark, sizeof mark) &&
            ParseSoundMark(mark, '\n', 'z', nextMark))
            nextTime = ToMicroseconds(nextMark) + reader->offsetMicros;

        if (target < groupTime) {
            highGroup = v;
            highTime = groupTime;
        } else if (target > nextTime) {
            lowGroup = v + 1;
            lowTime = nextTime;
        } else {
            // Continuing the example with 20 ms frames: group 10 starts at 2.0 s, so index is
            // 100000 / 20000 = 5 and the seek goes to byte 96 + 10 * 340 + 10 + 5 * 33 = 3671.
            int64_t index = d > 0 ? (target - groupTime) / d : 0;
            // The last group may hold fewer frames than a full one.
            const int64_t held =
                std::clamp<int64_t>((framesEnd - at - kSoundMarkBytes) / frameBytes, 1, frames);
            // A time in a gap behind the group's last frame gets that last frame. With 109 bytes
            // from the mark to framesEnd, (109 - 10) / 33 = 3 frames are held and index stops at
            // 2.
            if (index >= held) index = held - 1;
            reader->frameInGroup = static_cast<int32_t>(index);
            reader->syncTime = FromMicroseconds(groupTime);
            // At index 0 the position is the sync mark, because ReadSoundFrame reads one whenever
            // frameInGroup is 0. Further in, that mark is skipped, which is why syncTime is set
            // here.
            std::fseek(f, static_cast<long>(index == 0 ? at : at + kSoundMarkBytes + index * frameBytes),
                       SEEK_SET);
            return reader;
        }
    }
    std::fprintf(stderr, "Could not seek to sound time %d in %d %d\n", t.seconds, reader->start.seconds,
                 reader->end.seconds);
    return nullptr;
}

int32_t SoundIndexZoneShift(int standardMinutesWest, bool daylightSaving, int recordingMinutesWest) {
    return ZoneDifferenceSeconds(standardMinutesWest, recordingMinutesWest, daylightSaving);
}

SoundReaderPtr FindSoundFileAt(Timeval t, int channel, const SoundFileSet &set) {
    auto bytes = ReadWholeFile(set.indexStem + std::to_string(channel));
    std::vector<SoundEventRecord> records =
        bytes ? ParseSoundEvents(*bytes) : std::vector<SoundEventRecord>{};
    // The index is shifted into this machine's zone only for a CD set; an open
    // record's end of 0 stays 0.
    const int64_t z = set.cdMode ? set.zoneShiftSeconds : 0;
    std::string name;
    for (const SoundEventRecord &r : records) {
        int64_t start = r.start.seconds + z;
        int64_t end = r.end.seconds == 0 ? 0 : r.end.seconds + z;
        if (start > t.seconds) continue;
        // The index is compared in whole seconds; SeekSoundTime decides with microseconds whether
        // t is really inside.
        if (end != 0 && end < t.seconds) continue;
        name = SoundFilePath(set.soundBase, channel, r.number);
        SoundReaderPtr reader = SeekSoundTime(OpenSoundFile(name, set.cdMode ? set.offsetSeconds : 0), t);
        if (reader) return reader;
        // Only the first record that covers t is tried.
        break;
    }
    std::fprintf(stderr, "could not seek to %d, %s\n", t.seconds, name.c_str());
    return nullptr;
}

SoundReaderPtr ReadSoundFrame(SoundReaderPtr reader, uint8_t *frame) {
    while (reader && reader->file) {
        std::FILE *f = reader->file.get();
        const int frameBytes = reader->ring->frameBytes();
        bool ok = true;
        if (reader->frameInGroup == 0) {
            uint8_t mark[kSoundMarkBytes];
            Timeval sync;
            ok = std::fread(mark, 1, sizeof mark, f) == sizeof mark && ParseSoundMark(mark, '\n', 'z', sync);
            if (ok) reader->syncTime = Shift(sync, reader->offsetMicros);
        }
        // A closed file's end record is never taken for a frame.
        if (ok && reader->closedFile && std::ftell(f) + frameBytes > reader->endPosition) ok = false;
        if (ok) ok = std::fread(frame, 1, frameBytes, f) == static_cast<size_t>(frameBytes);
        if (ok) {
            const int64_t sinceSync = static_cast<int64_t>(reader->frameInGroup) * reader->frameDurationUs();
            reader->frameTime = FromMicroseconds(ToMicroseconds(reader->syncTime) + sinceSync);
            // Wrapping to 0 makes the next call read a sync mark first.
            reader->frameInGroup = (reader->frameInGroup + 1) % reader->framesPerSync;
            PushSoundFrame(*reader->ring, frame);
            return reader;
        }
        // This file has ended: go on into the next one if it follows closely.
        if (reader->fileNumber == INT32_MAX) return nullptr;
        std::string next = FolderOfPath(reader->path);
        char name[16];
        std::snprintf(name, sizeof name, "%08d", reader->fileNumber + 1);
        next += name;
        // Saved because the reader is released, closing its file, before the next one is opened.
        const Timeval lastFrame = reader->frameTime;
        const int64_t offsetSeconds = reader->offsetMicros / 1000000;
        reader.reset();
        SoundReaderPtr following = OpenSoundFile(next, offsetSeconds);
        // Both times carry the same offset, so they compare directly. Only a late start is
        // refused; a file starting before lastFrame is accepted.
        if (!following || ToMicroseconds(following->start) >= ToMicroseconds(lastFrame) + kNextFileGapUs)
            return nullptr;
        // If the new file yields no frame, the gap to the one after it is still measured from the
        // last frame read.
        following->frameTime = lastFrame;
        reader = std::move(following);
    }
    return nullptr;
}

SoundReaderPtr ReadAndDecodeSoundFrame(SoundReaderPtr reader, int16_t *samples, int *count) {
    if (count) *count = 0;
    if (!reader) return nullptr;
    uint8_t frame[kMaxSoundFrameBytes];
    // One frame goes into the ring and one comes out, so the two indices stay together. Frames
    // pushed by bare ReadSoundFrame calls and not decoded would come out first.
    reader = ReadSoundFrame(std::move(reader), frame);
    if (!reader) return nullptr;
    int n = DecodeSoundFrameLinear(*reader->ring, samples);
    if (count) *count = n;
    return reader;
}

}  // namespace nw
