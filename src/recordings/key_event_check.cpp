/*
 * Checks a channel's key-event index against the movie files in its folder and rebuilds it from
 * those files when the two disagree. CheckKeyEvents walks the loaded entries, passes those without
 * a valid end to RepairKeyEventEntry and marks the files that entries account for. In a rebuild
 * MovieSafetyTest replays each movie's trailer events into an emptied list, with MovieReplay
 * carrying an open motion from one movie to the next. The shared KeyEventState supplies the
 * channel and the recording number to the append calls. The check changes files on disk: it cuts
 * torn tails, closes unfinished movies and deletes those beyond repair.
 */
#include "recordings/key_event_check.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "recordings/frame_record.h"
#include "recordings/movie_listing.h"
#include "recordings/movie_trailer.h"
#include "recordings/playback_source.h"
#include "recordings/seek_index.h"
#include "recordings/stdio_file.h"
#include "recordings/time_arith.h"
#include "recordings/whole_file.h"

namespace nw {

namespace {

// An end before the start marks an entry that was never finished, such as start 1000 with end 0.
// Equal times count as closed.
bool IsOpenEntry(const RecordedFileEntry &e) { return TimeIsBefore(e.end, e.start); }

bool KnownEntryType(uint8_t type) {
    return type == kEntryRecording || type == kEntryMotion || type == kEntryServerEvent ||
           type == kEntrySecondMotion;
}

std::string LocalMovie(int channel, int32_t number) { return MoviePath(kLocalMovieStem, channel, number); }

void DeleteMovie(const std::string &path) {
    std::remove((path + ".jmv").c_str());
    std::remove((path + ".seek").c_str());
}

// The .seek file of a movie with a torn tail cut off (the file is rewritten
// without it); nothing when it cannot be read or rewritten.
std::optional<SeekIndex> ReadSeekCuttingTail(const std::string &seekPath) {
    std::optional<SeekIndex> index = ReadSeekIndexFile(seekPath);
    if (!index) return std::nullopt;
    if (index->tornBytes != 0) {
        // The real length of the file: header, whole entries and the leftover bytes.
        const int64_t p = kSeekHeaderSize + static_cast<int64_t>(index->entries.size()) * kSeekEntrySize +
                          static_cast<int64_t>(index->tornBytes);
        std::fprintf(stderr, "file pos is %lld, align %d\nmisaligned file %d\n", static_cast<long long>(p),
                     static_cast<int>(index->tornBytes), static_cast<int>(index->tornBytes));
        if (!ReplaceFileContents(seekPath, SerializeSeekIndex(*index))) {
            std::fprintf(stderr, "ERROR: Repair key event entry-- fixing misaligned file %s\n",
                         seekPath.c_str());
            // Given up here, so that no caller works with an index that differs from the one on
            // disk.
            return std::nullopt;
        }
        index->tornBytes = 0;
    }
    return index;
}

// The end of the frame record at offset, or -1 when it is not wholly in the
// file (or is not a frame record).
int64_t RecordEnd(std::FILE *f, int64_t offset, int64_t fileSize, int32_t version) {
    // Steps from header to size, image, count byte and blobs. A current-form record at offset 1000
    // with a 5000-byte image and 2 blobs has its count byte at 6012 and ends at 6012 + 1 + 40 =
    // 6053.
    const FrameForm form = FrameFormForVersion(version);
    if (form == FrameForm::Unknown) return -1;
    const int header = form == FrameForm::Old ? kOldFrameHeaderSize : kFrameHeaderSize;
    uint8_t h[kFrameHeaderSize];
    // The extra 1 is the blob count byte, which a record has even without blobs.
    if (offset < 0 || offset + header + 1 > fileSize || !SeekTo(f, offset) ||
        !ReadExact(f, h, static_cast<size_t>(header)))
        return -1;
    if (h[0] != kFrameMarker) return -1;
    // The size is the last field of both headers: at byte 8 of the current form and byte 2 of the
    // old one.
    const int32_t size = LoadI32(h + header - 4);
    if (size < 0 || size > kMaxFrameImageSize) return -1;
    const int64_t countAt = offset + header + size;
    uint8_t count = 0;
    if (countAt + 1 > fileSize || !SeekTo(f, countAt) || !ReadExact(f, &count, 1)) return -1;
    if (count > kMaxBlobsPerFrame) return -1;
    const int64_t end = countAt + 1 + int64_t{count} * kMotionBlobFileSize;
    return end <= fileSize ? end : -1;
}

// A movie that was not closed: the data is cut back to the end of the last
// frame record that is wholly present, index entries past it are dropped,
// and the empty trailer is appended. False when nothing could be kept.
bool CloseCutOffMovie(const std::string &path, SeekIndex &index) {
    FilePtr jmv = OpenFile(path + ".jmv", "r+b");
    if (!jmv) return false;
    const int64_t size = FileSize(jmv.get());
    size_t keep = index.entries.size();
    int64_t end = -1;
    // Searches backwards from the newest entry and stops at the first whole record, which gives
    // both the entries to keep and the cutting point. Earlier records are not looked at.
    while (keep > 0) {
        end = RecordEnd(jmv.get(), index.entries[keep - 1].offset, size, index.version);
        if (end >= 0) break;
        --keep;
    }
    if (keep == 0) return false;
    if (keep != index.entries.size()) {
        std::fprintf(stderr, "ERROR: movie %s loses %d index entries past its last whole frame\n",
                     path.c_str(), static_cast<int>(index.entries.size() - keep));
        // The caller's index shrinks too. The .seek file is replaced before the movie is cut, so a
        // stop in between leaves no entry pointing past the end of the data.
        index.entries.resize(keep);
        if (!ReplaceFileContents(path + ".seek", SerializeSeekIndex(index))) return false;
    }
    std::fflush(jmv.get());
    // ftruncate works on the descriptor beneath the stdio buffer, hence the flush before it. A
    // file that already ends with its last whole record needs no cut.
    if (end != size && ::ftruncate(fileno(jmv.get()), static_cast<off_t>(end)) != 0) return false;
    ByteWriter w;
    WriteMovieTrailer(w, MovieTrailer{});
    // The flush is part of the result because a buffered write may report its failure only then.
    return SeekTo(jmv.get(), end) && WriteExact(jmv.get(), w.data().data(), w.size()) &&
           std::fflush(jmv.get()) == 0;
}

bool FileExists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

// Completes an open entry with the time of its movie's last indexed frame and appends the
// corrected copy to out. On false nothing is appended, though the movie's files may already have
// been mended.
bool RepairKeyEventEntry(const KeyEventList &list, size_t index, int channel, const Timeval &now,
                         KeyEventList &out) {
    if (index >= list.size()) return false;
    RecordedFileEntry entry = list[index];
    size_t movie = index;
    // An entry of another type belongs to the nearest recording entry before it, so index must
    // refer to the list as loaded, not to a list from which entries were dropped.
    while (list[movie].type != kEntryRecording) {
        if (movie == 0) {
            std::fprintf(stderr, "ERROR: Repair key event entry-- finding start record\n");
            return false;
        }
        --movie;
    }
    const std::string seekPath = LocalMovie(channel, list[movie].fileNumber) + ".seek";
    if (!FileExists(seekPath)) {
        std::fprintf(stderr, "ERROR: Repair key event entry-- opening %s\n", seekPath.c_str());
        return false;
    }
    std::optional<SeekIndex> seek = ReadSeekCuttingTail(seekPath);
    if (!seek || seek->entries.empty()) {
        std::fprintf(stderr, "ERROR: Repair key event entry-- reading from %s %d %d\n", seekPath.c_str(), 0,
                     0);
        return false;
    }
    if (entry.type == kEntryRecording) {
        // A recording cut off by a crash: its movie is closed here too, so
        // that nothing reads a torn last frame.
        const std::string path = LocalMovie(channel, list[movie].fileNumber);
        FilePtr jmv = OpenFile(path + ".jmv", "rb");
        MovieTrailer trailer;
        int64_t trailerStart = 0;
        const bool notClosed =
            jmv && ReadMovieTrailer(jmv.get(), trailer, trailerStart) == TrailerStatus::NotClosed;
        // The reading handle is closed before CloseCutOffMovie opens the same file for writing.
        jmv.reset();
        if (notClosed) {
            std::fprintf(stderr, "ERROR: movie %s must not have been closed cleanly\n", path.c_str());
            if (!CloseCutOffMovie(path, *seek) || seek->entries.empty()) return false;
        }
    }
    // Read after the closing above, which may have dropped entries from the end of seek.
    const Timeval first = seek->entries.front().time;
    const Timeval last = seek->entries.back().time;
    // A last frame later than now gives no believable end. One exactly at now is accepted.
    if (TimeIsBefore(last, first) || TimeIsAfter(last, now)) {
        std::fprintf(stderr, "ERROR: Repair key event entry-- bad end time from %s %d %d\n", seekPath.c_str(),
                     first.seconds, last.seconds);
        return false;
    }
    // A recording begins with its first indexed frame, while other entries keep their own start
    // and gain only an end.
    if (entry.type == kEntryRecording) entry.start = first;
    entry.end = last;
    // Refuses an entry without a positive length, such as a movie with a single indexed frame or a
    // motion that began at or after the last one.
    if (!TimeIsBefore(entry.start, entry.end)) return false;
    out.push_back(entry);
    return true;
}

// With a null replay only the pairing of the two files is checked. With a replay the movie is
// mended if necessary and its start, motion and stop events go into out. True then means that its
// start event was accepted.
bool MovieSafetyTest(KeyEventState &rec, const std::string &path, MovieReplay *replay, KeyEventList &out,
                     const Timeval &now) {
    const std::string jmvPath = path + ".jmv", seekPath = path + ".seek";
    const bool haveJmv = FileExists(jmvPath), haveSeek = FileExists(seekPath);
    if (!haveJmv || !haveSeek) {
        // A half without its partner cannot be played.
        if (haveSeek) std::remove(seekPath.c_str());
        if (haveJmv) std::remove(jmvPath.c_str());
        std::fprintf(stderr, "ERROR: can't find %s\n", (haveJmv ? seekPath : jmvPath).c_str());
        return false;
    }
    if (!replay) return true;

    std::optional<SeekIndex> seek = ReadSeekCuttingTail(seekPath);
    // Reports, deletes both files and yields false, so a caller can return its result directly.
    auto invalid = [&](int32_t firstOffset) {
        std::fprintf(stderr, "ERROR: invalid seek data in %s, %d\n", seekPath.c_str(), firstOffset);
        DeleteMovie(path);
        return false;
    };
    if (!seek || seek->entries.size() < 2)
        return invalid(seek && !seek->entries.empty() ? seek->entries[0].offset : 0);

    MovieTrailer trailer;
    {
        FilePtr jmv = OpenFile(jmvPath, "rb");
        int64_t trailerStart = 0;
        const TrailerStatus status =
            jmv ? ReadMovieTrailer(jmv.get(), trailer, trailerStart) : TrailerStatus::ReadError;
        jmv.reset();
        if (status == TrailerStatus::NotClosed) {
            std::fprintf(stderr, "ERROR: movie %s must not have been closed cleanly\n", path.c_str());
            if (!CloseCutOffMovie(path, *seek)) {
                std::fprintf(stderr, "ERROR: movie %s is messed up beyond repair\n", path.c_str());
                DeleteMovie(path);
                return false;
            }
            // A movie closed this way has no stored events, so the index gets only its start and
            // stop.
            trailer = MovieTrailer{};
        } else if (status != TrailerStatus::Ok) {
            std::fprintf(stderr, "ERROR: movie %s is messed up beyond repair\n", path.c_str());
            DeleteMovie(path);
            return false;
        }
    }
    const SeekEntry &firstEntry = seek->entries.front();
    const SeekEntry &lastEntry = seek->entries.back();
    // The count is tested again because closing a cut-off movie may have left a single entry.
    if (seek->entries.size() < 2 || firstEntry.offset == lastEntry.offset ||
        TimeIsBefore(lastEntry.time, firstEntry.time))
        return invalid(firstEntry.offset);

    // One offset, chosen by the first frame, is applied to every time in the movie, so its events
    // keep their distances from one another.
    const TimeOffsetEntry offset = PlaybackSource::Local().TimeOffsetFor(firstEntry.time, rec.channel);
    auto shifted = [&](const Timeval &t) {
        Timeval s;
        ApplyTimeOffset(s, t, offset.offset, offset.subtract());
        return s;
    };
    const Timeval first = shifted(firstEntry.time), last = shifted(lastEntry.time);
    // Files on disk are indexed whatever the clock says now: a movie whose
    // times lie ahead of this machine's clock is still the operator's.
    const Timeval upTo = TimeIsAfter(last, now) ? last : now;

    bool started = false, startAdded = false;
    // Adds the start event at most once. It is called late so that the stop of a motion left open
    // by the movie before can be placed ahead of it.
    auto start = [&] {
        if (started) return;
        started = true;
        startAdded = TimeLabelAppendKeyEvent(rec, out, first, kActionStartRecording, upTo);
    };
    for (size_t i = 0; i < trailer.events.size(); ++i) {
        const TrailerEvent &ev = trailer.events[i];
        const Timeval t = shifted(ev.time);
        // A bit test, since a motion start may carry further bits. The whole action is passed on
        // to the append below, which keeps them.
        if (ev.action & kActionMotionStarted) {
            if (replay->openMotionCount > 0) {
                std::fprintf(stderr, "ERROR: nested MOTION_STARTED %s %d\n", path.c_str(), t.seconds);
                // A motion left open by the movie before ends where that movie ended.
                const Timeval stopAt = i == 0 ? replay->lastEnd : t;
                if (i != 0) start();
                TimeLabelAppendKeyEvent(rec, out, stopAt, kActionMotionStopped, upTo);
                --replay->openMotionCount;
            }
            start();
            // Counted only when the index took it, so a refused motion start gets no stop of its
            // own.
            if (TimeLabelAppendKeyEvent(rec, out, t, ev.action, upTo)) ++replay->openMotionCount;
        } else if (ev.action == kActionMotionStopped && replay->openMotionCount > 0) {
            start();
            --replay->openMotionCount;
            TimeLabelAppendKeyEvent(rec, out, t, kActionMotionStopped, upTo);
        } else {
            std::fprintf(stderr, "ERROR: unmatched MOTION_STOPPED\n");
        }
    }
    // Covers a movie whose trailer added nothing, which would otherwise have no start event.
    start();
    if (startAdded) TimeLabelAppendKeyEvent(rec, out, last, kActionStopRecording, upTo);
    // Set even when the movie was not indexed. A motion still open is ended at this time by the
    // next movie or by the end of the rebuild.
    replay->lastEnd = last;
    if (!startAdded) {
        // The files stay: a movie is never deleted for the index's sake.
        std::fprintf(stderr, "ERROR: movie %s could not be indexed, key event wouldn't add\n", path.c_str());
        return false;
    }
    return true;
}

// Two flags decide on a rebuild: forced, when the entries themselves are out of order or of
// unknown type, and wanted, when index and folder disagree. The first rebuilds whatever the number
// of files, the second only below kRebuildFileLimit.
KeyEventCheckResult CheckKeyEvents(KeyEventState &rec, const Timeval &now) {
    KeyEventCheckResult result;
    const int channel = rec.channel;
    const std::string folder = std::string(kLocalMovieStem) + std::to_string(channel);
    const std::vector<std::string> listing = ListMovieFiles(folder);
    // Each file name with whether an entry accounts for it.
    std::map<std::string, bool> marked;
    for (const std::string &name : listing) marked[name] = false;

    const KeyEventList list = LoadKeyEvents(&rec, channel);
    rec.lastKeyEventTime = Timeval{};
    KeyEventList out;
    bool forced = false, wanted = false;
    int64_t highest = -1;
    // Points into list, which stays unchanged, so it remains valid. Entries that were dropped do
    // not serve as the measure for the next one.
    const RecordedFileEntry *previous = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        const RecordedFileEntry &e = list[i];
        // Starts may run backwards by up to the tolerance. Beyond that the walk ends, and the
        // entries behind this one are not examined.
        if (!KnownEntryType(e.type) ||
            (previous && DiffMicroseconds64(previous->start, e.start) >
                             int64_t{kIndexOrderToleranceSeconds} * kMicrosPerSecond)) {
            std::fprintf(stderr, "ERROR: key event %d of channel %d is out of place\n", static_cast<int>(i),
                         channel);
            forced = true;
            break;
        }
        if (e.type == kEntryRecording) {
            char number[16];
            // Padded to match the names in the folder: number 42 looks for 00000042.jmv and
            // 00000042.seek.
            std::snprintf(number, sizeof number, "%08d", e.fileNumber);
            auto jmv = marked.find(std::string(number) + ".jmv");
            auto seek = marked.find(std::string(number) + ".seek");
            if (jmv == marked.end() || seek == marked.end()) {
                // Only this entry goes; the entries after it stay in the index.
                std::fprintf(stderr, "ERROR: the movie of key event %d (%s) is missing\n",
                             static_cast<int>(i), number);
                wanted = true;
                continue;
            }
            jmv->second = seek->second = true;
            highest = std::max<int64_t>(highest, e.fileNumber);
        }
        if (IsOpenEntry(e)) {
            std::fprintf(stderr, "repair key event(%d) %d of %d\n", channel, static_cast<int>(i),
                         static_cast<int>(list.size()));
            // On success the repaired copy is already in out. Otherwise the entry is left out,
            // which for a motion entry is all that happens.
            if (RepairKeyEventEntry(list, i, channel, now, out)) {
                previous = &e;
            } else if (e.type == kEntryRecording) {
                // Its files are left to the rebuild, which checks them.
                char number[16];
                std::snprintf(number, sizeof number, "%08d", e.fileNumber);
                // Unmarked again, the two files set wanted further down.
                marked[std::string(number) + ".jmv"] = false;
                marked[std::string(number) + ".seek"] = false;
            }
            continue;
        }
        out.push_back(e);
        previous = &e;
    }
    // File names without a number give a negative value and cannot raise highest, which starts at
    // -1.
    for (const std::string &name : listing) highest = std::max(highest, MovieFileNumber(name));
    // A number the index named once is not given again, even when its files are gone.
    for (const RecordedFileEntry &e : list)
        if (e.type == kEntryRecording) highest = std::max<int64_t>(highest, e.fileNumber);

    // After a forced stop out holds only the entries before the fault, so it is not written over
    // the index; the rebuild writes its own list.
    if (!forced && !ReplaceFileContents(TimeLabelsPath(channel), SerializeKeyEvents(out)))
        std::fprintf(stderr, "ERROR: AppendKeyEvent write failed\n");
    if (!forced)
        for (const auto &[name, seen] : marked)
            if (!seen) wanted = true;

    // The limit is compared with the number of files, of which a complete movie has two.
    if (forced || (wanted && listing.size() < kRebuildFileLimit)) {
        std::fprintf(stderr, "KEY EVENTS REBUILD HAS BEEN FORCED\n");
        result.rebuilt = true;
        out.clear();
        // The movies are replayed in the order of their start times, so the
        // rebuilt index is in time order whatever their numbers.
        struct Movie {
            Timeval first;
            int32_t number;
            std::string name;
        };
        std::vector<Movie> movies;
        for (const std::string &name : listing) {
            const int64_t number = MovieFileNumber(name);
            if (number < 0) {
                std::fprintf(stderr, "ERROR: unknown file %s\n", name.c_str());
                continue;
            }
            const std::string stemName = name.substr(0, name.find('.'));
            const std::string path = folder + "/" + stemName;
            // A complete movie is listed under both names. It is replayed from its .jmv name, and
            // the .seek name serves only to find and remove a half without a partner.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".seek") == 0) {
                MovieSafetyTest(rec, path, nullptr, out, now);
                continue;
            }
            std::optional<SeekIndex> seek = ReadSeekIndexFile(path + ".seek");
            // The latest possible time, so movies without a readable first frame are replayed
            // last.
            Timeval first{0x7FFFFFFF, 0};
            if (seek && !seek->entries.empty()) first = seek->entries.front().time;
            movies.push_back({first, static_cast<int32_t>(number), path});
        }
        std::stable_sort(movies.begin(), movies.end(), [](const Movie &a, const Movie &b) {
            if (!TimeIsEqual(a.first, b.first)) return TimeIsBefore(a.first, b.first);
            return a.number < b.number;
        });
        MovieReplay replay;
        for (const Movie &m : movies) {
            // The append calls are given no recording number of their own, so each movie's number
            // has to be in rec before its replay.
            rec.nextRecordingNumber = m.number;
            rec.lastKeyEventTime = Timeval{};
            if (MovieSafetyTest(rec, m.name, &replay, out, now))
                std::fprintf(stderr, "%s passed safety test\n", m.name.c_str());
        }
        if (replay.openMotionCount > 0) {
            std::fprintf(stderr, "ERROR: unterminated MOTION_STARTED at the very end\n");
            // Raised to the end of the last movie when that lies ahead of the clock, so that this
            // stop is not later than its own limit.
            const Timeval upTo = TimeIsAfter(replay.lastEnd, now) ? replay.lastEnd : now;
            rec.lastKeyEventTime = Timeval{};
            TimeLabelAppendKeyEvent(rec, out, replay.lastEnd, kActionMotionStopped, upTo);
        }
        if (!ReplaceFileContents(TimeLabelsPath(channel), SerializeKeyEvents(out)))
            std::fprintf(stderr, "ERROR: AppendKeyEvent write failed\n");
    }
    rec.lastKeyEventTime = Timeval{};
    for (const RecordedFileEntry &e : out)
        if (e.type == kEntryRecording) highest = std::max<int64_t>(highest, e.fileNumber);
    // Still -1 when neither index nor folder held a number, and numbering then begins at 0.
    result.nextRecordingNumber = highest < 0 ? 0 : NextNumberAfter(static_cast<int32_t>(highest));
    // Needed after a rebuild, which leaves rec at the number of the last movie replayed; a new
    // recording would otherwise take that number again.
    rec.nextRecordingNumber = result.nextRecordingNumber;
    rec.trailer = MovieTrailer{};
    return result;
}

}  // namespace nw
