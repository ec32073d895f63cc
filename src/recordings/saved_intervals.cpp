/*
 * Copies intervals of recordings frame by frame, either into a new clip or to an exporting caller.
 * SaveInterval runs the whole loop itself: each frame goes to the .jmv, then its time and offset
 * go to the .seek, and a trailer closes the movie. SaveIntervalStep does one frame per call,
 * taking over the reader and handing it back, with null as the end. Saving, deleting and listing
 * share one rule for clip names.
 */
#include "recordings/saved_intervals.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "recordings/channel_recorder.h"
#include "recordings/frame_record.h"
#include "recordings/movie_listing.h"
#include "recordings/movie_trailer.h"
#include "recordings/seek_index.h"
#include "recordings/stdio_file.h"
#include "recordings/time_arith.h"
#include "recordings/whole_file.h"

namespace nw {

namespace {

bool IsZero(const Timeval &t) { return t.seconds == 0 && t.microseconds == 0; }

FrameCodec CodecOf(int32_t version) {
    // Every form other than RTjpeg counts as Jpeg.
    return FrameFormForVersion(version) == FrameForm::RTjpeg ? FrameCodec::RTjpeg : FrameCodec::Jpeg;
}

}  // namespace

std::string SavedClipPath(const std::string &name, int channel) {
    return std::string(kSavedClipStem) + std::to_string(channel) + "/" + name;
}

bool IsValidClipName(const std::string &name) {
    return name.size() <= kMaxClipNameLength && IsSafeFileNamePart(name);
}

int SaveInterval(const std::string &name, const Timeval &from, const Timeval &to, int channel,
                 int32_t clientVersion, const Timeval &now) {
    if (!IsValidClipName(name)) return kSaveIntervalBadIndex;
    const PlaybackSource source = PlaybackSource::Local();
    // Opened before any file is made, so an interval without recordings leaves no empty clip
    // behind.
    ReaderPtr reader = OpenMovieAtTime(nullptr, source, channel, from, now, 1.0f);
    if (!reader) return kSaveIntervalNoFiles;

    const std::string path = SavedClipPath(name, channel);
    std::error_code ec;
    // The error code is not looked at: if the directory is absent, opening the .seek fails next
    // and gives the result.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // A clip is never written over: both files are made new.
    FilePtr seek = OpenFile(path + ".seek", "wbx");
    // Mode "x" makes fopen fail with EEXIST instead of truncating an existing file.
    if (!seek) return errno == EEXIST ? kSaveIntervalExists : kSaveIntervalBadIndex;
    FilePtr jmv = OpenFile(path + ".jmv", "wbx");
    if (!jmv) {
        // Saved at once, since closing and unlinking may change errno. The new .seek is removed so
        // that it does not block the name for a later attempt.
        const int failure = errno;
        seek.reset();
        ::unlink((path + ".seek").c_str());
        return failure == EEXIST ? kSaveIntervalExists : kSaveIntervalBadData;
    }
    // The clip's records keep the codec of the recording they come from.
    const FrameCodec codec = CodecOf(reader->version);
    uint8_t word[4];
    // The version word goes into the .seek only; the .jmv starts directly with a frame record,
    // which is why the first offset is 0.
    StoreI32(word, MovieVersionWord(clientVersion, codec));
    // Stays cut short unless a frame at or after `to` is reached, so running out of recordings, a
    // codec change and a write error all end with this result.
    int result = kSaveIntervalCutShort;
    bool wrote = WriteExact(seek.get(), word, 4);
    int64_t written = 0;
    PlaybackFrame frame;
    while (wrote) {
        reader = StepForward(std::move(reader), frame, now);
        if (!reader) break;
        // The clip has a single version word, so it cannot hold frames of a second codec.
        if (CodecOf(reader->version) != codec) break;
        // A frame without an image is not stored, but its time still counts for the end test
        // below.
        if (!frame.image.empty()) {
            const int a = WriteFrameRecord(jmv.get(), frame.image.data(),
                                           static_cast<int32_t>(frame.image.size()), reader->info.vQual,
                                           reader->info.flags, reader->info.channel, reader->info.rate);
            const int b = a ? WriteBlobRecord(jmv.get(), frame.blobs.blobs.data(), frame.blobs.count) : 0;
            // Flushing each frame brings a full disk to light here, while `written` still marks
            // the end of the last whole record.
            if (!a || !b || std::fflush(jmv.get()) != 0) {
                std::fflush(jmv.get());
                // Cuts off the partly written frame. Truncating does not move the file position,
                // so it is set back as well and the trailer follows the last whole record.
                if (::ftruncate(fileno(jmv.get()), static_cast<off_t>(written)) == 0)
                    SeekTo(jmv.get(), written);
                break;
            }
            // Indexed only after both records are flushed, so no entry points at a half-written
            // frame.
            ByteWriter w;
            WriteSeekEntry(w, SeekEntry{reader->current, static_cast<int32_t>(written)});
            if (!WriteExact(seek.get(), w.data().data(), w.size()) || std::fflush(seek.get()) != 0) {
                wrote = false;
                break;
            }
            written += a + b;
        }
        // Tested after the copy, so the frame that reaches `to` is included: with `to` at 12.0 and
        // frames at 11.9 and 12.1, both are saved.
        if (!TimeIsBefore(reader->current, to)) {
            result = kSaveIntervalDone;
            break;
        }
    }
    reader.reset();
    seek.reset();
    ByteWriter w;
    WriteMovieTrailer(w, MovieTrailer{});
    if (!WriteExact(jmv.get(), w.data().data(), w.size()) || std::fflush(jmv.get()) != 0) {
        std::fprintf(stderr, "ERROR: writing the trailer of %s.jmv\n", path.c_str());
        // A clip without its trailer is not reported as done.
        if (result == kSaveIntervalDone) result = kSaveIntervalCutShort;
    }
    return result;
}

ReaderPtr SaveIntervalStep(ReaderPtr reader, const PlaybackSource &source, const Timeval &from,
                           const Timeval &to, int channel, PlaybackFrame &out, bool switchFlag,
                           const Timeval &now) {
    Timeval begin = from;
    // The second pass serves only to reopen after a gap; switchFlag is cleared before it, so one
    // call reopens at most once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!reader) {
            reader = OpenMovieAt(nullptr, source, channel, begin, to, now, 1.0f);
            std::fprintf(stderr, "opening file while saving interval %d, %d %d\n", channel, begin.seconds,
                         to.seconds);
            if (!reader) return nullptr;
        }
        // Taken before the step, which consumes the reader and may return none.
        const Timeval last = reader->current;
        reader = StepForward(std::move(reader), out, now);
        if (reader) {
            // Null also stands for a failed open and for the end of the recordings; the caller
            // cannot tell them apart by the result.
            if (!TimeIsBefore(reader->current, to)) return nullptr;  // the interval is complete
            return reader;
        }
        if (!switchFlag || IsZero(last)) return nullptr;
        std::fprintf(stderr, "switching files while saving interval %d\n", channel);
        // One microsecond on, so that the last frame is not found again: after 100.999999 the
        // search starts at 101.000000.
        AddMicroseconds(begin, last, 1);
        switchFlag = false;
    }
    return nullptr;
}

bool DeleteSavedClip(const std::string &name, int channel) {
    if (!IsValidClipName(name)) return false;
    const std::string path = SavedClipPath(name, channel);
    // Both removals run before the results are combined, so a .seek left without its .jmv is
    // deleted too.
    const bool a = std::remove((path + ".jmv").c_str()) == 0;
    const bool b = std::remove((path + ".seek").c_str()) == 0;
    return a || b;
}

std::vector<std::string> ListSavedClips(int channel) {
    std::vector<std::string> out;
    // Only .jmv files count, listed without their extension: "yard.jmv" gives "yard", and a bare
    // ".jmv" is dropped.
    for (const std::string &name : ListMovieFiles(std::string(kSavedClipStem) + std::to_string(channel)))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jmv") == 0 &&
            IsValidClipName(name.substr(0, name.size() - 4)))
            out.push_back(name.substr(0, name.size() - 4));
    return out;
}

}  // namespace nw
