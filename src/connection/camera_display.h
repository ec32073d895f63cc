// The record of one camera shown in one video pane: what the pane's session
// learns from the DVR, the ring of received frames, the view and picture
// parameters, the state of playback, recording and export, and the locks
// that guard it. One record exists per connected pane; it is never copied.
//
// Fields that one thread writes while another polls them are atomics. The
// command lock, the key-event lists and the logins list are shared between a
// master display and its followers, so they are held by shared pointers: the
// last display that lets go of one frees it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection/motion_blob.h"
#include "connection/picture_pool.h"
#include "connection/record_schedule_entry.h"
#include "connection/recorded_file_entry.h"
#include "connection/socket_helpers.h"
#include "connection/timed_mutex.h"
#include "connection/timeval.h"
#include "connection/user_record.h"

namespace nw {

// Owned by other parts of the program; the record only points at them.
class VideoOutput;
struct RTjpegContext;
struct PanoSettings;
class AviWriter;
class AudioSession;
class LocalRecordEncoder;
struct LoginRecord;  // one entry of the server's logins list

// The pane window a display is shown in; opaque to this layer.
struct PaneWindow;
using PaneHandle = PaneWindow *;

constexpr int kMaxDisplays = 100;
constexpr int kMaxCameras = 20;
constexpr int kFrameSlots = 100;
constexpr int kMaxFollowers = 16;
constexpr int kHostSize = 400;
constexpr int kPhoneNumberSize = 500;
constexpr int kCameraNameSize = 20;

// The link from a display to the server entry of its pane. The entry's
// showingDisplay names the display id of the pane that first connected to
// it (-1 = none). Null when the pane has no entry.
struct ServerEntryLink {
    int *showingDisplay = nullptr;
};

// A line of POS text in one of the display's two lists.
struct PosLine {
    std::string text;
    int length = 0;  // characters + 1
    PosLine *next = nullptr;
};

struct PosLineList {
    PosLine *head = nullptr;
    PosLine *tail = nullptr;
    int count = 0;
};

// One received frame in the ring.
struct FrameSlot {
    PictureBytes data;  // the frame bytes as received
    int zoomPos = 0;
    int panPos = 0;
    int tiltPos = 0;
    Timeval frameCapture;  // capture time after the zone shift
    int width = 0;
    int height = 0;
    uint8_t *decoded = nullptr;  // the decoded picture (not owned); null = not decoded yet
    std::array<MotionBlob, kMaxBlobsPerFrame> blobs{};
    int blobCount = 0;
};

struct CameraDisplay {
    CameraDisplay() = default;
    ~CameraDisplay();
    CameraDisplay(const CameraDisplay &) = delete;
    CameraDisplay &operator=(const CameraDisplay &) = delete;

    // Picture source and pane binding. The compressed frame on screen is
    // owned here once the pipeline has taken it from its slot; the session
    // receives into buffers from the pool, to which released frames return.
    std::shared_ptr<PicturePool> picturePool = std::make_shared<PicturePool>();
    PictureBytes currentImage;
    int currentImageSize = 0;
    PaneHandle paneWindow = nullptr;
    std::atomic<int> connected{0};

    // Times of the current frame.
    Timeval captureTime;
    Timeval serverTime;
    Timeval playClockWall;
    Timeval playClockMedia;

    // Access rights.
    int cameraMask = -1;
    int soundMask = -1;
    int accessFlags = -1;

    // Channel and audio.
    int channel = 0;
    int yuvWidth = 0;
    int yuvHeight = 0;
    Timeval frameTime;
    int soundSyncCountdown = 0;
    std::atomic<AudioSession *> listenSession{nullptr};  // registered by the audio session manager
    std::atomic<AudioSession *> talkSession{nullptr};

    // Connection parameters.
    int port = 0;
    std::array<char, kHostSize> host{};
    int client_id = 0;
    int numAudioSources = 0;
    std::array<uint8_t, 16> paramBlock{};

    // POS set-up.
    int numPos = 0;
    std::array<uint8_t, 64> posCameras{};
    int posSource = 0;
    int lastPosRequest = 0;
    PosLineList posLines;         // incoming
    PosLineList posOverlayLines;  // shown by the overlay
    std::unique_ptr<CTimedMutex> posMutex;

    // Master and followers: read and changed only through the link
    // functions below, which hold the lock of all links between displays.
    std::array<CameraDisplay *, kMaxFollowers> followers{};
    CameraDisplay *master = nullptr;
    std::atomic<int> resendViewState{0};
    uint8_t primary = 1;
    Timeval lastListRebuild;
    uint8_t dialJpegQuality = 40;

    // Users.
    int userCount = 0;
    std::vector<UserRecord> users;

    // Cameras.
    int numCams = 1;
    std::array<uint8_t, 16> switchTimes{};
    std::array<std::array<RecordScheduleEntry, kMaxScheduleEntries>, kMaxCameras> schedules{};
    std::array<int, kMaxCameras> scheduleCounts{};
    std::array<int, kMaxCameras> keyEventCounts{};
    // Each list holds at least keyEventCounts[camera] entries; shared with followers.
    std::array<std::shared_ptr<std::vector<RecordedFileEntry>>, kMaxCameras> keyEventLists{};
    std::atomic<int> motionDisplay{0};
    std::atomic<int> soundOnMotion{0};  // the main window's sound-on-motion switch
    std::atomic<int> saveState{0};
    int serverMinutesWest = 480;
    std::array<int, kMaxCameras> keyEventsComplete{};
    std::array<std::array<char, kCameraNameSize>, kMaxCameras> cameraNames{};

    // Picture format.
    int defaultWidth = 320;
    int defaultHeight = 240;
    int codec = 0;  // 0 JPEG, else RTjpeg
    RTjpegContext *rtjpegContext = nullptr;
    std::vector<uint8_t> yuvPicture;
    std::shared_ptr<std::vector<LoginRecord>> loginList;  // shared with followers
    int loginCount = 0;
    int rateCount = 0;
    int rateIndex = 0;
    std::array<Timeval, 10> rateTimes{};
    std::array<int, 10> rateSizes{};
    uint32_t serverVersion = 0;
    std::atomic<uint8_t> remoteRecording{0};
    std::string saveName = "error";
    // Milliseconds; -1 = no pacing. Set by the main window, read per frame.
    std::atomic<float> minFrameInterval{-1.0f};
    int alarmCount = 0;
    std::array<uint8_t, 32> alarmStates{};
    int savedBytes = 0;
    int savedTotal = 0;
    int saveProgress = 0;
    std::atomic<int> seekState{2};
    std::atomic<AviWriter *> aviWriter{nullptr};  // set by the export dialog, read per frame
    // Frames of a local export written so far, and in all (0 while unknown).
    std::atomic<int> aviFramesDone{0};
    std::atomic<int> aviFramesTotal{0};
    uint8_t jpegQual = 0;
    uint8_t vqual = 17;  // vDivisor * 16 + hDivisor
    int hDivisor = 1;
    int vDivisor = 1;
    int localSpeed = 0;
    Timeval localStart;
    std::array<Timeval, kFrameSlots> frameTimes{};
    std::array<int, kFrameSlots> frameSizes{};
    int pictureLeft = 0;
    int pictureTop = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::array<FrameSlot, kFrameSlots> frameSlots{};

    // Session control.
    std::atomic<int> captureState{1};  // 1 running, 2 stop requested, 0 stopped
    std::atomic<SocketHandle> socket{kNoSocket};
    double zoom = 0.0;
    double phi = 0.0;
    double theta = 0.0;
    double boxSize = 28.0;
    double boxTilt = 90.0;
    double boxPan = 90.0;
    float diskUsage = 0.0f;
    int displayId = 0;
    float magnifyLeft = 0.0f;
    float magnifyRight = 0.0f;
    float magnifyTop = 0.0f;
    float magnifyBottom = 0.0f;
    int colourOrderFlag = 0;
    int positionReports = 0;
    std::array<char, kPhoneNumberSize> phoneNumber{};

    // Identity and login.
    std::string serverName;
    std::atomic<int> playMode{0};
    int loginState = 0;
    std::string userName;
    std::string password;
    int localFile = 0;
    std::atomic<int> motionEditPending{0};
    uint8_t cameraByte = 0;
    uint8_t channelInfoA = 0;
    uint8_t channelInfoB = 0;
    int serverType = 0xFFFFFF;
    std::atomic<int> localRecordState{0};
    int flag30 = 0;
    int64_t pacingMark = 0;
    int64_t lastFrameMicros = 0;
    std::string clipName;  // empty = none
    int readIndex = 0;
    int writeIndex = 0;
    int frameCount = 0;
    std::unique_ptr<CTimedMutex> paramMutex;
    CTimedMutex *imageMutex = nullptr;  // the program-wide image lock
    std::shared_ptr<CTimedMutex> commandMutex;
    std::atomic<int> mode{0};
    std::atomic<double> playSpeed{1.0};
    std::atomic<int> localRecordings{0};
    VideoOutput *videoOutput = nullptr;
    PanoSettings *panoSettings = nullptr;
    int keepDisplay = 0;
    int fisheyeFlag = 0;
    double fisheyeScale = 0.0;
    std::array<int, 6> fisheyeParams{};
    double rot = 0.0;
    uint64_t sessionStart = 0;  // file time

    // Not in the session data: the pane's server entry and the local-recording
    // encoder with its buffer.
    ServerEntryLink serverEntry;
    LocalRecordEncoder *recordEncoder = nullptr;
    std::vector<uint8_t> recordBuffer;
};

// What freeDisplay must release that belongs to other parts of the program.
// Every operation clears the pointers it released. The defaults do nothing.
class DisplayResources {
public:
    virtual ~DisplayResources() = default;
    // Each existing listen or talk session gets its owner cleared and is told to stop.
    virtual void stopAudioSessions(CameraDisplay &) {}
    // The video output with its work buffers.
    virtual void releaseVideoOutput(CameraDisplay &) {}
    // The local-recording encoder.
    virtual void releaseRecordEncoder(CameraDisplay &) {}
    // The RTjpeg context, the panorama settings and a running AVI writer.
    virtual void releaseDecoders(CameraDisplay &) {}
};

// The table of displays by id with the parallel table of pane windows.
class DisplayTable {
public:
    // Null for ids outside 0..99 and for ids without a display.
    CameraDisplay *find(int id) const;
    PaneHandle pane(int id) const;
    // Enters the display under its displayId with its pane window; false for a bad id.
    bool enter(CameraDisplay *d);
    // Clears both entries of the id.
    void clear(int id);

private:
    std::array<std::atomic<CameraDisplay *>, kMaxDisplays> displays_{};
    std::array<std::atomic<PaneHandle>, kMaxDisplays> panes_{};
};

// The program's table.
DisplayTable &Displays();
CameraDisplay *findDisplay(int id);

// Links a new display to the display of the pane that first connected to its
// server entry: it becomes that display's follower and shares its command
// lock. Without such a display, or when its follower slots are full, the
// display stands alone with a command lock of its own.
void LinkToMaster(CameraDisplay &d, const DisplayTable &table);

// For servers that do not support followers: the display leaves its
// master's follower slots, then drops under the shared command lock the
// logins list and key-event lists it copied from the master, and gets a
// command lock of its own. Nothing happens to a display without a master.
void DetachFromMaster(CameraDisplay &d);

// The links between displays (master, followers, the server entry's showing
// display) are read and changed only under one lock, taken by the functions
// here and by freeDisplay, never across a blocking call. A display is freed
// only after it has left every link under that lock, so a display reached
// through a link inside one of these calls is alive. What a master writes
// into its followers is written inside ForEachFollower, under the group's
// command lock as well.
bool HasMaster(const CameraDisplay &d);
bool IsFollowerOf(const CameraDisplay &d, const CameraDisplay &master);
// A follower takes its master's logins list, key-event counts, lists and
// completeness flags (the caller holds the group's command lock, under which
// the master writes them); false when it has no master (any more).
bool CopyFromMaster(CameraDisplay &d);
// Calls visit for every follower of the display; visit must not block.
void ForEachFollower(CameraDisplay &d, const std::function<void(CameraDisplay &)> &visit);

// Frees every buffered frame from readIndex on except the bytes that are
// currentImage; the ring is then empty.
void DropBufferedFrames(CameraDisplay &d);

// The life of the session socket: every sender reads `socket` and sends on
// it while holding the command lock; the stop worker reads it and shuts it
// down while holding the image lock; and the session takes it out of the
// record (kNoSocket when it has none) only while holding both, image lock
// first (the order of every thread that holds both: the window's commands
// keep the image lock while they send), before it closes it. So no thread can send on or shut down the
// descriptor once it is closed, even after the system hands its number to a
// new socket. A lock that cannot be taken in time is reported as an
// "ERROR:" line and the socket is taken out all the same.
SocketHandle TakeSessionSocket(CameraDisplay &d);

// The slot the next received frame goes into, its old bytes freed; null when
// the ring already holds 100 frames (one must be shown first).
FrameSlot *BeginFrameWrite(CameraDisplay &d);
// Records the frame's size and time and counts it into the ring.
void CommitFrameWrite(CameraDisplay &d, int size, Timeval time);
// The oldest buffered frame, taken out of the ring; null when empty.
FrameSlot *TakeNextFrame(CameraDisplay &d);

int64_t SessionElapsedMicroseconds(const CameraDisplay &d);
void MarkSessionStart(CameraDisplay &d);

// Releases the display: drops its frames, stops its audio sessions, frees
// what it owns, hands its followers to a new master and frees the record.
// The caller has already removed it from the display table.
void freeDisplay(CameraDisplay *d, DisplayResources *resources = nullptr);

}  // namespace nw
