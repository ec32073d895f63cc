/*
 * Maintains the index files that list recordings and motion periods. A change takes the file's
 * lock, loads the entries into a KeyEventList, alters them and writes them back, by replacing the
 * file or, in MergeKeyEvents, sometimes by appending. An entry begins with zero end seconds and is
 * closed later by giving it an end, so many steps turn on whether an entry is open. KeyEventState
 * carries counters, the last event time and trailer events from one append to the next. Observers
 * are told after the lock is released.
 */
#include "recordings/key_events.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>

#include "platform/byte_io.h"
#include "platform/time_zone.h"
#include "recordings/stdio_file.h"
#include "recordings/time_arith.h"
#include "recordings/whole_file.h"

namespace nw {

namespace {

// An open entry has zero end seconds; the microseconds are not looked at, so an end needs non-zero
// seconds to count as closed.
bool IsOpen(const RecordedFileEntry &e) { return e.end.seconds == 0; }
bool IsRecordingEntry(const RecordedFileEntry &e) { return e.type == kEntryRecording; }

// One lock per index file, so that a load, change and rewrite on one thread
// never loses the change another thread made in between (the recording pane
// appends while the user-interface thread deletes).
std::mutex &IndexFileLock(const std::string &path) {
    // The table needs its own lock because threads may add paths at once. Nothing is erased and
    // map nodes stay put, so the returned reference outlives tableLock. The key is the path's
    // text, so callers must spell a file the same way.
    static std::mutex tableLock;
    static std::map<std::string, std::mutex> locks;
    std::lock_guard<std::mutex> lock(tableLock);
    return locks[path];
}

void NoteTrailerEvent(KeyEventState &rec, uint8_t action, const Timeval &t) {
    // A full list drops the event, but the flag below is still set, so the flags record that
    // motion occurred.
    if (rec.trailer.events.size() < static_cast<size_t>(kMaxTrailerEvents))
        rec.trailer.events.push_back(TrailerEvent{action, t});
    rec.trailer.flags |= action == kActionMotionStopped ? kTrailerMotionStopped : kTrailerMotionStarted;
}

}  // namespace

int32_t NextNumberAfter(int32_t n) {
    if (n < 0) return 0;
    return n < std::numeric_limits<int32_t>::max() ? n + 1 : n;
}

int32_t ShiftedSeconds(int32_t seconds, int64_t shift) {
    // The sum is formed in 64 bits so that it can pass the 32-bit limit before it is clamped:
    // 2147483000 + 3600 gives 2147486600, which is held at 2147483647.
    const int64_t v = static_cast<int64_t>(seconds) + shift;
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string TimeLabelsPath(int channel) { return "timeLabels" + std::to_string(channel) + ".dat"; }

std::string MoviePath(const std::string &stem, int channel, int32_t fileNumber) {
    char number[16];
    std::snprintf(number, sizeof number, "%08d", fileNumber);
    return stem + std::to_string(channel) + "/" + number;
}

std::optional<std::string> KeyEventCopyPath(const std::string &server, int channel) {
    if (!IsSafeFileNamePart(server)) return std::nullopt;
    return "keyEventFiles/" + server + std::to_string(channel);
}

RecordedFileEntry MakeKeyEventEntry(int32_t number, const Timeval &start, uint8_t type) {
    RecordedFileEntry e;
    std::snprintf(e.name, sizeof e.name, "%08d", number);
    e.start = start;
    e.fileNumber = number;
    e.type = type;
    return e;
}

// Changes the list in memory and rec; saving is left to the caller. A stop closes the newest
// matching open entry, while a start closes leftovers and adds an entry.
bool TimeLabelAppendKeyEvent(KeyEventState &rec, KeyEventList &list, const Timeval &t, uint8_t action,
                             const Timeval &now) {
    if (TimeIsAfter(t, now)) {
        std::fprintf(stderr, "ERROR: bad key event time detected, greater than currTime, %d %d\n", t.seconds,
                     now.seconds);
        return false;
    }
    // The test is skipped when the last event lies at or after now, as when the clock was set
    // back. With the last event at 1000, a time of 950 is 50 seconds back and accepted, while 850
    // is 150 back and refused.
    if (TimeIsBefore(rec.lastKeyEventTime, now) && TimeIsBefore(t, rec.lastKeyEventTime)) {
        std::fprintf(stderr, "ERROR: bad key event time detected %d %d, %d, %d\n", t.seconds,
                     rec.lastKeyEventTime.seconds, now.seconds, action);
        if (DiffMicroseconds64(rec.lastKeyEventTime, t) >
            static_cast<int64_t>(kKeyEventBackStepSeconds) * kMicrosPerSecond)
            return false;
        if (!list.empty()) {
            RecordedFileEntry &newest = list.back();
            // The newest entry is pulled back so that it does not reach past t. An open entry's
            // zero end is not after t and stays zero.
            if (TimeIsAfter(newest.end, t)) newest.end = t;
            if (TimeIsAfter(newest.start, t)) newest.start = t;
        }
    }
    rec.lastKeyEventTime = t;

    if (action == kActionStopRecording || action == kActionMotionStopped) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            bool match = action == kActionStopRecording ? IsRecordingEntry(*it) : it->type == kEntryMotion;
            if (match && IsOpen(*it)) {
                it->end = t;
                if (action == kActionMotionStopped) NoteTrailerEvent(rec, action, t);
                return true;
            }
        }
        std::fprintf(stderr, action == kActionStopRecording
                                 ? "ERROR: Could not find record start in append START_RECORDING\n"
                                 : "ERROR: Could not find motion start in append MOTION_STOPPED\n");
        return false;
    }

    if (action == kActionStartRecording) {
        // c is the start of the recording that follows the one being looked at, or t for the
        // newest. An unterminated recording from 100, followed by one from 200 to 300, is thus
        // closed at 200, not at t.
        Timeval c = t;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (!IsRecordingEntry(*it)) continue;
            if (IsOpen(*it)) {
                std::fprintf(stderr,
                             "ERROR: unterminated START_RECORDING when appending new "
                             "START_RECORDING\n");
                it->end = c;
            }
            c = it->start;
        }
        list.push_back(MakeKeyEventEntry(rec.nextRecordingNumber, t, action));
        rec.nextRecordingNumber = NextNumberAfter(rec.nextRecordingNumber);
        return true;
    }

    if (action & kActionMotionStarted) {
        Timeval c = t;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if ((it->type & kActionMotionStarted) && IsOpen(*it)) {
                std::fprintf(stderr,
                             "ERROR: unterminated MOTION_STARTED when appending new "
                             "MOTION_STARTED\n");
                it->end = c;
            }
            // Unlike the recording loop, c moves for entries of both kinds: an unterminated motion
            // period ends where the next entry begins, be that a recording or another motion
            // period.
            c = it->start;
        }
        list.push_back(MakeKeyEventEntry(rec.nextMotionNumber, t, action));
        rec.nextMotionNumber = NextNumberAfter(rec.nextMotionNumber);
        NoteTrailerEvent(rec, action, t);
        return true;
    }

    std::fprintf(stderr, "ERROR: Unknown action in TimeLabelAppendKeyEvent %d\n", action);
    return false;
}

KeyEventList ParseKeyEvents(const std::vector<uint8_t> &bytes) {
    KeyEventList list;
    list.reserve(bytes.size() / kRecordedFileEntrySize + 100);
    ByteReader r(bytes);
    RecordedFileEntry e;
    while (ReadRecordedFileEntry(r, e)) list.push_back(e);
    return list;
}

std::vector<uint8_t> SerializeKeyEvents(const KeyEventList &list) {
    ByteWriter w;
    for (const RecordedFileEntry &e : list) WriteRecordedFileEntry(w, e);
    return w.take();
}

KeyEventList ReadKeyEventFile(KeyEventState *rec, const std::string &path, int32_t shiftSeconds) {
    auto bytes = ReadWholeFile(path);
    KeyEventList list = bytes ? ParseKeyEvents(*bytes) : KeyEventList{};
    if (!bytes) list.reserve(100);
    if (rec) {
        bool any = false;
        int32_t highest = 0;
        for (const RecordedFileEntry &e : list) {
            // The highest number is searched for, not taken from the last entry. The flag any lets
            // a negative first number count, and without a motion entry the recorder's counter is
            // left as it was.
            if (!(e.type & kActionMotionStarted)) continue;
            if (!any || e.fileNumber > highest) highest = e.fileNumber;
            any = true;
        }
        if (any) rec->nextMotionNumber = NextNumberAfter(highest);
    }
    if (shiftSeconds != 0) {
        for (RecordedFileEntry &e : list) {
            // A zero end marks an open entry and stays zero.
            if (e.start.seconds != 0) e.start.seconds = ShiftedSeconds(e.start.seconds, shiftSeconds);
            if (e.end.seconds != 0) e.end.seconds = ShiftedSeconds(e.end.seconds, shiftSeconds);
        }
    }
    return list;
}

KeyEventList LoadKeyEvents(KeyEventState *rec, int channel, int32_t shiftSeconds) {
    return ReadKeyEventFile(rec, TimeLabelsPath(channel), shiftSeconds);
}

int32_t RecordingSetShiftSeconds(int localMinutesWest, bool daylightSavingInForce, int recordingMinutesWest) {
    return ZoneDifferenceSeconds(localMinutesWest, recordingMinutesWest, daylightSavingInForce);
}

bool AppendKeyEvent(KeyEventState &rec, const Timeval &t, uint8_t action, const Timeval &now,
                    RecordingsObserver *observer) {
    {
        // The lock covers load, change and write together. It ends with this block, so an observer
        // may change the index itself without waiting for a lock its own thread holds.
        std::lock_guard<std::mutex> lock(IndexFileLock(TimeLabelsPath(rec.channel)));
        KeyEventList list = LoadKeyEvents(&rec, rec.channel);
        if (!TimeLabelAppendKeyEvent(rec, list, t, action, now)) return false;
        if (!ReplaceFileContents(TimeLabelsPath(rec.channel), SerializeKeyEvents(list))) {
            std::fprintf(stderr, "ERROR: AppendKeyEvent write failed\n");
            return false;
        }
    }
    NotifyRecordingsChanged(observer);
    return true;
}

bool DeleteRecording(int channel, const std::string *moviePath, const Timeval &t, bool oldest,
                     RecordingsObserver *observer) {
    std::unique_lock<std::mutex> lock(IndexFileLock(TimeLabelsPath(channel)));
    KeyEventList list = LoadKeyEvents(nullptr, channel);
    auto closedRecording = [](const RecordedFileEntry &e) { return IsRecordingEntry(e) && !IsOpen(e); };
    auto find = [&](auto match) {
        for (size_t i = 0; i < list.size(); ++i)
            if (closedRecording(list[i]) && match(list[i])) return static_cast<ptrdiff_t>(i);
        return static_cast<ptrdiff_t>(-1);
    };
    ptrdiff_t victim = -1;
    if (oldest) {
        victim = find([](const RecordedFileEntry &) { return true; });
    } else {
        if (moviePath)
            victim = find([&](const RecordedFileEntry &e) {
                return MoviePath(kLocalMovieStem, channel, e.fileNumber) == *moviePath;
            });
        if (victim < 0) victim = find([&](const RecordedFileEntry &e) { return TimeIsEqual(e.start, t); });
    }
    // Only the files of a closed recording of the index are ever deleted: a
    // path that matches none may be the movie being recorded.
    if (victim < 0) return false;

    const RecordedFileEntry gone = list[static_cast<size_t>(victim)];
    KeyEventList kept(list.begin(), list.begin() + victim);
    for (size_t i = static_cast<size_t>(victim) + 1; i < list.size(); ++i) {
        const RecordedFileEntry &e = list[i];
        // With a recording from 100 to 200 gone, a motion period from 120 to 150 goes too. An
        // entry starting at 200 stays, and so does an open one, whose zero end is not after 100.
        bool overlaps = TimeIsAfter(e.end, gone.start) && TimeIsBefore(e.start, gone.end);
        if (!overlaps) kept.push_back(e);
    }
    // The index is replaced before the files are removed, so a failed write leaves both the entry
    // and its movie in place.
    if (!ReplaceFileContents(TimeLabelsPath(channel), SerializeKeyEvents(kept))) {
        std::fprintf(stderr, "ERROR: DeleteRecording write failed\n");
        return false;
    }
    const std::string path = MoviePath(kLocalMovieStem, channel, gone.fileNumber);
    std::remove((path + ".jmv").c_str());
    std::remove((path + ".seek").c_str());
    lock.unlock();
    NotifyRecordingsChanged(observer);
    return true;
}

bool MergeKeyEvents(const std::string &path, KeyEventList &list, int &unviewedCount, int &newCount,
                    bool rewrite) {
    std::lock_guard<std::mutex> lock(IndexFileLock(path));
    auto storedBytes = ReadWholeFile(path);
    const KeyEventList stored = storedBytes ? ParseKeyEvents(*storedBytes) : KeyEventList{};
    // Appending behind a torn tail would misalign every later entry.
    if (storedBytes && storedBytes->size() % kRecordedFileEntrySize != 0) rewrite = true;
    unviewedCount = 0;
    newCount = 0;
    size_t from = 0;  // where the search in the stored copy goes on
    const RecordedFileEntry *previousRecording = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        RecordedFileEntry &e = list[i];
        // A recording that begins exactly where the one before ended is taken as its continuation
        // and is neither marked nor counted: 100 to 200 and then 200 to 300 count once at most.
        bool continuation =
            IsRecordingEntry(e) && previousRecording && TimeIsEqual(e.start, previousRecording->end);
        if (!continuation) {
            // The search moves forward, so both lists are expected in order of start time. If it
            // runs off the end, from stays put and later entries can still be matched.
            size_t k = from;
            while (k < stored.size() && TimeIsBefore(stored[k].start, e.start)) ++k;
            // The end is compared too, so an entry stored while open and since closed counts as
            // new.
            bool same = k < stored.size() && TimeIsEqual(stored[k].start, e.start) &&
                        TimeIsEqual(stored[k].end, e.end) && stored[k].type == e.type;
            if (k < stored.size()) from = k;
            if (same) {
                e.viewerFlags = stored[k].viewerFlags & ~(kEntryNew | kEntryNavMark);
                // The entry before already has its stored flags from this pass, so a motion period
                // directly behind a viewed recording becomes viewed too.
                if (!IsRecordingEntry(e) && i > 0 && IsRecordingEntry(list[i - 1]) &&
                    (list[i - 1].viewerFlags & kEntryViewed))
                    e.viewerFlags |= kEntryViewed;
            } else {
                e.viewerFlags |= kEntryNew;
                if (IsRecordingEntry(e)) ++newCount;
            }
            if (IsRecordingEntry(e) && !(e.viewerFlags & kEntryViewed)) ++unviewedCount;
        }
        if (IsRecordingEntry(e)) previousRecording = &e;
    }

    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (rewrite) return ReplaceFileContents(path, SerializeKeyEvents(list));
    if (list.size() <= stored.size()) return true;
    // The append goes by count: with 10 stored entries and 12 received, the last two are written.
    // Flags changed in the first 10 reach the file through rewrite.
    KeyEventList beyond(list.begin() + static_cast<ptrdiff_t>(stored.size()), list.end());
    std::vector<uint8_t> bytes = SerializeKeyEvents(beyond);
    FilePtr f = OpenFile(path, "ab");
    // The flush belongs to the test because buffered bytes can still fail to reach the file after
    // a successful write.
    if (!f || !WriteExact(f.get(), bytes.data(), bytes.size()) || std::fflush(f.get()) != 0) {
        std::fprintf(stderr, "ERROR: could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace nw

namespace nw {

bool MarkKeyEventCopyViewed(const std::string &path, const Timeval &start) {
    std::lock_guard<std::mutex> lock(IndexFileLock(path));
    auto bytes = ReadWholeFile(path);
    if (!bytes) return false;
    // Only the flags byte of each matching record changes; a torn tail stays.
    for (size_t at = 0; at + kRecordedFileEntrySize <= bytes->size(); at += kRecordedFileEntrySize) {
        ByteReader r(bytes->data() + at, kRecordedFileEntrySize);
        RecordedFileEntry e;
        if (!ReadRecordedFileEntry(r, e) || !TimeIsEqual(e.start, start)) continue;
        // The flags byte is at offset 40 of an entry: the third entry begins at 88, so its flags
        // are byte 128.
        uint8_t &flags = (*bytes)[at + 40];
        flags = static_cast<uint8_t>((flags & ~kEntryNew) | kEntryViewed);
    }
    // The file is written back even if no entry matched, and that counts as success.
    return ReplaceFileContents(path, *bytes);
}

}  // namespace nw
