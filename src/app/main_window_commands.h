// The main window's commands as plain rules: what a transport button, a
// quality preset, a camera button, a level bar, a slider, an audio line or a
// mouse-wheel turn does to the current display, kept apart from the widgets.
// Everything sent to a DVR goes through a CommandSender, which the program
// implements with the display command senders and a test with a recorder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nw {

struct CameraDisplay;

// One image format: horizontal and vertical divisor and JPEG quality.
struct ImageFormat {
    int hDivisor = 1;
    int vDivisor = 1;
    int jpegQuality = 0;
    bool operator==(const ImageFormat &) const = default;
};

// The rows the quality level bar steps through, coarsest first.
constexpr int kQualityRows = 10;
extern const std::array<ImageFormat, kQualityRows> kQualityTable;

// The four quality buttons, coarsest first.
enum class QualityButton { Low, Medium, High, Best };
ImageFormat QualityPreset(QualityButton button);
// "BUTTON_QUAL_LOW" .. "BUTTON_QUAL_BEST"; none for another name.
std::optional<QualityButton> QualityButtonNamed(const std::string &name);
const char *QualityButtonName(QualityButton button);

// The play speed after one fast-forward or rewind press.
double NextFastForwardSpeed(double speed);
double NextRewindSpeed(double speed);

// The lowest frame rate the window asks for: one slider step. A rate of 0
// would make the display wait for ever between frames.
constexpr float kMinimumFps = 0.03f;
// The frame rate of a SLIDER_FPS position (0..1000).
float SliderFps(int position);
// What a PROGRESS_FPS value (0..100) asks for: a JPEG quality on a dial-up
// display, otherwise a frame rate (the inverse of what the refresh shows).
struct FpsBarRequest {
    std::optional<int> jpegQuality;
    std::optional<float> fps;
};
FpsBarRequest ProgressFpsRequest(int value, bool dialUp);
// LABEL_FPS for a frame rate the user set, and the display's minimum frame
// interval in milliseconds for it.
std::string PlaybackFpsLabel(float fps);
float FrameIntervalMs(float fps);

// A camera button (camera 0..3) pressed: with switching on only the mask
// changes (the command lock is waited for); otherwise the camera is selected.
struct CameraButtonAction {
    uint8_t mask = 0;
    std::optional<int> selectCamera;
    bool waitForLock = false;
};
CameraButtonAction CameraButtonPressed(uint8_t mask, int camera);
// BUTTON_CHAN_SWITCH: switching off when it was on, else every camera.
uint8_t ToggledSwitchMask(uint8_t mask);

// A line chosen in LIST_AUDIO: line 0 only stops, lines 1..sources listen
// to source line - 1, the line after them talks.
struct AudioLineAction {
    std::optional<int> listenSource;
    bool talk = false;
};
AudioLineAction AudioLineChosen(int line, int sources);

// A rectangle of a pane or the ruler in main-window coordinates; its edges
// belong to it.
struct WheelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool holds(int px, int py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};
// Who handles a wheel turn at a point: the first pane in index order that
// holds it, else the playback ruler, else nobody.
struct WheelTarget {
    enum class Kind { None, Pane, Ruler } kind = Kind::None;
    int pane = -1;
    int rulerX = 0, rulerY = 0;  // the point in ruler coordinates
};
WheelTarget RouteWheel(const std::vector<WheelRect> &panes, const std::optional<WheelRect> &ruler, int x,
                       int y);

// What the commands send to a display's DVR, and the display state changes
// that come with a send. Each call takes the display's locks itself.
class CommandSender {
public:
    virtual ~CommandSender() = default;
    virtual void setPlayMode(CameraDisplay &d, int mode) = 0;
    virtual void setPlaySpeed(CameraDisplay &d, double speed) = 0;
    virtual void setQuality(CameraDisplay &d, const ImageFormat &format) = 0;
    virtual void setJpegQual(CameraDisplay &d, int quality) = 0;
    virtual void selectChannel(CameraDisplay &d, int camera) = 0;
    virtual void waitCommandLock(CameraDisplay &d) = 0;
    virtual void sendSwitchTimes(CameraDisplay &d) = 0;
    virtual void toggleRemoteRecord(CameraDisplay &d) = 0;
    virtual void setLocalRecording(CameraDisplay &d, bool on) = 0;
    virtual void requestPlaybackTime(CameraDisplay &d, int32_t seconds, int32_t microseconds) = 0;
    virtual void seekToTime(CameraDisplay &d, int32_t seconds, int32_t microseconds) = 0;
    // 'C' with the argument, under the display's command lock.
    virtual void sendCommand(CameraDisplay &d, double argument) = 0;
    virtual void updateMagnBox(CameraDisplay &d, bool repaint) = 0;
    // The dewarp view of the display with that id.
    virtual void setZoomTo(int id, double value) = 0;
    virtual void setPhi(int id, double value) = 0;
    virtual void setTheta(int id, double value) = 0;
    virtual void setRotation(int id, double value) = 0;
    virtual void setBoxSize(int id, double value) = 0;
};

// The commands on one display.
void PressPlay(CameraDisplay &d, CommandSender &send);
void PressPause(CameraDisplay &d, CommandSender &send);
void PressFastForward(CameraDisplay &d, CommandSender &send);
void PressRewind(CameraDisplay &d, CommandSender &send);
void PressQuality(CameraDisplay &d, QualityButton button, CommandSender &send);
// PROGRESS_QUALITY at a value: the row of the quality table (kept in range).
void QualityBarChanged(CameraDisplay &d, int value, CommandSender &send);
// Camera button 0..3 and BUTTON_CHAN_SWITCH.
void PressCameraButton(CameraDisplay &d, int camera, CommandSender &send);
void PressCameraSwitch(CameraDisplay &d, CommandSender &send);
// A double click on a camera button: the camera is selected, after the
// command lock when switching is on.
void DoubleClickCameraButton(CameraDisplay &d, int camera, CommandSender &send);
// The switch time of the selected camera (0..255) and its send.
void SetSwitchTime(CameraDisplay &d, int value, CommandSender &send);
// The frame rate: the display's minimum frame interval. Returns LABEL_FPS.
std::string SetPlaybackFps(CameraDisplay &d, float fps);
// The motion display switched: 'C' 21.0 for servers before 4.8.0, else
// "motion off" (27.0) while the display shows motion and "motion on" (28.0)
// while it does not.
double MotionToggleArgument(const CameraDisplay &d);
void ToggleMotionDisplay(CameraDisplay &d, CommandSender &send);
// BUTTON_SOUND_MOTION: the display's sound-on-motion flag, and the motion
// display switched when it should follow the two buttons.
void SetSoundOnMotion(CameraDisplay &d, bool soundChecked, bool showChecked, CommandSender &send);
// The magnify box: its zoom (the display's boxSize, 28 = the whole picture,
// up to 200) from SLIDER_ZOOM and PROGRESS_ZOOM, its vertical and horizontal
// position (boxTilt, boxPan, 0..180, 90 the centre) from SLIDER_BOX and
// SLIDER_ROT.
void SetMagnifyZoom(CameraDisplay &d, double zoom, CommandSender &send);
void SetMagnifyTilt(CameraDisplay &d, double tilt, CommandSender &send);
void SetMagnifyPan(CameraDisplay &d, double pan, CommandSender &send);
// POS text off: the source cleared and 'C' 100.0 sent.
void StopPosText(CameraDisplay &d, CommandSender &send);

// The magnify zoom's range.
constexpr double kMinMagnifyZoom = 28.0;
constexpr double kMaxMagnifyZoom = 200.0;

}  // namespace nw
