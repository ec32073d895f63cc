/*
 * Turns button presses, bar positions and slider values into display state changes and
 * CommandSender calls. The first half is pure calculation on plain values, which can be checked
 * without a display; the second half reads a CameraDisplay, applies those rules and sends the
 * result. Values from widgets are clamped before they are stored or used as a table index.
 */
#include "app/main_window_commands.h"

#include <algorithm>
#include <cstdio>

#include "connection/action_packet.h"
#include "connection/camera_display.h"

namespace nw {

// Each row holds horizontal divisor, vertical divisor and JPEG quality. Quality rises within equal
// divisors and starts lower again when the divisors get finer.
const std::array<ImageFormat, kQualityRows> kQualityTable = {{
    {2, 4, 30},
    {2, 4, 50},
    {2, 2, 30},
    {2, 2, 50},
    {1, 2, 25},
    {1, 2, 35},
    {1, 2, 50},
    {1, 1, 25},
    {1, 1, 40},
    {1, 1, 100},
}};

namespace {

// The order must match QualityButton, because the enum value is the index here.
constexpr const char *kQualityButtonNames[] = {"BUTTON_QUAL_LOW", "BUTTON_QUAL_MED", "BUTTON_QUAL_HIGH",
                                               "BUTTON_QUAL_BEST"};
// One bit for each of the cameras 0 to 3.
constexpr uint8_t kAllCameras = 15;
// Servers from this version on have separate motion on and off commands.
constexpr uint32_t kSplitMotionCommandVersion = 4008000;

}  // namespace

ImageFormat QualityPreset(QualityButton button) {
    // The presets are separate from kQualityTable: {2, 2, 40} and {1, 1, 30} are not rows of it.
    switch (button) {
    case QualityButton::Low: return {2, 4, 50};
    case QualityButton::Medium: return {2, 2, 40};
    case QualityButton::High: return {1, 2, 35};
    case QualityButton::Best: return {1, 1, 30};
    }
    return {1, 1, 30};
}

std::optional<QualityButton> QualityButtonNamed(const std::string &name) {
    for (int i = 0; i < 4; ++i)
        if (name == kQualityButtonNames[i]) return static_cast<QualityButton>(i);
    return std::nullopt;
}

const char *QualityButtonName(QualityButton button) { return kQualityButtonNames[static_cast<int>(button)]; }

// Repeated presses give 1.0, 3.0, 6.5, 11.05; a rewinding display jumps straight to 3.0.
double NextFastForwardSpeed(double speed) { return speed <= 1.0 ? 3.0 : (speed + 2.0) * 1.3; }

// The mirror image: 1.0, -3.0, -6.5, -11.05, and any forward speed turns to -3.0 at once.
double NextRewindSpeed(double speed) { return speed >= 0.0 ? -3.0 : (speed - 2.0) * 1.3; }

// Position 500 gives 15 fps and 1000 gives 30. Position 0 gives 0, which SetPlaybackFps() raises
// to kMinimumFps.
float SliderFps(int position) { return static_cast<float>(std::clamp(position, 0, 1000) * 0.03); }

FpsBarRequest ProgressFpsRequest(int value, bool dialUp) {
    value = std::clamp(value, 0, 100);
    // Just one of the two fields is filled. On dial-up, 0 asks for quality 100 and 100 for quality
    // 10; otherwise 0 gives 1.5 fps and 100 gives 31.5.
    FpsBarRequest request;
    if (dialUp)
        request.jpegQuality = static_cast<int>((100 - value) * 0.9 + 10);
    else
        request.fps = static_cast<float>((value + 5) * 0.3);
    return request;
}

std::string PlaybackFpsLabel(float fps) {
    char text[48];
    // Rates that would round to 10.0 or more get one decimal, lower ones two: "15.0 fps" but "7.50
    // fps".
    std::snprintf(text, sizeof text, fps >= 9.95f ? "%.1f fps" : "%.2f fps", static_cast<double>(fps));
    return text;
}

// The floor avoids a division by zero and caps the interval at about 33333 ms.
float FrameIntervalMs(float fps) { return 1000.0f / std::max(fps, kMinimumFps); }

CameraButtonAction CameraButtonPressed(uint8_t mask, int camera) {
    CameraButtonAction action;
    action.mask = mask;
    // Mask 5 (cameras 0 and 2) with camera 2 pressed becomes 1. Pressing the last camera left
    // gives 0, which ends switching, so the next press selects a camera.
    if (mask != 0) {
        action.mask = static_cast<uint8_t>(mask ^ (1u << camera));
        action.waitForLock = true;
    } else {
        action.selectCamera = camera;
    }
    return action;
}

uint8_t ToggledSwitchMask(uint8_t mask) { return mask != 0 ? 0 : kAllCameras; }

AudioLineAction AudioLineChosen(int line, int sources) {
    AudioLineAction action;
    if (line > sources)
        action.talk = true;
    else if (line > 0)
        action.listenSource = line - 1;
    return action;
}

WheelTarget RouteWheel(const std::vector<WheelRect> &panes, const std::optional<WheelRect> &ruler, int x,
                       int y) {
    WheelTarget target;
    for (size_t i = 0; i < panes.size(); ++i) {
        // Edges count as inside, so a point on an edge shared by two panes goes to the lower
        // index.
        if (panes[i].holds(x, y)) {
            target.kind = WheelTarget::Kind::Pane;
            target.pane = static_cast<int>(i);
            return target;
        }
    }
    if (ruler && ruler->holds(x, y)) {
        target.kind = WheelTarget::Kind::Ruler;
        target.rulerX = x - ruler->x;
        target.rulerY = y - ruler->y;
    }
    return target;
}

void PressPlay(CameraDisplay &d, CommandSender &send) {
    send.setPlayMode(d, 0);
    send.setPlaySpeed(d, 1.0);
}

void PressPause(CameraDisplay &d, CommandSender &send) {
    // Mode 0 becomes 1, and any other mode goes back to 0; the speed is left as it was.
    send.setPlayMode(d, d.playMode.load() == 0 ? 1 : 0);
}

void PressFastForward(CameraDisplay &d, CommandSender &send) {
    send.setPlaySpeed(d, NextFastForwardSpeed(d.playSpeed.load()));
}

void PressRewind(CameraDisplay &d, CommandSender &send) {
    send.setPlaySpeed(d, NextRewindSpeed(d.playSpeed.load()));
}

void PressQuality(CameraDisplay &d, QualityButton button, CommandSender &send) {
    send.setQuality(d, QualityPreset(button));
}

void QualityBarChanged(CameraDisplay &d, int value, CommandSender &send) {
    send.setQuality(d, kQualityTable[std::clamp(value, 0, kQualityRows - 1)]);
}

void PressCameraButton(CameraDisplay &d, int camera, CommandSender &send) {
    if (camera < 0 || camera > 3) return;
    const CameraButtonAction action = CameraButtonPressed(d.channelInfoB, camera);
    d.channelInfoB = action.mask;
    if (action.waitForLock) send.waitCommandLock(d);
    if (action.selectCamera) send.selectChannel(d, *action.selectCamera);
}

void PressCameraSwitch(CameraDisplay &d, CommandSender &send) {
    d.channelInfoB = ToggledSwitchMask(d.channelInfoB);
    send.waitCommandLock(d);
}

void DoubleClickCameraButton(CameraDisplay &d, int camera, CommandSender &send) {
    if (camera < 0 || camera > 3) return;
    // Unlike a single press, the switching mask stays unchanged here.
    if (d.channelInfoB != 0) send.waitCommandLock(d);
    send.selectChannel(d, camera);
}

void SetSwitchTime(CameraDisplay &d, int value, CommandSender &send) {
    // cameraByte is the index into switchTimes, so a value beyond the array changes and sends
    // nothing.
    if (d.cameraByte >= d.switchTimes.size()) return;
    d.switchTimes[d.cameraByte] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    send.sendSwitchTimes(d);
}

std::string SetPlaybackFps(CameraDisplay &d, float fps) {
    fps = std::max(fps, kMinimumFps);
    d.minFrameInterval.store(FrameIntervalMs(fps));
    return PlaybackFpsLabel(fps);
}

double MotionToggleArgument(const CameraDisplay &d) {
    if (d.serverVersion < kSplitMotionCommandVersion) return subcommand::kShowMotionOld;
    return d.motionDisplay.load() != 0 ? subcommand::kShowMotionOff : subcommand::kShowMotionOn;
}

void ToggleMotionDisplay(CameraDisplay &d, CommandSender &send) {
    send.sendCommand(d, MotionToggleArgument(d));
}

void SetSoundOnMotion(CameraDisplay &d, bool soundChecked, bool showChecked, CommandSender &send) {
    d.soundOnMotion.store(soundChecked ? 1 : 0);
    const bool wanted = soundChecked || showChecked;
    // Both buttons share one motion display, and the command is a toggle, so it is sent only when
    // the state has to change. With sound unchecked, show checked and motion already displayed,
    // nothing is sent.
    if (wanted != (d.motionDisplay.load() != 0)) ToggleMotionDisplay(d, send);
}

void SetMagnifyZoom(CameraDisplay &d, double zoom, CommandSender &send) {
    // The clamped value is stored first, because updateMagnBox() is given only the display and not
    // the new zoom.
    d.boxSize = std::clamp(zoom, kMinMagnifyZoom, kMaxMagnifyZoom);
    send.updateMagnBox(d, true);
}

void SetMagnifyTilt(CameraDisplay &d, double tilt, CommandSender &send) {
    d.boxTilt = std::clamp(tilt, 0.0, 180.0);
    send.updateMagnBox(d, true);
}

void SetMagnifyPan(CameraDisplay &d, double pan, CommandSender &send) {
    d.boxPan = std::clamp(pan, 0.0, 180.0);
    send.updateMagnBox(d, true);
}

void StopPosText(CameraDisplay &d, CommandSender &send) {
    d.posSource = 0;
    send.sendCommand(d, subcommand::kPosTextOff);
}

}  // namespace nw
