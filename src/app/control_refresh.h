// What every control of the main window shows for one pane, worked out from
// the pane, its display and the window's own state without touching a
// widget: the state flags the skin's enable trees read, the connection
// label, the level bars, sliders and labels, the camera and quality buttons
// and the lines of the audio and camera lists. The window applies the result
// to its controls on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nw {

struct CameraDisplay;

constexpr int kControlFlagCount = 71;
using ControlFlags = std::array<uint8_t, kControlFlagCount>;

// The pane's server entry values the controls show.
struct RefreshServerEntry {
    std::string name;
    bool fishEye = false;
    bool multiView = false;
    double zoom = 114.0, pan = 90.0, tilt = 0.0, rotation = 0.0, boxSize = 75.0;
};

struct RefreshInput {
    // The pane: its connected flag, its display (null none), its scale and
    // server entry (none: a pane without one).
    bool paneConnected = false;
    const CameraDisplay *display = nullptr;
    float paneScale = 0.5f;
    std::optional<RefreshServerEntry> server;
    // The display's listening session: the source it listens to, none when
    // there is no session.
    std::optional<int> listenSource;

    uint32_t clientVersion = 4000005;
    bool recorderRecording = false;  // the channel's local recorder (false when there is none)
    int serverListLines = 0;
    bool markerButtonChecked = false;  // BUTTON_SET_MARKER or BUTTON_ON_MARKER
    bool playbackMinZoom = false, playbackMaxZoom = false;
    bool playbackHasSelection = false;  // a selected recording or schedule item
    bool recordHasSelection = false;
    bool fullScreen = false;
    bool cdMode = false;
};

struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb &) const = default;
};

struct CameraButtonLook {
    bool checked = false;
    bool secondState = false;
    bool operator==(const CameraButtonLook &) const = default;
};

// The dewarp controls of a pane with a server entry.
struct DewarpControls {
    std::string boxLabel, rotationLabel;                              // LABEL_BOX2, LABEL_ROTATION2
    int rotationMin = -180, rotationMax = 180, rotationPosition = 0;  // SLIDER_ROT2
    int boxMin = 0, boxMax = 180, boxPosition = 0;                    // SLIDER_BOX2
    int zoomPosition = 0;                                             // SLIDER_ZOOM2
};

// SLIDER_FPS, PROGRESS_FPS and LABEL_FPS (empty label: left as it is).
struct FpsControls {
    int slider = 500;
    int progress = 0;
    std::string label;
    bool operator==(const FpsControls &) const = default;
};

struct ControlView {
    ControlFlags flags{};
    bool connected = false, local = false, live = false;
    std::string connectionText;
    Rgb connectionColour;
    bool soundOnMotion = false;
    bool showMotion = false;
    int scaleButton = 0;  // 0 BUTTON_1X, 1 BUTTON_4X, 2 BUTTON_16X

    // Only while connected.
    std::optional<int> qualityPosition;  // PROGRESS_QUALITY
    std::optional<int> switchTime;       // SLIDER_SWITCH_TIME and PROGRESS_SWITCH_TIME
    std::array<CameraButtonLook, 4> cameraButtons{};
    bool cameraSwitch = false;
    std::vector<std::string> audioLines;
    int audioSelected = 0;
    std::vector<std::string> channelLines;
    int channelSelected = 0;
    FpsControls fps;
    std::optional<DewarpControls> dewarp;
    // The magnify sliders; PROGRESS_ZOOM.
    int magnifyZoom = 0, magnifyTilt = 0, magnifyPan = 0, zoomBar = 0;
    // Which quality button is checked while live: -1 none, else low .. best.
    int qualityButton = -1;
};

// The whole computation. Callers hold the data lock.
ControlView ComputeControlView(const RefreshInput &in);

// The parts, for the rules they carry.
ControlFlags ComputeControlFlags(const RefreshInput &in);
// The quality level bar's position of an image format: the rows of the
// quality table it is finer than.
int QualityBarPosition(int hDivisor, int vDivisor, int jpegQuality);
// The frame-rate controls for a minimum frame interval (-1: no limit).
FpsControls FpsControlsForInterval(float minFrameInterval);
// A dial-up display shows its JPEG quality on PROGRESS_FPS.
int DialUpQualityBar(int jpegQuality);
std::vector<std::string> AudioListLines(int sources, bool local);
// One line per camera: "name (n)", or "Camera<n>" for a camera without a
// name, n counted from 1.
std::vector<std::string> ChannelListLines(const CameraDisplay &d);
// The line of the server list that names the pane's server, else 0.
int ServerListLine(const std::vector<std::string> &lines, const std::string &server);

}  // namespace nw
