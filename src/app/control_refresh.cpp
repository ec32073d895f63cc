/*
 * Turns the state of one pane into plain values for the window's controls. ComputeControlView
 * first calls ComputeControlFlags and derives the connected and live states from those flags, so
 * both follow one rule. It then fills the connection text, lists, sliders and buttons with the
 * help of the smaller functions, and stops early for a pane that is not connected. Nothing is
 * stored between calls, and the display is only read.
 */
#include "app/control_refresh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/main_window_commands.h"
#include "connection/camera_display.h"
#include "connection/display_commands.h"

namespace nw {
namespace {

// The audio list shows at most this many sources of a DVR.
constexpr int kMaxListedAudioSources = 64;
// Clients and servers from 4.5.1 on (and servers 4.4.11 to 4.4.999) let the
// user act on the rights the login gave.
constexpr uint32_t kRightsVersion = 4005001;
constexpr uint32_t kRightsRangeLow = 4004011;
constexpr uint32_t kRightsRangeHigh = 4004999;
// The 32 access bits fill flags 39 to 70, exactly the end of the 71 flags.
constexpr int kAccessFlagBase = 39;

uint8_t Bit(bool on) { return on ? 1 : 0; }

int Clamp(double value, int low, int high) {
    // The limits are tested before the cast, because converting a double outside the range of int
    // is undefined.
    if (!(value >= low)) return low;  // also NaN
    if (value > high) return high;
    return static_cast<int>(value);
}

bool IsLocal(const RefreshInput &in) {
    return in.paneConnected && in.display != nullptr && in.display->localRecordings.load() != 0;
}

}  // namespace

ControlFlags ComputeControlFlags(const RefreshInput &in) {
    // All flags start at 0, so those that depend on the display stay off when the pane is not
    // connected.
    ControlFlags f{};
    const CameraDisplay *d = in.display;
    const bool connected = in.paneConnected && d != nullptr;
    const bool local = IsLocal(in);
    f[0] = Bit(connected);
    if (connected) {
        const int mode = d->mode.load();
        // Flag 1 needs a local display in mode 2, while flag 2 takes any nonzero mode of a display
        // that is not local. A connected pane with neither counts as live, which includes a local
        // display in another mode.
        f[1] = Bit(local && mode == 2);
        f[2] = Bit(mode != 0 && !local);
    }
    const bool live = connected && !f[1] && !f[2];
    if (connected) {
        f[3] = Bit(live && d->positionReports != 0);
        const uint32_t server = d->serverVersion;
        // Login state 2 is enough by itself. Otherwise the client must be at least 4005001 and the
        // server either that too or within 4004011 to 4004999, both ends included.
        f[4] = Bit(d->loginState == 2 ||
                   (in.clientVersion >= kRightsVersion &&
                    (server >= kRightsVersion || (server >= kRightsRangeLow && server <= kRightsRangeHigh))));
        f[5] = Bit(d->playMode.load() != 0);
        f[6] = Bit(in.recorderRecording);
        f[7] = Bit(d->localRecordState.load() != 0);
    }
    for (int i = 8; i <= 12; ++i) f[i] = 1;
    f[13] = Bit(in.serverListLines > 1);
    f[14] = Bit(in.markerButtonChecked);
    f[15] = Bit(in.playbackMinZoom);
    f[16] = Bit(in.playbackMaxZoom);
    f[17] = Bit(in.playbackHasSelection);
    f[20] = Bit(in.fullScreen);
    f[21] = 1;
    f[23] = Bit(in.recordHasSelection);
    f[26] = 1;
    f[27] = Bit(in.cdMode);
    if (connected) {
        const int camera = d->cameraByte;
        f[24] = Bit(d->userName == "admin");
        f[25] = Bit((d->serverType & 1) != 0);
        // Replaces the 1 set above: without a connection this flag is on, with one it follows the
        // server type.
        f[26] = Bit((d->serverType & 2) != 0);
        f[28] = Bit(d->numAudioSources != 0);
        f[29] = Bit(camera < static_cast<int>(d->paramBlock.size()) && d->paramBlock[camera] != 0);
        f[30] = Bit(!local && camera < kMaxCameras && d->keyEventsComplete[camera] != 0);
        f[31] = Bit(!local && d->alarmCount != 0);
        const uint32_t access = static_cast<uint32_t>(d->accessFlags);
        // For example, access flags of 5 (bits 0 and 2) set flags 39 and 41.
        for (int n = 0; n < 32; ++n) f[kAccessFlagBase + n] = Bit(((access >> n) & 1u) != 0);
    }
    return f;
}

// Returns the first row at least as fine as the format, which relies on the table running from
// coarse to fine: falling divisors, then rising JPEG quality. An exact match gives its own row,
// and a format finer than every row gives kQualityRows.
int QualityBarPosition(int hDivisor, int vDivisor, int jpegQuality) {
    for (int i = 0; i < kQualityRows; ++i) {
        const ImageFormat &row = kQualityTable[i];
        if (row.hDivisor < hDivisor) return i;
        if (row.hDivisor == hDivisor && row.vDivisor < vDivisor) return i;
        if (row.hDivisor == hDivisor && row.vDivisor == vDivisor && row.jpegQuality >= jpegQuality) return i;
    }
    return kQualityRows;
}

FpsControls FpsControlsForInterval(float minFrameInterval) {
    FpsControls c;
    // Written as a negation so that NaN ends up here as well as zero and negative values.
    if (!(minFrameInterval > 0.0f)) {  // no limit (-1), or no usable interval
        c.slider = 1000;
        c.progress = 100;
        return c;
    }
    // The interval is in milliseconds: 40 gives 25 fps, slider 833, progress 78 and the label " 25
    // fps". The slider is full at 30 fps, the progress bar at 31.5.
    const double fps = 1000.0 / static_cast<double>(minFrameInterval);
    c.slider = Clamp(fps * 33.333333333333336, 0, 1000);
    c.progress = Clamp(fps * 3.3333333333333335 - 5.0, 0, 100);
    char text[48];
    if (fps < 1.0) {
        std::snprintf(text, sizeof text, "%.1f fps", fps);
    } else {
        const int n = Clamp(fps + 0.5, 0, 1000000);
        // The padding goes by the rounded number, so 9.6 fps is shown as 10 with the single space
        // of a two-digit value.
        std::snprintf(text, sizeof text, fps + 0.5 < 10.0 ? "   %d fps" : " %d fps", n);
    }
    c.label = text;
    return c;
}

// A lower quality number gives a longer bar: 10 or less gives 100, 55 gives 50, and 100 gives 0.
int DialUpQualityBar(int jpegQuality) { return std::clamp((10 - jpegQuality) * 100 / 90 + 100, 0, 100); }

std::vector<std::string> AudioListLines(int sources, bool local) {
    sources = std::clamp(sources, 0, kMaxListedAudioSources);
    std::vector<std::string> lines{"No Audio"};
    char text[48];
    for (int i = 0; i < sources; ++i) {
        // An even count is taken as stereo pairs, so 4 sources become Audio0 Left, Audio0 Right,
        // Audio1 Left and Audio1 Right; an odd count is numbered singly from Audio Ch 0.
        if (sources % 2 == 0)
            std::snprintf(text, sizeof text, i % 2 == 0 ? "Audio%d Left" : "Audio%d Right", i / 2);
        else
            std::snprintf(text, sizeof text, "Audio Ch %d", i);
        lines.push_back(text);
    }
    if (!local) lines.push_back("Send Audio");
    return lines;
}

std::vector<std::string> ChannelListLines(const CameraDisplay &d) {
    const int cameras = std::clamp(d.numCams, 0, kMaxCameras);
    std::vector<std::string> lines;
    for (int i = 0; i < cameras; ++i) {
        const auto &field = d.cameraNames[i];
        // The search is bounded by the field, so a name that fills it without a terminating zero
        // is still read correctly.
        const std::string name(field.data(), std::find(field.begin(), field.end(), '\0'));
        lines.push_back(name.empty() ? "Camera" + std::to_string(i + 1)
                                     : name + " (" + std::to_string(i + 1) + ")");
    }
    return lines;
}

int ServerListLine(const std::vector<std::string> &lines, const std::string &server) {
    if (server.empty()) return 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == server) return static_cast<int>(i);
    return 0;
}

ControlView ComputeControlView(const RefreshInput &in) {
    ControlView v;
    v.flags = ComputeControlFlags(in);
    const CameraDisplay *d = in.display;
    v.connected = v.flags[0] != 0;
    v.local = IsLocal(in);
    v.live = v.connected && !v.flags[1] && !v.flags[2];

    if (v.connected) {
        const bool serverPlayback = v.flags[2] != 0;
        if (!in.server) {
            v.connectionText = "Local Playback";
            v.connectionColour = {236, 171, 19};
        } else if (serverPlayback) {
            v.connectionText = "Playback: " + in.server->name;
            v.connectionColour = {0, 255, 0};
        } else {
            v.connectionText = "Live: " + in.server->name;
            v.connectionColour = {236, 171, 19};
        }
    } else {
        v.connectionText = "Disconnected";
        v.connectionColour = {100, 0, 0};
    }
    v.soundOnMotion = d != nullptr && d->soundOnMotion.load() != 0;
    // Only the exact scales 2 and 1 have their own button; any other value selects button 0.
    v.scaleButton = in.paneScale == 2.0f ? 2 : in.paneScale == 1.0f ? 1 : 0;
    // Everything after this block dereferences the display, which may be null here.
    if (!v.connected) {
        v.fps.slider = 500;
        v.magnifyZoom = v.magnifyTilt = v.magnifyPan = -1;  // the middle of each slider's range
        v.zoomBar = 0;
        return v;
    }

    v.qualityPosition = QualityBarPosition(d->hDivisor, d->vDivisor, d->jpegQual);
    const int camera = d->cameraByte;
    if (!v.local && camera < static_cast<int>(d->switchTimes.size())) v.switchTime = d->switchTimes[camera];

    const uint8_t mask = d->channelInfoB;
    for (int n = 0; n < 4; ++n) {
        // With a mask, checked follows the mask and the second state marks the current camera:
        // mask 5 and camera 2 check buttons 0 and 2, with the second state on 2. Without a mask,
        // checked itself marks the current camera.
        if (mask != 0)
            v.cameraButtons[n] = {((mask >> n) & 1) != 0, camera == n};
        else
            v.cameraButtons[n] = {camera == n, false};
    }
    v.cameraSwitch = mask != 0;

    v.audioLines = AudioListLines(d->numAudioSources, v.local);
    v.audioSelected = in.listenSource ? *in.listenSource + 1 : 0;
    if (v.audioSelected < 0 || v.audioSelected >= static_cast<int>(v.audioLines.size())) v.audioSelected = 0;
    v.channelLines = ChannelListLines(*d);
    v.channelSelected = camera;

    v.fps = FpsControlsForInterval(d->minFrameInterval.load());
    // Only the progress bar changes its meaning; the slider and label still show the frame
    // interval.
    if (usesDialupQuality(*d, in.clientVersion)) v.fps.progress = DialUpQualityBar(d->dialJpegQuality);

    if (in.server) {
        DewarpControls w;
        const RefreshServerEntry &e = *in.server;
        if (e.fishEye) {
            w.boxLabel = "Box Size:";
            w.rotationLabel = "Rotation:";
            w.rotationMin = 0;
            w.rotationMax = 360;
            // The slider is offset by 179, so a rotation of -179 sits at 0 and a rotation of 0 at
            // 179.
            w.rotationPosition = Clamp(e.rotation + 179.0, 0, 360);
            w.boxMin = 28;
            w.boxMax = 200;
            w.boxPosition = Clamp(e.boxSize, 28, 200);
        } else {
            w.boxLabel = "Tilt:";
            w.rotationLabel = "Pan:";
            w.rotationMin = -180;
            w.rotationMax = 180;
            // The slider labelled Pan shows the tilt value, from -180 to 180, and the one labelled
            // Tilt shows the pan value, from 0 to 180.
            w.rotationPosition = Clamp(e.tilt, -180, 180);
            w.boxMin = 0;
            w.boxMax = 180;
            w.boxPosition = Clamp(e.pan, 0, 180);
        }
        w.zoomPosition = Clamp(e.zoom, 28, 200);
        v.dewarp = w;
    }

    v.magnifyZoom = Clamp(d->boxSize, 0, 1000);
    v.magnifyTilt = Clamp(d->boxTilt, 0, 180);
    v.magnifyPan = Clamp(d->boxPan, 0, 180);
    // The bar starts at box size 28, so sizes 28 to 200 map to 0 to 172.
    v.zoomBar = Clamp(d->boxSize - 28.0, 0, 172);

    if (v.live) {
        // A divisor pair not listed here, such as 1 and 4, leaves the button at -1, so none is
        // checked.
        const int h = d->hDivisor, vd = d->vDivisor;
        if (h == 2 && vd == 4)
            v.qualityButton = 0;
        else if (h == 2 && vd == 2)
            v.qualityButton = 1;
        else if (h == 1 && vd == 2)
            v.qualityButton = 2;
        else if (h == 1 && vd == 1)
            v.qualityButton = 3;
    }
    v.showMotion = d->motionDisplay.load() != 0;
    return v;
}

}  // namespace nw
