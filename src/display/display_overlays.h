// The overlays a pane draws over its picture after the tiles, in this order:
// the motion boxes (sounding the alarm while motion lasts), the yellow border
// of the current display, the POS text, the captions (server, channel,
// display, time), then the blinking record icons and the status icons.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "connection/camera_display.h"
#include "display/bitmap_font.h"
#include "display/pipeline_hooks.h"

namespace nw {

// Per-display state of the alarm sound: where it reads in the sound, where it
// writes into the speaker's mixer, and when motion was last seen.
struct AlarmDisplayState {
    int64_t readOffset = 0;  // bytes into the alarm sound
    uint64_t writeCount = 0, lastReadCount = 0;
    bool writerStarted = false;
    int64_t lastMotionSeconds = 0;
    bool sounding = false;
};

// Sounds the alarm of a display while motion lasts (the speaker's side).
class AlarmSound {
public:
    virtual ~AlarmSound() = default;
    // enabled: the display's sound-on-motion switch; motion: the frame has
    // motion blobs.
    virtual void playAlarmSound(AlarmDisplayState &state, bool enabled, bool motion) = 0;
};

// What the overlays need of the pane and the main window. Calls come from the
// display's session thread or the GUI thread, inside the image lock.
class OverlayHost {
public:
    virtual ~OverlayHost() = default;
    virtual bool isCurrentDisplay(const CameraDisplay &) const { return false; }
    virtual float paneScale(const CameraDisplay &) const { return 0.5f; }
    // The display shows its captions (set when the display is set up).
    virtual bool showsCaptions(const CameraDisplay &) const { return true; }
    // The DVR reports that it records this camera (its instant recording).
    virtual bool recordingIndicator(const CameraDisplay &d) const { return d.remoteRecording.load() != 0; }
    // Playback of the display is paused.
    virtual bool isPaused(const CameraDisplay &) const { return false; }
    // The main window's local- and remote-recording buttons: 0 first state,
    // 1 second state.
    virtual void setLocalRecordButton(int /*state*/) {}
    virtual void setRemoteRecordButton(int /*state*/) {}
};

// What every display's overlays share: the small caption font (loaded on
// first use), the alarm sound and the clock.
class OverlayShared {
public:
    using FontLoader = std::function<std::unique_ptr<BitmapFont>()>;
    // fontLoader null: no captions. clock: monotonic microseconds.
    OverlayShared(FontLoader fontLoader, AlarmSound *alarm, std::function<int64_t()> clock);

    const BitmapFont *smallFont();
    AlarmSound *alarm() const { return alarm_; }
    int64_t nowMicros() const { return clock_(); }

private:
    FontLoader fontLoader_;
    AlarmSound *alarm_;
    std::function<int64_t()> clock_;
    std::once_flag fontOnce_;
    std::unique_ptr<BitmapFont> font_;
};

// The pane's text while an AVI export runs: "Saving Avi (<percent>% Complete)",
// the percentage of frames done (0 while the total is unknown).
std::string AviProgressText(int framesDone, int framesTotal);

// Caption colours by index: green, red, blue, black, white.
struct CaptionColour {
    uint8_t red, green, blue;
};
constexpr int kCaptionColourCount = 5;
CaptionColour captionColour(int index);

// Where the captions go on an output of the given width.
struct CaptionLayout {
    int channelX = 0;
    bool showsDisplay = false;
    int displayX = 0;
};
CaptionLayout layoutCaptions(int outputWidth, float paneScale, int serverWidth, int channelWidth);

// The status icons of a display.
enum class SourceIcon { Live, ServerRecording, LocalRecording };
enum class PlayIcon { None, Play, Pause, Rewind, Fast, Stop };
SourceIcon chooseSourceIcon(int mode, bool localFile);
// nearKeyEvent: the frame is within 2 s of the start of a type-1 key event.
PlayIcon choosePlayIcon(int mode, bool paused, double speed, bool nearKeyEvent, bool stopLoaded);
bool nearTypeOneKeyEvent(const CameraDisplay &d, int32_t frameSeconds);

class DisplayOverlays : public OverlayRenderer {
public:
    DisplayOverlays(OverlayShared &shared, OverlayHost &host) : shared_(shared), host_(host) {}

    void renderOverlays(CameraDisplay &d) override;
    void setMotionBlobs(const MotionBlob *blobs, int count) override;

    // The single steps (the back surface must exist).
    void drawMotionBoxes(CameraDisplay &d, const MotionBlob *blobs, int count);
    void drawDisplayBorder(CameraDisplay &d);
    void drawPosOverlay(CameraDisplay &d);
    void drawCaption(CameraDisplay &d, int x, int y, const std::string &text, int colour);
    void drawCaptions(CameraDisplay &d);
    // While an AVI export runs: its progress, centred in red.
    void drawExportProgress(CameraDisplay &d);
    void drawRecordIcon(CameraDisplay &d, bool top);
    void drawStatusIcons(CameraDisplay &d);

private:
    OverlayShared &shared_;
    OverlayHost &host_;
    std::mutex blobLock_;
    std::vector<MotionBlob> blobs_;
    bool hasBlobs_ = false;
    int64_t lastDropMicros_ = 0;
    AlarmDisplayState alarm_;
    int lastPhase_ = -1;
    bool localButtonSet_ = false;
    int remoteButton_ = -1;
};

}  // namespace nw
