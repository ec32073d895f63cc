/*
 * Turns raw sound buffers into coded frames and, when the settings ask for it, into numbered sound
 * files with an index of their start and end times. Record codes each buffer into ring_, decides
 * whether it is wanted, closes or opens files and writes the frames. Opening a file appends an
 * index record and closing it fills in the end time. SoundRecorderSafetyCheck compares the folder
 * with the index and raises the next file number, so CreateSoundRecorder runs it before handing
 * out the recorder. A failed open or write sets writeFailed_, and while that is set frames are
 * coded but not saved.
 */
#include "audio/sound_recorder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "audio/sound_file_reader.h"
#include "connection/time_values.h"
#include "platform/byte_io.h"

namespace nw {

namespace fs = std::filesystem;

namespace {

// How many taken file numbers an open passes over before it gives up.
constexpr int kMaxTakenFileNumbers = 1000;

}  // namespace

SoundRecorder::SoundRecorder(int channel, SoundRecorderOptions options, SoundRecorderSettings settings)
    : channel_(channel),
      options_(std::move(options)),
      settings_(std::move(settings)),
      ring_(CreateSoundFrameRing(kGsmCodecType)) {}

// Closing here gives a file that is still open its end mark and its end time in the index.
SoundRecorder::~SoundRecorder() {
    if (file_) CloseSoundFile(Now());
}

Timeval SoundRecorder::Now() const {
    if (options_.clock) return options_.clock();
    Timeval t;
    getTimeOfDay(t);
    return t;
}

void SoundRecorder::RecordSoundFrame(const uint8_t *samples, int bytes, Timeval time) {
    Record(samples, bytes, time);
}

// A buffer of the wrong size returns an empty span and touches neither ring nor file. Otherwise
// the coded frame is returned whether or not it was saved, and it stays valid until the next
// encode.
std::span<const uint8_t> SoundRecorder::Record(const uint8_t *samples, int bytes, Timeval t) {
    if (bytes != kSoundInputBytes) return {};
    std::span<const uint8_t> coded = EncodeSoundFrame(*ring_, samples, t);

    // The level of a buffer is taken as the maximum.
    const int level = 255;
    // Without recordContinuous nothing is wanted, whatever recordMotion says. With it alone every
    // frame is wanted, and with both only frames inside the motion window are.
    bool wanted = settings_.recordContinuous;
    bool haveE = false;
    Timeval e;
    if (settings_.recordContinuous && settings_.recordMotion) {
        if (level >= settings_.motionThreshold) {
            haveE = true;
            if (!file_) {
                e = t;
                motionStart_ =
                    FromMicroseconds(ToMicroseconds(t) - int64_t{settings_.motionBuffer} * 1000000);
            } else {
                e = lastWritten_;
                motionStart_ = t;
            }
            motionStartSet_ = true;
        }
        // The window runs motionBuffer seconds from motionStart_, end included. With a buffer of 5
        // and motionStart_ at 100 s, a frame at 105 s is still wanted and one at 106 s is not.
        wanted = motionStartSet_ && ToMicroseconds(t) <= ToMicroseconds(motionStart_) +
                                                             int64_t{settings_.motionBuffer} * 1000000;
    }

    if (file_) {
        bool gapPassed =
            !motionStartSet_ || ToMicroseconds(motionStart_) < ToMicroseconds(t) - int64_t{gap_} * 1000000;
        // An unwanted frame closes the file only once motionStart_ lies more than gap_ seconds
        // back, or at once when no motion start is set. The size limit closes it even for a wanted
        // frame, which then goes into a new file below.
        if ((!wanted && gapPassed) || bytesWritten_ >= maxFileBytes_) {
            CloseSoundFile(t);
            motionStartSet_ = false;
        }
    }

    if (wanted && !writeFailed_) {
        if (!file_ && !OpenSoundFileForWrite(t)) return coded;
        if (haveE) {
            // Frames of the ring later than e and earlier than this one, oldest
            // first; this frame itself follows once.
            const int stored = ring_->stored.load();
            const int newest =
                (ring_->writeIndex.load() + SoundFrameRing::kSlots - 1) % SoundFrameRing::kSlots;
            int count = 0;
            // Frames that arrived while the file was open but none was wanted exist only in the
            // ring, and this counts them back to the last one written. It starts at 1 to leave out
            // the current frame and stops at the first time not later than e. With newest at slot
            // 0, back 2 is slot 198.
            for (int back = 1; back < stored; ++back) {
                Timeval ft = ring_->TimeAt((newest - back + SoundFrameRing::kSlots) % SoundFrameRing::kSlots);
                if (ft <= e) break;
                ++count;
            }
            uint8_t frame[kMaxSoundFrameBytes];
            // WriteSoundFrame drops file_ when a write fails, so the loop tests it on each round.
            for (int back = count; back >= 1 && file_; --back) {
                Timeval ft;
                ring_->CopyFrame((newest - back + SoundFrameRing::kSlots) % SoundFrameRing::kSlots, frame,
                                 &ft);
                WriteSoundFrame(frame, ft);
            }
        }
        if (file_) {
            WriteSoundFrame(coded.data(), t);
            lastWritten_ = t;
        }
    }
    return coded;
}

bool SoundRecorder::Write(const void *data, size_t n) {
    if (!file_) return false;
    if (std::fwrite(data, 1, n, file_.get()) != n) {
        // A full disk or a lost folder: the file is closed and writing stops.
        std::fprintf(stderr, "ERROR: could not write sound file %d\n", openNumber_);
        file_.reset();
        writeFailed_ = true;
        return false;
    }
    bytesWritten_ += static_cast<int32_t>(n);
    return true;
}

bool SoundRecorder::OpenSoundFileForWrite(Timeval t) {
    // Starting the group at 0 makes WriteSoundFrame put a time mark before the first frame of the
    // new file.
    frameInGroup_ = 0;
    bytesWritten_ = 0;
    std::error_code ec;
    fs::create_directories(folder(), ec);
    // A sound file is never written over: a number whose file exists is
    // passed over.
    std::string path;
    for (int tries = 0;; ++tries) {
        path = SoundFilePath(options_.soundBase, channel_, nextFileNumber_);
        file_.reset(std::fopen(path.c_str(), "wbx"));
        // Mode x makes fopen fail with EEXIST when the file exists, so testing and creating are
        // one step. If 12 and 13 are taken, 14 is used. Any other error ends the search, as does
        // INT32_MAX, where another increment would overflow.
        if (file_ || errno != EEXIST || nextFileNumber_ == INT32_MAX || tries >= kMaxTakenFileNumbers) break;
        ++nextFileNumber_;
    }
    if (!file_) {
        // Recording stops; the program goes on.
        std::fprintf(stderr, "ERROR: could not open %s\n", path.c_str());
        writeFailed_ = true;
        return false;
    }
    SoundFileHeader h;
    h.version = static_cast<int32_t>(options_.version);
    h.channel = channel_;
    h.framesPerSync = framesPerSync_;
    h.codecType = ring_->codecType();
    h.channels = ring_->channels();
    h.rate = ring_->rate();
    h.bits = ring_->bits();
    h.frameBytes = ring_->frameBytes();
    h.start = t;
    const SoundFileZone zone = options_.zone.value_or(SoundFileZone{});
    h.minutesWest = zone.minutesWest;
    h.dstFlag = zone.dstFlag;
    std::vector<uint8_t> header = SerializeSoundFileHeader(h);
    // Written directly and not through Write, so the header does not count towards bytesWritten_.
    if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
        std::fprintf(stderr, "ERROR: could not open %s\n", path.c_str());
        file_.reset();
        writeFailed_ = true;
        return false;
    }
    // Kept apart because nextFileNumber_ moves on below, while closing still needs the number of
    // this file to find its index record.
    openNumber_ = nextFileNumber_;
    UpdateSoundEventsOpen(openNumber_, t);
    if (nextFileNumber_ < INT32_MAX) ++nextFileNumber_;
    return true;
}

void SoundRecorder::WriteSoundFrame(const uint8_t *frame, Timeval t) {
    // Only the mark carries a time; the frames after it are written without one. With
    // framesPerSync_ at 3, marks would come before frames 0, 3 and 6.
    if (frameInGroup_ == 0) {
        std::vector<uint8_t> mark = SerializeSoundMark('\n', 'z', t);
        if (!Write(mark.data(), mark.size())) return;
    }
    if (!Write(frame, ring_->frameBytes())) return;
    frameInGroup_ = (frameInGroup_ + 1) % framesPerSync_;
}

void SoundRecorder::CloseSoundFile(Timeval t) {
    if (!file_) return;
    // The index comes before the end mark, so a disk error on the mark does not stop the end time
    // from being recorded.
    UpdateSoundEventsClose(openNumber_, t);
    std::vector<uint8_t> end = SerializeSoundMark('e', 'e', t);
    Write(end.data(), end.size());
    file_.reset();
}

void SoundRecorder::UpdateSoundEventsOpen(int32_t number, Timeval start) {
    FileHandle index(std::fopen(indexPath().c_str(), "ab"));
    if (!index) {
        std::fprintf(stderr, "ERROR: could not open %s\n", indexPath().c_str());
        return;
    }
    SoundEventRecord r;
    r.number = number;
    r.start = start;
    std::vector<uint8_t> bytes = SerializeSoundEvents({r});
    std::fwrite(bytes.data(), 1, bytes.size(), index.get());
    std::fflush(index.get());
}

void SoundRecorder::UpdateSoundEventsClose(int32_t number, Timeval end) {
    FileHandle index(std::fopen(indexPath().c_str(), "r+b"));
    if (!index) return;
    // A record takes 20 bytes, with the number in the first four and the end time in the last
    // eight. Only the last record is looked at; if it belongs to another number, or the index is
    // shorter than one record, nothing changes.
    if (std::fseek(index.get(), -20, SEEK_END) != 0) return;
    uint8_t last[20];
    if (std::fread(last, 1, sizeof last, index.get()) != sizeof last) return;
    if (LoadI32(last) != number) return;
    uint8_t endBytes[8];
    StoreI32(endBytes, end.seconds);
    StoreI32(endBytes + 4, end.microseconds);
    // The seek is also what C requires between reading and writing on a stream opened for update.
    std::fseek(index.get(), -8, SEEK_END);
    std::fwrite(endBytes, 1, sizeof endBytes, index.get());
    std::fflush(index.get());
}

// Replaces the record's times with those read from the file, then returns 1 if they fit: start not
// before the previous end, end not after now, and start not after end. The record is overwritten
// even when the times are refused.
int ValidateSoundFile(const std::string &path, SoundEventRecord &record, const SoundEventRecord *previous,
                      Timeval now) {
    SoundReaderPtr reader = OpenSoundFile(path);
    if (!reader) {
        std::fprintf(stderr, "Invalid sound file %s\n", path.c_str());
        return 0;
    }
    record.start = reader->start;
    record.end = reader->end;
    if ((previous && record.start < previous->end) || record.end > now || record.start > record.end) {
        std::fprintf(stderr, "Invalid sound file times %s: last %d, start %d, end %d\n", path.c_str(),
                     previous ? previous->end.seconds : 0, record.start.seconds, record.end.seconds);
        return 0;
    }
    std::fprintf(stderr, "Scanned sound %s: %d to %d\n", path.c_str(), record.start.seconds,
                 record.end.seconds);
    return 1;
}

void SoundRecorder::SoundRecorderSafetyCheck() {
    std::fprintf(stderr, "SoundRecorderSafetyCheck %s\n", settings_.device.c_str());
    const Timeval now = Now();
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder(), ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) &&
            it->is_regular_file(typeError))
            names.push_back(name);
    }
    // An error halfway through the listing ends up here too, since a partial list would make the
    // files it missed lose their index records.
    if (ec) {
        // A folder that cannot be listed says nothing about the index: it stays.
        std::fprintf(stderr, "ERROR: could not list %s\n", folder().c_str());
        return;
    }
    std::sort(names.begin(), names.end());

    auto bytes = ReadWholeFile(indexPath());
    std::vector<SoundEventRecord> records =
        bytes ? ParseSoundEvents(*bytes) : std::vector<SoundEventRecord>{};
    std::vector<SoundEventRecord> kept;
    bool changed = false;
    for (size_t i = 0; i < names.size(); ++i) {
        const int32_t n = SoundFileNumberOfName(names[i]);
        // Done before the file is checked, so the number of a file removed below is not handed out
        // again. Files 3 and 7 raise the next number to at least 8.
        nextFileNumber_ = std::max(nextFileNumber_, n < INT32_MAX ? n + 1 : n);
        SoundEventRecord record;
        bool haveRecord = false;
        // Index and folder normally agree position by position. If the index holds 1, 2, 3 and
        // file 2 is gone, position 1 pairs file 3 with record 2, so the record is searched for by
        // number and the index is marked for rewriting.
        if (i < records.size() && records[i].number == n) {
            record = records[i];
            haveRecord = true;
        } else {
            int at = FindSoundEvent(records, n);
            changed = true;
            if (at >= 0) {
                record = records[at];
                haveRecord = true;
            }
        }
        const SoundEventRecord *previous = kept.empty() ? nullptr : &kept.back();
        // The file itself is opened only when its record cannot be relied on: it is absent, has no
        // end time, reaches past now, or starts before the last kept record ends.
        bool check = !haveRecord || record.end == Timeval{} || record.end > now || record.start > now ||
                     (previous && record.start < previous->end);
        const std::string path = folder() + "/" + names[i];
        if (check) {
            record.type = 1;
            record.number = n;
            if (!ValidateSoundFile(path, record, previous, now)) {
                // A file that fails the check is deleted from disk and left out of kept, so the
                // next file is compared with the last good one.
                std::remove(path.c_str());
                changed = true;
                continue;
            }
        }
        if (record.end == Timeval{}) record.end = now;
        kept.push_back(record);
    }
    // The sizes catch records left over at the end: with records 1, 2, 3 and files 1, 2 every
    // position matches, yet record 3 has no file.
    if (changed || records.size() != names.size()) {
        std::fprintf(stderr, "write key events\n");
        ReplaceFileContents(indexPath(), SerializeSoundEvents(kept));
    }
}

SoundFileZone MachineSoundZone(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return SoundFileZone{};
    const bool daylight = local.tm_isdst > 0;
    // The offset east of UTC in force, less the hour daylight saving adds.
    const int64_t standardEast = local.tm_gmtoff - (daylight ? 3600 : 0);
    // Minutes count west of UTC, hence the sign change. An offset of 7200 seconds in summer time
    // gives 3600 standard, so -60 with flag 1; an offset of -18000 in winter gives 300 with flag
    // 0.
    return SoundFileZone{static_cast<int32_t>(-standardEast / 60), daylight ? 1 : 0};
}

std::unique_ptr<SoundRecorder> CreateSoundRecorder(int channel, const SoundRecorderOptions &given) {
    SoundRecorderOptions options = given;
    if (!options.zone) {
        Timeval now;
        if (options.clock)
            now = options.clock();
        else
            getTimeOfDay(now);
        options.zone = MachineSoundZone(now.seconds);
    }
    bool found = false;
    SoundRecorderSettings settings = ReadSoundConfig(options.configStem + std::to_string(channel), &found);
    auto recorder = std::make_unique<SoundRecorder>(channel, options, settings);
    std::error_code ec;
    fs::create_directories(recorder->folder(), ec);
    // Runs after the folder is created, since a folder that cannot be listed ends the check early,
    // and before any recording, so no file of this recorder is open while files are judged and
    // removed.
    if (found) recorder->SoundRecorderSafetyCheck();
    return recorder;
}

}  // namespace nw
