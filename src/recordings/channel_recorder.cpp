/*
 * Decides for each incoming frame whether a channel's schedule wants it recorded, and writes the
 * wanted ones to a movie made of a .jmv data file and a .seek index. RecordFrame and
 * RecordEncodedFrame both lead to RecordFrameLocked, which starts and stops movies, splits full
 * ones and paces frames to the scheduled rate, while WriteRecordLocked appends the record and then
 * its index entry. Public methods take the recursive mutex and the ...Locked ones expect it to be
 * held. bytesWritten_ and indexBytes_ mark the ends of the last whole entries, to which a failed
 * write is cut back.
 */
#include "recordings/channel_recorder.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "recordings/frame_record.h"
#include "recordings/key_event_check.h"
#include "recordings/movie_listing.h"
#include "recordings/movie_trailer.h"
#include "recordings/seek_index.h"
#include "recordings/time_arith.h"

namespace nw {

// Keeps the client's version when its frame form matches the codec; otherwise it substitutes a
// boundary version of the right form, so that the word in the index agrees with the frames.
int32_t MovieVersionWord(int32_t clientVersion, FrameCodec codec) {
    FrameForm form = FrameFormForVersion(clientVersion);
    if (codec == FrameCodec::Jpeg) return form == FrameForm::Jpeg ? clientVersion : kLastJpegVersion;
    return form == FrameForm::RTjpeg ? clientVersion : kFirstRTjpegVersion;
}

namespace {

// The calendar day of `day` at the local time of day given by `at` (broken
// down as atFields).
Timeval SameDayAt(const std::tm &day, std::tm atFields, const Timeval &at, const LocalCalendar &calendar) {
    atFields.tm_year = day.tm_year;
    atFields.tm_mon = day.tm_mon;
    atFields.tm_mday = day.tm_mday;
    // A negative value leaves it open whether daylight saving applies, as the old date's setting
    // may be wrong for the new day.
    atFields.tm_isdst = -1;
    return FromMicroseconds(calendar.Make(atFields) * kMicrosPerSecond + at.microseconds);
}

// How many taken numbers a start passes over before it gives up.
constexpr int kMaxTakenMovieNumbers = 1000;

}  // namespace

// Takes the highest number found in either the key events or the channel's folder, so a movie
// known to just one of them still blocks its number. With neither the result is 0. A missing
// folder only sets ec, and the loop is skipped.
int32_t NextFreeMovieNumber(int channel) {
    int64_t highest = -1;
    for (const RecordedFileEntry &e : LoadKeyEvents(nullptr, channel))
        if (e.type == kEntryRecording) highest = std::max<int64_t>(highest, e.fileNumber);
    std::error_code ec;
    const std::string folder = std::string(kLocalMovieStem) + std::to_string(channel);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        highest = std::max(highest, MovieFileNumber(it->path().filename().string()));
    return highest < 0 ? 0 : NextNumberAfter(static_cast<int32_t>(highest));
}

// Moves a repeating entry to the occurrence that matters at the given time. start and end are
// written only when it returns true; a weekly entry returns false unless today is its start or end
// weekday.
bool MapRepeatingEntry(const RecordScheduleEntry &e, const Timeval &time, const std::tm &today,
                       const LocalCalendar &calendar, Timeval &start, Timeval &end) {
    std::tm s = calendar.Break(e.start.seconds);
    std::tm en = calendar.Break(e.end.seconds);
    bool weekly = (e.flags & kScheduleWeekly) != 0;
    if (weekly && today.tm_wday != s.tm_wday && today.tm_wday != en.tm_wday) return false;
    Timeval s1 = SameDayAt(today, s, e.start, calendar);
    Timeval e1 = SameDayAt(today, en, e.end, calendar);
    // The length comes from the original dates, so an entry across midnight keeps its true
    // duration when one end is recomputed from the other.
    int64_t length = DiffMicroseconds64(e.end, e.start);
    // A daily entry from 22:00 to 02:00, seen at 01:00: today's 22:00 is still ahead, so the
    // occurrence ends today at 02:00 and began yesterday. Seen at 23:00, it starts today and ends
    // tomorrow. Weekly entries decide by the end's weekday instead.
    bool endsToday = weekly ? en.tm_wday == today.tm_wday : TimeIsAfter(s1, time);
    if (endsToday) {
        AddMicroseconds(start, e1, -length);
        end = e1;
    } else {
        start = s1;
        AddMicroseconds(end, s1, length);
    }
    return true;
}

bool MapRepeatingEntry(const RecordScheduleEntry &e, const Timeval &time, const LocalCalendar &calendar,
                       Timeval &start, Timeval &end) {
    return MapRepeatingEntry(e, time, calendar.Break(time.seconds), calendar, start, end);
}

ChannelRecorder::ChannelRecorder(int channel, int32_t clientVersion, RecordingsObserver *observer,
                                 const LocalCalendar &calendar, Clock clock)
    : clientVersion_(clientVersion), observer_(observer), calendar_(calendar), clock_(std::move(clock)) {
    schedule_.channel = channel;
    keys_.channel = channel;
    keys_.nextRecordingNumber = NextFreeMovieNumber(channel);
}

// Completes an open movie with its trailer, but appends no stop key event.
ChannelRecorder::~ChannelRecorder() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    CloseMovieLocked();
}

bool ChannelRecorder::LoadSchedule(const Timeval &now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool ok = ReadRecordSchedule(schedule_);
    // Repeating entries are rolled forward first; the loop then drops the one-time entries that
    // ended before now. This happens even when reading failed, which only shows in the result.
    RollScheduleForward(schedule_, now, calendar_);
    for (size_t i = 0; i < schedule_.entries.size();) {
        const RecordScheduleEntry &e = schedule_.entries[i];
        if (!IsRepeatingEntry(e) && TimeIsBefore(e.end, now))
            DeleteScheduleEntry(schedule_, static_cast<int>(i), observer_);
        else
            ++i;
    }
    keys_.trailer = MovieTrailer{};
    return ok;
}

bool ChannelRecorder::CheckKeyEvents(const Timeval &now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The qualifier is needed because the method's own name hides the free function.
    const KeyEventCheckResult result = nw::CheckKeyEvents(keys_, now);
    // The larger number wins, so that the check cannot send numbering back to a movie that already
    // exists.
    keys_.nextRecordingNumber = std::max(result.nextRecordingNumber, NextFreeMovieNumber(schedule_.channel));
    for (size_t i = 0; i < schedule_.entries.size();) {
        const RecordScheduleEntry &e = schedule_.entries[i];
        if (IsValidScheduleEntry(e)) {
            ++i;
            continue;
        }
        std::fprintf(stderr, "ERROR: invalid record event: (%d to %d), rate %f, action %d\n", e.start.seconds,
                     e.end.seconds, static_cast<double>(e.fps), e.flags);
        // The index stays put after an erase, because the next entry has moved into this place.
        schedule_.entries.erase(schedule_.entries.begin() + static_cast<ptrdiff_t>(i));
    }
    keys_.trailer = MovieTrailer{};
    NotifyRecordingsChanged(observer_);
    return result.rebuilt;
}

void ChannelRecorder::SetFrameCodec(FrameCodec codec) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    codec_ = codec;
}

void ChannelRecorder::SetMaxFileSize(uint32_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    maxFileSize_ = bytes;
}

void ChannelRecorder::SetNextRecordingNumber(int32_t n) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    keys_.nextRecordingNumber = n;
}

bool ChannelRecorder::recording() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return recording_;
}

std::string ChannelRecorder::movieName() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return movieName_;
}

uint32_t ChannelRecorder::bytesWritten() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return bytesWritten_;
}

// Returns a copy, so the caller can read it after the lock is gone while recording goes on.
RecordSchedule ChannelRecorder::schedule() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return schedule_;
}

KeyEventState ChannelRecorder::keyEvents() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return keys_;
}

bool ChannelRecorder::StartRecording(const Timeval &time) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return StartLocked(time);
}

bool ChannelRecorder::StopRecording(const Timeval &time) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return StopLocked(time);
}

bool ChannelRecorder::StartInstantRecording(const Timeval &now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Replaces the whole schedule with one entry. Without that entry the next frame would find
    // nothing active and stop the movie again. Its start and end are equal, but RecordFrameLocked
    // ignores the end for these flags.
    schedule_.entries.clear();
    InsertScheduleEntry(schedule_, now, now, kInstantEntryFlags, kInstantRecordingRate, observer_);
    return StartLocked(now);
}

// Appends the trailer at the end of the data file, closes both files and clears the state of the
// movie. With no movie open it only clears the state.
void ChannelRecorder::CloseMovieLocked() {
    indexFile_.reset();
    if (dataFile_) {
        ByteWriter w;
        WriteMovieTrailer(w, keys_.trailer);
        if (!WriteExact(dataFile_.get(), w.data().data(), w.size()) || std::fflush(dataFile_.get()) != 0)
            std::fprintf(stderr, "ERROR: writing the trailer of %s.jmv\n", movieName_.c_str());
        dataFile_.reset();
    }
    recording_ = false;
    bytesWritten_ = 0;
    keys_.trailer = MovieTrailer{};
}

// Opens a new movie and logs its start. The result is that of the key event once the files exist,
// so it can be false while recording is on; callers that need to know look at recording_.
bool ChannelRecorder::StartLocked(const Timeval &time) {
    if (recording_) {
        std::fprintf(stderr, "ERROR: asked to record when already recording\n");
        // The open movie is closed properly; the start key event below ends
        // its open index entry.
        CloseMovieLocked();
    }
    bytesWritten_ = 0;
    keys_.trailer = MovieTrailer{};
    // A zero anchor makes the next frame count as the movie's first, which is written without
    // waiting for the interval.
    paceAnchor_ = Timeval{};

    const std::string folder = std::string(kLocalMovieStem) + std::to_string(schedule_.channel);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A movie is never written over: both files are created exclusively, and
    // a number whose files exist already is passed over.
    std::string name;
    FilePtr data, index;
    // If number 7 has a .jmv or a .seek already, the exclusive open fails with EEXIST and 8 is
    // tried.
    for (int tries = 0;; ++tries) {
        name = MoviePath(kLocalMovieStem, schedule_.channel, keys_.nextRecordingNumber);
        data = OpenFile(name + ".jmv", "wbx");
        if (data) {
            index = OpenFile(name + ".seek", "wbx");
            if (index) break;
            // Closing and unlinking can change errno, and the test below needs the reason for
            // which the index could not be opened.
            const int failure = errno;
            data.reset();
            ::unlink((name + ".jmv").c_str());  // made just now
            errno = failure;
        }
        const int32_t next = NextNumberAfter(keys_.nextRecordingNumber);
        // Only a taken name is worth another number. Other errors, a number that no longer
        // advances, or too many tries end the search.
        if (errno != EEXIST || next == keys_.nextRecordingNumber || tries >= kMaxTakenMovieNumbers) break;
        keys_.nextRecordingNumber = next;
    }
    uint8_t word[4];
    StoreI32(word, MovieVersionWord(clientVersion_, codec_));
    if (!data || !index || !WriteExact(index.get(), word, 4) || std::fflush(index.get()) != 0) {
        std::fprintf(stderr, "ERROR: could not create the movie %s\n", name.c_str());
        // If just the index failed to open, the loop has already removed the data file.
        if (data && index) {
            // Both were made by this start: nothing of them is kept.
            data.reset();
            index.reset();
            ::unlink((name + ".jmv").c_str());
            ::unlink((name + ".seek").c_str());
        }
        return false;
    }
    // The members change only once both files are ready, so a failed start leaves the recorder
    // idle.
    dataFile_ = std::move(data);
    indexFile_ = std::move(index);
    indexBytes_ = kSeekHeaderSize;
    movieName_ = name;
    recording_ = true;
    // A new movie must be decodable on its own, so its first encoded picture may not rely on
    // earlier ones.
    needsCompleteFrame_ = true;
    return AppendKeyEvent(keys_, time, kActionStartRecording, Now(), observer_);
}

bool ChannelRecorder::StopLocked(const Timeval &time) {
    // Being idle is only reported; the stop event is still appended.
    if (!recording_) std::fprintf(stderr, "ERROR: asked to stop recording when not recording\n");
    CloseMovieLocked();
    return AppendKeyEvent(keys_, time, kActionStopRecording, Now(), observer_);
}

// Appends one frame record, its blob record and an index entry. A null image of size 0 makes the
// empty marker that opens a continued movie.
bool ChannelRecorder::WriteRecordLocked(const uint8_t *image, int32_t size, float rate, const Timeval &time,
                                        const MotionBlob *blobs, int blobCount) {
    // The record goes to disk before its index entry: an index entry never
    // names data that is not there.
    std::FILE *data = dataFile_.get();
    // Both writers return the bytes they wrote, with 0 meaning failure; the blobs are not tried
    // after a failed frame.
    int a = WriteFrameRecord(data, image, size, vQual_, 0, 0, rate);
    int b = a ? WriteBlobRecord(data, blobs, blobCount) : 0;
    if (!a || !b || std::fflush(data) != 0) {
        std::fprintf(stderr, "ERROR: writing a frame to %s.jmv\n", movieName_.c_str());
        // Cut a partly written record off again.
        std::fflush(data);
        // Truncating does not move the stream's position, so without the seek the next record
        // would land beyond the cut and leave a gap.
        if (::ftruncate(fileno(data), static_cast<off_t>(bytesWritten_)) == 0) SeekTo(data, bytesWritten_);
        return false;
    }
    // The entry points at the start of the record: with 5000 bytes written and a record of 1200 +
    // 40, it stores 5000 and the count becomes 6240.
    const int32_t offset = static_cast<int32_t>(bytesWritten_);
    bytesWritten_ += static_cast<uint32_t>(a + b);
    ByteWriter w;
    WriteSeekEntry(w, SeekEntry{time, offset});
    std::FILE *index = indexFile_.get();
    if (!WriteExact(index, w.data().data(), w.size()) || std::fflush(index) != 0) {
        std::fprintf(stderr, "ERROR: writing the index %s.seek\n", movieName_.c_str());
        // Keep the index whole: a torn entry would shift every later one.
        std::fflush(index);
        if (::ftruncate(fileno(index), static_cast<off_t>(indexBytes_)) == 0) SeekTo(index, indexBytes_);
        // The record itself stays in the data file and is already counted, so the next one goes
        // after it.
        return false;
    }
    indexBytes_ += kSeekEntrySize;
    return true;
}

RecordFrameResult ChannelRecorder::RecordFrame(const uint8_t *image, int32_t size, const Timeval &time,
                                               const MotionBlob *blobs, int blobCount) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!image || size <= 0 || size > kMaxFrameImageSize) {
        std::fprintf(stderr, "ERROR: frame of %d bytes not recorded\n", size);
        return RecordFrameResult{};
    }
    return RecordFrameLocked(image, size, nullptr, time, blobs, blobCount);
}

RecordFrameResult ChannelRecorder::RecordEncodedFrame(const FrameEncoder &encode, const Timeval &time,
                                                      const MotionBlob *blobs, int blobCount) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The encoder runs with the lock held; as the mutex is recursive, it may call the recorder's
    // methods on this thread.
    return RecordFrameLocked(nullptr, 0, &encode, time, blobs, blobCount);
}

// Continues in a new movie when the frame would not fit. Returns false when the caller must drop
// the frame because the new movie or its marker could not be written.
bool ChannelRecorder::SplitIfFullLocked(int32_t size, const MotionBlob *blobs, int blobCount,
                                        RecordFrameResult &result) {
    // With a limit of 1000000 and 999000 written, a frame of 2000 splits. An empty movie is never
    // split, so a frame larger than the limit still gets in. The sum is 64-bit because 32 bits
    // could wrap.
    if (bytesWritten_ > 0 && bytesWritten_ + static_cast<uint64_t>(size) > maxFileSize_) {
        // Stop and start share the last written frame's time, which joins the two movies without a
        // gap.
        const Timeval at = lastWritten_;
        StopLocked(at);
        StartLocked(at);
        if (!recording_) return false;
        result.movieStarted = true;
        // The continued movie opens with an empty marker record at the time
        // its predecessor ended.
        if (!WriteRecordLocked(nullptr, 0, std::max(recordRate_, motionRate_), at, blobs, blobCount))
            return false;
    }
    return true;
}

// Goes through the schedule to find the rates and to start or stop the movie, then writes the
// frame if it is due. Exactly one of image and encode is given.
RecordFrameResult ChannelRecorder::RecordFrameLocked(const uint8_t *image, int32_t size,
                                                     const FrameEncoder *encode, const Timeval &time,
                                                     const MotionBlob *blobs, int blobCount) {
    RecordFrameResult result;
    recordRate_ = 0.0f;
    motionRate_ = 0.0f;
    bool active = false;
    bool plainMotionSet = false;
    float secondKindRate = 0.0f;
    const std::tm today = calendar_.Break(time.seconds);
    for (size_t i = 0; i < schedule_.entries.size();) {
        // A copy, because deleting the entry further down would invalidate a reference.
        const RecordScheduleEntry e = schedule_.entries[i];
        Timeval s = e.start, en = e.end;
        if (IsRepeatingEntry(e) && !MapRepeatingEntry(e, time, today, calendar_, s, en)) {
            ++i;
            continue;
        }
        if (TimeIsBefore(time, s)) {
            ++i;
            continue;
        }
        // An end time is exclusive, and instant entries have none. Of several active recording
        // entries the highest rate counts: 2 and 5 give 5.
        if ((e.flags & kScheduleRecord) && (e.flags == kInstantEntryFlags || TimeIsBefore(time, en))) {
            active = true;
            recordRate_ = std::max(recordRate_, e.fps);
            if (!recording_) {
                StartLocked(time);
                result.movieStarted = recording_;
            }
            ++i;
        } else if ((e.flags & kScheduleMotionOnly) && TimeIsBefore(time, en)) {
            if (e.flags & kScheduleSecondMotionKind) {
                // The fraction is dropped, so 2.7 becomes 2. This rate is used only when no plain
                // motion entry is in force.
                secondKindRate = std::trunc(e.fps);
            } else {
                motionRate_ = e.fps;
                plainMotionSet = true;
            }
            ++i;
        } else if (IsRepeatingEntry(e)) {
            ++i;
        } else {
            // A one-time entry that has started but fits neither case above, such as one past its
            // end, is removed; i stays for the entry that takes its place.
            DeleteScheduleEntry(schedule_, static_cast<int>(i), observer_);
        }
    }
    if (!plainMotionSet && secondKindRate != 0.0f) motionRate_ = secondKindRate;

    // Motion-only entries supply a rate but do not keep a movie open.
    if (!active) {
        if (recording_) StopLocked(time);
        return result;
    }
    if (!recording_) return result;  // the movie could not be created

    // A frame coded on demand is split for once its size is known.
    if (!encode && !SplitIfFullLocked(size, blobs, blobCount, result)) return result;

    float rate = recordRate_ != 0.0f ? recordRate_ : motionRate_;
    if (rate == 0.0f) return result;

    bool first = false;
    if (paceAnchor_.seconds == 0 && paceAnchor_.microseconds == 0) {
        paceAnchor_ = time;
        first = true;
    }
    int64_t d = DiffMicroseconds64(time, paceAnchor_);
    float interval = 1000000.0f / rate;
    // The time went back behind the anchor. Pacing restarts here and this frame is skipped;
    // otherwise nothing would be written until the old time was reached again.
    if (d < 0) {
        paceAnchor_ = time;
        return result;
    }
    // At rate 5 the interval is 200000 microseconds, and a frame exactly that far from the anchor
    // is not yet due.
    if (first || static_cast<double>(d) > interval) {
        if (encode) {
            auto code = [&](bool complete) {
                if (!(*encode)(encoded_, complete) || encoded_.empty() ||
                    encoded_.size() > static_cast<size_t>(kMaxFrameImageSize)) {
                    std::fprintf(stderr, "ERROR: frame not coded for recording\n");
                    return false;
                }
                // The image points into encoded_, so it holds only until the next coding.
                image = encoded_.data();
                size = static_cast<int32_t>(encoded_.size());
                return true;
            };
            // Remembered now, because a split sets needsCompleteFrame_ again.
            const bool codedWhole = needsCompleteFrame_;
            if (!code(codedWhole)) return result;
            const bool started = result.movieStarted;
            if (!SplitIfFullLocked(size, blobs, blobCount, result)) return result;
            if (result.movieStarted && !started) {
                // The new movie's pacing starts at this frame, and its first
                // picture codes every block.
                paceAnchor_ = time;
                first = true;
                // A picture coded against earlier frames cannot open the new movie, so it is coded
                // again; one that was already whole is used as it is.
                if (!codedWhole && !code(true)) return result;
            }
        }
        if (!WriteRecordLocked(image, size, rate, time, blobs, blobCount)) return result;
        // Cleared only after a successful write, so if a movie's first frame is lost the next is
        // also asked for whole.
        needsCompleteFrame_ = false;
        // The anchor moves by one interval, not to the frame's time. At rate 5, a frame 250000
        // after the anchor moves it by 200000, so the lateness does not add up and the average
        // rate holds.
        if (!first) AddMicroseconds(paceAnchor_, paceAnchor_, static_cast<int64_t>(interval));
        lastWritten_ = time;
        result.written = true;
    }
    return result;
}

}  // namespace nw
