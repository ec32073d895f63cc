// The local recorder of one channel: writes the frames a pane hands it into
// movies video<channel>/<number>.jmv/.seek while an entry of the channel's
// record schedule is active, splits movies before they pass 20 MB and keeps
// the key-event index. Start, stop and frame writes are serialised, so the
// user-interface thread may stop a recording the pane thread is feeding.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "connection/motion_blob.h"
#include "connection/timeval.h"
#include "recordings/key_events.h"
#include "recordings/local_calendar.h"
#include "recordings/record_schedule.h"
#include "recordings/recordings_observer.h"
#include "recordings/stdio_file.h"

namespace nw {

constexpr uint32_t kMaxMovieFileSize = 20000000;
constexpr float kInstantRecordingRate = 30.0f;
constexpr uint8_t kInstantEntryFlags = kScheduleInstant | kScheduleRecord;

// How the frames handed to a recorder are coded.
enum class FrameCodec { Jpeg, RTjpeg };

// The version word written into a movie's index: the client's own version
// when it already makes readers take the frames' codec, else 4002004 for JPEG
// and 4002005 for RTjpeg.
int32_t MovieVersionWord(int32_t clientVersion, FrameCodec codec);

// The number for the channel's next movie: one more than the highest
// recording number of its index and of the movie files in its folder (0 when
// there are none).
int32_t NextFreeMovieNumber(int channel);

// The part of a recorder's schedule evaluation that maps a daily or weekly
// entry onto the day of `time`: false when a weekly entry is not considered
// on that weekday, else the window in start and end.
bool MapRepeatingEntry(const RecordScheduleEntry &e, const Timeval &time, const LocalCalendar &calendar,
                       Timeval &start, Timeval &end);
// The same with the local calendar fields of `time` already at hand.
bool MapRepeatingEntry(const RecordScheduleEntry &e, const Timeval &time, const std::tm &today,
                       const LocalCalendar &calendar, Timeval &start, Timeval &end);

struct RecordFrameResult {
    bool written = false;       // the frame went into the movie
    bool movieStarted = false;  // this call opened a movie (a start or a split)
};

class ChannelRecorder {
public:
    using Clock = std::function<Timeval()>;

    // The recorder of a channel; the clock gives the current time for the
    // key-event checks, the calendar the local time of day. Its movies are
    // numbered from NextFreeMovieNumber on.
    ChannelRecorder(int channel, int32_t clientVersion, RecordingsObserver *observer,
                    const LocalCalendar &calendar, Clock clock);
    ~ChannelRecorder();
    ChannelRecorder(const ChannelRecorder &) = delete;
    ChannelRecorder &operator=(const ChannelRecorder &) = delete;

    // Reads the schedule file, rolls repeating entries forward past now and
    // removes expired one-shot entries. False when the file had a size error
    // (the schedule is then empty).
    bool LoadSchedule(const Timeval &now);

    // The start-up check of the channel's key-event index against its movies
    // (key_event_check.h), then of the schedule in memory: an entry with a
    // negative rate, an end before its start or unknown flags is dropped.
    // Afterwards the next movie number is past every number of the index and
    // of the folder, so a new start never reuses one.
    bool CheckKeyEvents(const Timeval &now);

    // Opens a new movie; false (and no key event) when its files cannot be
    // created, else the result of appending the start key event.
    bool StartRecording(const Timeval &time);
    // Closes the movie with its trailer; the result of appending the stop key event.
    bool StopRecording(const Timeval &time);
    // One frame already coded as it is to be stored (a JPEG image, or an
    // RTjpeg frame coded against the last frame this recorder wrote). `time`
    // is the current time at which the frame is handed over.
    RecordFrameResult RecordFrame(const uint8_t *image, int32_t size, const Timeval &time,
                                  const MotionBlob *blobs, int blobCount);

    // The same for a frame coded only when it is to be stored (an RTjpeg
    // delta against the last stored frame): encode is called only when the
    // schedule and pacing let the frame in, and fills the frame. `complete`
    // asks for a frame that codes every block: the first frame of a movie,
    // also of one continued after a split, so that every movie decodes
    // without the one before it. A frame coded as a delta is coded again
    // whole when its size makes the movie split.
    using FrameEncoder = std::function<bool(std::vector<uint8_t> &, bool complete)>;
    RecordFrameResult RecordEncodedFrame(const FrameEncoder &encode, const Timeval &time,
                                         const MotionBlob *blobs, int blobCount);

    // Instant recording: the schedule becomes the one entry {now, now,
    // 0x41, 30.0} and a movie is started; the stop just stops.
    bool StartInstantRecording(const Timeval &now);
    bool StopInstantRecording(const Timeval &now) { return StopRecording(now); }

    void SetFrameCodec(FrameCodec codec);
    void SetMaxFileSize(uint32_t bytes);
    void SetNextRecordingNumber(int32_t n);

    bool recording() const;
    std::string movieName() const;
    uint32_t bytesWritten() const;
    RecordSchedule schedule() const;
    KeyEventState keyEvents() const;

private:
    bool StartLocked(const Timeval &time);
    bool StopLocked(const Timeval &time);
    void CloseMovieLocked();
    RecordFrameResult RecordFrameLocked(const uint8_t *image, int32_t size, const FrameEncoder *encode,
                                        const Timeval &time, const MotionBlob *blobs, int blobCount);
    bool SplitIfFullLocked(int32_t size, const MotionBlob *blobs, int blobCount, RecordFrameResult &result);
    bool WriteRecordLocked(const uint8_t *image, int32_t size, float rate, const Timeval &time,
                           const MotionBlob *blobs, int blobCount);
    Timeval Now() const { return clock_(); }

    // Recursive: the observer's refresh, called on the recording thread while
    // the recorder is busy, may read the recorder's state.
    mutable std::recursive_mutex mutex_;
    RecordSchedule schedule_;
    KeyEventState keys_;
    FilePtr dataFile_;
    FilePtr indexFile_;
    std::string movieName_;
    Timeval paceAnchor_;
    Timeval lastWritten_;
    bool recording_ = false;
    bool needsCompleteFrame_ = false;  // no picture stored in the open movie yet
    uint32_t bytesWritten_ = 0;
    int64_t indexBytes_ = 0;  // size of the .seek file written so far
    uint32_t maxFileSize_ = kMaxMovieFileSize;
    float motionRate_ = 0.0f;
    float recordRate_ = 0.0f;
    uint8_t vQual_ = 0;
    int32_t clientVersion_;
    FrameCodec codec_ = FrameCodec::Jpeg;
    RecordingsObserver *observer_;
    const LocalCalendar &calendar_;
    Clock clock_;
    std::vector<uint8_t> encoded_;
};

}  // namespace nw
