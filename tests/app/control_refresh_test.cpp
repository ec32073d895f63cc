/*
 * Pins down how the state of a pane and its display turns into what the controls show. Most tests
 * fill a CameraDisplay, wrap it in a RefreshInput and compare the resulting ControlFlags or
 * ControlView; the helpers for quality, frame rate and list lines are also called directly. The
 * input refers to the display by pointer, so a test can change the display and compute again with
 * the same input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/control_refresh.h"
#include "connection/camera_display.h"

namespace nw {
namespace {

using Lines = std::vector<std::string>;

// Builds the input of a connected pane. It keeps only the address of d, so d must outlive the
// result. An empty server name leaves the server entry unset, which is how the local playback
// label and the missing dewarp controls are reached.
RefreshInput Connected(const CameraDisplay &d, const std::string &server = "gate") {
    RefreshInput in;
    in.paneConnected = true;
    in.display = &d;
    if (!server.empty()) in.server = RefreshServerEntry{server};
    return in;
}

TEST(ControlRefresh, NothingConnectedLeavesOnlyTheFixedFlags) {
    RefreshInput in;
    in.serverListLines = 3;
    const ControlView v = ComputeControlView(in);
    // Comparing the list of set indexes covers the whole array, so a flag that is wrongly on fails
    // as surely as one that is wrongly off.
    std::vector<int> set;
    for (int i = 0; i < kControlFlagCount; ++i)
        if (v.flags[i]) set.push_back(i);
    EXPECT_EQ(set, (std::vector<int>{8, 9, 10, 11, 12, 13, 21, 26}));
    EXPECT_EQ(v.connectionText, "Disconnected");
    EXPECT_EQ(v.connectionColour, (Rgb{100, 0, 0}));
    EXPECT_EQ(v.fps.slider, 500);  // the middle of 0..1000
    EXPECT_EQ(v.zoomBar, 0);

    // A pane with a display that is not connected counts as idle.
    CameraDisplay d;
    // paneConnected is still false, so a display pointer alone must not raise flag 0.
    in.display = &d;
    EXPECT_EQ(ComputeControlView(in).flags[0], 0);
}

TEST(ControlRefresh, FlagsFollowTheDisplay) {
    CameraDisplay d;
    d.userName = "admin";
    d.serverType = 0b01;
    d.numAudioSources = 2;
    d.cameraByte = 3;
    d.paramBlock[3] = 1;
    d.keyEventsComplete[3] = 1;
    d.alarmCount = 4;
    d.accessFlags = (1 << 1) | (1 << 9) | (1 << 31);
    d.positionReports = 1;
    d.playMode = 1;
    d.localRecordState = 1;
    RefreshInput in = Connected(d);
    in.recorderRecording = true;
    in.fullScreen = true;
    const ControlFlags f = ComputeControlFlags(in);
    std::vector<int> set;
    for (int i = 0; i < kControlFlagCount; ++i)
        if (f[i]) set.push_back(i);
    EXPECT_EQ(
        set, (std::vector<int>{0, 3, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 24, 25, 28, 29, 30, 31, 40, 48, 70}));

    // Playback of the server's recordings, and of this client's own.
    d.mode = 1;
    EXPECT_EQ(ComputeControlFlags(in)[2], 1);
    EXPECT_EQ(ComputeControlFlags(in)[3], 0);  // not live
    d.localRecordings = 1;
    d.mode = 2;
    const ControlFlags local = ComputeControlFlags(in);
    EXPECT_EQ(local[1], 1);
    EXPECT_EQ(local[2], 0);
    EXPECT_EQ(local[30], 0);  // key-event and alarm flags only for network displays
    EXPECT_EQ(local[31], 0);
    d.serverType = 0b10;
    EXPECT_EQ(ComputeControlFlags(in)[26], 1);
    d.serverType = 0;
    EXPECT_EQ(ComputeControlFlags(in)[26], 0);
    d.cameraByte = 200;  // beyond the camera tables: no PTZ, no key events
    EXPECT_EQ(ComputeControlFlags(in)[29], 0);
}

// Flag 4 depends on both versions and on the login state. With client 4005001, servers 4004011,
// 4004999 and 4005001 raise it but 4004010 and 4005000 do not, so 4005000 is a hole between
// accepted values. The last row has lower versions and gets the flag with login state 2.
TEST(ControlRefresh, RightsFlagByVersions) {
    const struct {
        uint32_t client, server;
        int loginState;
        int flag;
    } cases[] = {
        {4005001, 4004011, 0, 1}, {4005001, 4005000, 0, 0}, {4005001, 4004999, 0, 1},
        {4005001, 4004010, 0, 0}, {4005001, 4005001, 0, 1}, {4005000, 4005001, 0, 0},
        {4000005, 4000005, 2, 1},
    };
    for (const auto &c : cases) {
        CameraDisplay d;
        d.serverVersion = c.server;
        d.loginState = c.loginState;
        RefreshInput in = Connected(d);
        in.clientVersion = c.client;
        EXPECT_EQ(ComputeControlFlags(in)[4], c.flag) << c.client << " " << c.server;
    }
}

// Maps two divisors and a JPEG quality to a bar position. With divisors 2 and 4, quality 30 sits
// at 0 and 40 at 1. A high quality can pass beyond its own divisors: 1, 2, 51 lands on 7, the same
// place as 1, 1, 25.
TEST(ControlRefresh, QualityBarPositions) {
    const struct {
        int h, v, q, position;
    } cases[] = {{1, 2, 35, 5}, {2, 4, 30, 0}, {1, 1, 101, 10}, {2, 4, 40, 1},
                 {4, 4, 30, 0}, {1, 1, 25, 7}, {2, 2, 45, 3},   {1, 2, 51, 7}};
    for (const auto &c : cases) EXPECT_EQ(QualityBarPosition(c.h, c.v, c.q), c.position) << c.h << c.v << c.q;
}

// Intervals are in milliseconds, so 200 means 5 fps. The slider has 1000 steps for 30 fps: 5 / 30
// * 1000 is 166.67, cut to 166. The progress bar starts at 1.5 fps and gains one step per 0.3 fps:
// (5 - 1.5) / 0.3 is 11.67, cut to 11. Both stop at their upper ends, as the 1000 fps row shows.
TEST(ControlRefresh, FrameRateControlsForAnInterval) {
    const struct {
        float interval;
        FpsControls shown;
    } cases[] = {
        {200.0f, {166, 11, "   5 fps"}}, {2000.0f, {16, 0, "0.5 fps"}},  // the bar does not go below 0
        {100.0f, {333, 28, " 10 fps"}},  {1000.0f / 9.4f, {313, 26, "   9 fps"}},
        {-1.0f, {1000, 100, ""}},  // no limit
        {0.0f, {1000, 100, ""}},         {1.0f, {1000, 100, " 1000 fps"}},
    };
    for (const auto &c : cases) EXPECT_EQ(FpsControlsForInterval(c.interval), c.shown) << c.interval;

    // A dial-up display shows its JPEG quality there.
    EXPECT_EQ(DialUpQualityBar(10), 100);
    // The bar runs against the quality, with 10 to 100 mapped onto 100 to 0: (100 - 55) / 90 * 100
    // is 50.
    EXPECT_EQ(DialUpQualityBar(100), 0);
    EXPECT_EQ(DialUpQualityBar(55), 50);
    CameraDisplay d;
    // With a phone number set, the progress bar follows dialJpegQuality while the label still
    // follows the frame interval.
    d.phoneNumber[0] = '5';
    d.serverVersion = 4005000;
    d.dialJpegQuality = 55;
    d.minFrameInterval = 200.0f;
    RefreshInput in = Connected(d);
    in.clientVersion = 4005000;
    EXPECT_EQ(ComputeControlView(in).fps.progress, 50);
    EXPECT_EQ(ComputeControlView(in).fps.label, "   5 fps");
}

// The audio list opens with the silent choice, then has one line per source, then the talk line
// unless the second argument is true. Three sources are named by channel, four as left and right
// pairs, and a negative count is treated as zero.
TEST(ControlRefresh, AudioAndCameraLists) {
    EXPECT_EQ(AudioListLines(3, false),
              (Lines{"No Audio", "Audio Ch 0", "Audio Ch 1", "Audio Ch 2", "Send Audio"}));
    EXPECT_EQ(AudioListLines(4, false), (Lines{"No Audio", "Audio0 Left", "Audio0 Right", "Audio1 Left",
                                               "Audio1 Right", "Send Audio"}));
    EXPECT_EQ(AudioListLines(1, true), (Lines{"No Audio", "Audio Ch 0"}));
    EXPECT_EQ(AudioListLines(0, false), (Lines{"No Audio", "Send Audio"}));
    EXPECT_EQ(AudioListLines(-7, false), (Lines{"No Audio", "Send Audio"}));
    EXPECT_EQ(AudioListLines(1 << 30, false).size(), 66u);  // bounded

    CameraDisplay d;
    d.numCams = 3;
    std::memcpy(d.cameraNames[0].data(), "Gate", 4);
    std::memcpy(d.cameraNames[2].data(), "Twenty characters!!!", 20);  // fills the field, no end mark
    // A camera without a name is listed as Camera2, without the bracketed number that named ones
    // carry.
    EXPECT_EQ(ChannelListLines(d), (Lines{"Gate (1)", "Camera2", "Twenty characters!!! (3)"}));
    d.numCams = 1000;
    EXPECT_EQ(ChannelListLines(d).size(), 20u);

    d.numCams = 2;
    d.cameraByte = 1;
    d.numAudioSources = 2;
    RefreshInput in = Connected(d);
    in.listenSource = 1;
    ControlView v = ComputeControlView(in);
    EXPECT_EQ(v.audioSelected, 2);
    EXPECT_EQ(v.channelSelected, 1);
    in.listenSource.reset();
    EXPECT_EQ(ComputeControlView(in).audioSelected, 0);
}

// With a mask of 0 the first value of a look marks the current camera. Otherwise it marks the
// cameras in the mask, and the second value marks the current one among them: mask 0b0101 with
// camera 2 sets both values for button 2 and only the first for button 0.
TEST(ControlRefresh, CameraButtonLooks) {
    const struct {
        uint8_t mask;
        uint8_t camera;
        std::array<CameraButtonLook, 4> looks;
        bool switching;
    } cases[] = {
        {0, 1, {{{false, false}, {true, false}, {false, false}, {false, false}}}, false},
        {0b0101, 2, {{{true, false}, {false, false}, {true, true}, {false, false}}}, true},
        {0b1111, 1, {{{true, false}, {true, true}, {true, false}, {true, false}}}, true},
    };
    for (const auto &c : cases) {
        CameraDisplay d;
        d.channelInfoB = c.mask;
        d.cameraByte = c.camera;
        const ControlView v = ComputeControlView(Connected(d));
        EXPECT_EQ(v.cameraButtons, c.looks) << int(c.mask);
        EXPECT_EQ(v.cameraSwitch, c.switching);
    }
}

TEST(ControlRefresh, ConnectionLabelQualityButtonsAndDewarp) {
    CameraDisplay d;
    d.hDivisor = 1;
    d.vDivisor = 2;
    d.jpegQual = 35;
    ControlView v = ComputeControlView(Connected(d, "gate"));
    EXPECT_EQ(v.connectionText, "Live: gate");
    EXPECT_EQ(v.connectionColour, (Rgb{236, 171, 19}));
    EXPECT_EQ(v.qualityButton, 2);  // high
    EXPECT_EQ(v.qualityPosition, 5);

    const struct { int h, v, button; } buttons[] = {{1, 1, 3}, {1, 2, 2}, {2, 2, 1}, {2, 4, 0}, {4, 4, -1}};
    // jpegQual stays at 35 throughout, so the divisors alone choose the button here; 4 and 4 match
    // none and give -1.
    for (const auto &b : buttons) {
        d.hDivisor = b.h;
        d.vDivisor = b.v;
        EXPECT_EQ(ComputeControlView(Connected(d)).qualityButton, b.button) << b.h << b.v;
    }

    d.mode = 1;  // server playback: green, and no quality button is checked
    v = ComputeControlView(Connected(d, "gate"));
    EXPECT_EQ(v.connectionText, "Playback: gate");
    EXPECT_EQ(v.connectionColour, (Rgb{0, 255, 0}));
    EXPECT_EQ(v.qualityButton, -1);
    v = ComputeControlView(Connected(d, ""));
    EXPECT_EQ(v.connectionText, "Local Playback");
    EXPECT_FALSE(v.dewarp.has_value());

    RefreshInput in = Connected(d, "yard");
    // Fractions are dropped toward zero, not rounded: 120.7 shows as 120 and -12.5 as -12.
    in.server->zoom = 120.7;
    in.server->pan = 45.9;
    in.server->tilt = -12.5;
    in.server->rotation = 10.2;
    in.server->boxSize = 80;
    v = ComputeControlView(in);
    ASSERT_TRUE(v.dewarp);
    EXPECT_EQ(v.dewarp->boxLabel, "Tilt:");
    EXPECT_EQ(v.dewarp->rotationLabel, "Pan:");
    EXPECT_EQ(v.dewarp->rotationPosition, -12);
    EXPECT_EQ(v.dewarp->boxPosition, 45);
    EXPECT_EQ(v.dewarp->zoomPosition, 120);
    in.server->fishEye = true;
    v = ComputeControlView(in);
    EXPECT_EQ(v.dewarp->boxLabel, "Box Size:");
    EXPECT_EQ(v.dewarp->rotationLabel, "Rotation:");
    EXPECT_EQ(v.dewarp->rotationMax, 360);
    EXPECT_EQ(v.dewarp->rotationPosition, 189);
    EXPECT_EQ(v.dewarp->boxMin, 28);
    EXPECT_EQ(v.dewarp->boxPosition, 80);

    d.boxSize = 128;
    d.boxTilt = 30.6;
    d.boxPan = 170;
    v = ComputeControlView(Connected(d));
    EXPECT_EQ(v.magnifyZoom, 128);
    EXPECT_EQ(v.magnifyTilt, 30);
    EXPECT_EQ(v.magnifyPan, 170);
    EXPECT_EQ(v.zoomBar, 100);
}

TEST(ControlRefresh, ServerListLineOfThePane) {
    const Lines lines{"", "gate", "yard"};
    EXPECT_EQ(ServerListLine(lines, "yard"), 2);
    EXPECT_EQ(ServerListLine(lines, "barn"), 0);
    EXPECT_EQ(ServerListLine(lines, ""), 0);
}

}  // namespace
}  // namespace nw
