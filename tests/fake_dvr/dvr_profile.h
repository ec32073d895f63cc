// The server side of the login handshake for one server version, against a
// client of a known version, as a fake-DVR script. The fake mirrors what a
// DVR of that version sends and expects the fields the client must send;
// every client field is recorded under the label named below.
//
// Labels: "camera", "client version", "connection kind", "request value",
// "dial-up flag", "primary flag", "login request", "user name length",
// "user name", "word count", "password words", "view values", "display mode",
// "pano echo"; after the handshake "view repeat" (two 9-byte packets when
// the login gave the full state).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_dvr/fake_dvr.h"
#include "fake_dvr/wire_blocks.h"

namespace nwtest {

struct DvrProfile {
    uint32_t serverVersion = 4005012;
    uint32_t clientVersion = 4005012;  // the version the client under test announces

    int32_t serverType = 3;
    int32_t numAudio = 2;
    int32_t timeSeconds = 1700000000;
    int32_t timeMicros = 250000;
    int32_t minutesWest = 480;
    uint8_t stateByte = 0x06;  // colour order and position reports
    Bytes beforeLetter;        // bytes after the state byte, before the login letter
    char loginLetter = 'p';
    int32_t key = 4321;
    char loginAnswer = 'r';            // the answer to the password ('g', 'r', 'x', other)
    std::string clientUser = "admin";  // who the client logs in as (for derived rights)
    bool clientIsFollower = false;

    Bytes paramBlock = Bytes(16, 1);
    int32_t numPos = 2;
    Bytes posCameras = Bytes(64, 3);

    int32_t cameraMask = 0x0F;
    int32_t soundMask = 0x03;
    int32_t accessFlags = 0x8 | 0x200 | 0x800;

    int32_t numCams = 2;
    // When set, runs once the client's primary flag has arrived.
    std::function<void(Peer &)> afterPrimaryFlag;
    // When set, runs after the camera count is sent; the script then waits
    // for the client to go.
    std::function<void(Peer &)> afterCameraCount;
    std::vector<std::string> cameraNames = {"Front", "Back"};
    std::vector<Bytes> scheduleBlocks;  // per camera; missing ones are empty schedules
    std::vector<Bytes> keyEventBlocks;  // per camera (old servers); missing ones are empty lists
    Bytes loginsBlock = LoginListBlock({});
    Bytes usersBlock = UserListBlock({}, false);

    uint8_t vqual = 0x22;
    Bytes channelInfo = ChannelInfoBlock(1, 0, 2);
    int32_t alarmCount = 3;
    Bytes alarmStates = {1, 0, 1};
    int32_t clientId = 77;
    Bytes panoInts = PanoIntTables({});
    Bytes panoDoubles = PanoDoubleTables(0.5);

    // What the client derives, by the same rules the client follows.
    int loginState() const;  // 1 or 2 after a successful login, 0 otherwise
    bool rightsSent() const;
    int32_t effectiveAccessFlags() const;
    bool loginSucceeds() const;
};

// The whole handshake from the camera byte to the panorama echo (and the
// view repeat after a full login), ending where the frame loop begins. A
// login that fails ends the script after the answer.
Script HandshakeScript(const DvrProfile &p);

// A frame message as a DVR sends it.
struct FakeFrame {
    uint8_t zoomSign = 0, zoom = 100, tiltSign = 1, tilt = 20, panSign = 0, pan = 30;
    int32_t regionIndex = 0;
    uint8_t vqual = 0x22;
    uint8_t jpegQual = 50;
    bool nbytesGiven = false;
    int32_t nbytes = 0;  // when given; else the picture's size
    int32_t rtjpeg = 0;
    int32_t panoX = 0, panoY = 0;
    uint32_t options = 0;
    int32_t posCount = 0;
    Bytes posBlock = Bytes(1024, 0);
    uint32_t optionFiles = 0, optionSched = 0;
    Bytes payloads[32];              // per option bit, sent when the bit is set
    std::vector<Bytes> fileBlocks;   // key-event blocks of the cameras set in optionFiles, in order
    std::vector<Bytes> schedBlocks;  // schedule blocks of the cameras set in optionSched, in order
    int32_t serverSeconds = 1700000100, serverMicros = 0;
    int32_t captureSeconds = 1700000100, captureMicros = 500;
    int32_t channel = 0;
    Bytes picture = {0xFF, 0xD8, 0xFF, 0xD9};
};

struct FrameContext {
    uint32_t serverVersion = 4005012;
    uint32_t clientVersion = 4005012;
    bool positionReports = false;
    bool multiRegion = false;
    bool pano = false;
};

Bytes EncodeFrame(const FakeFrame &f, const FrameContext &c);
FrameContext ContextOf(const DvrProfile &p);

// Sends the frame and expects the client's 'c' (recorded as "ack").
Script &SendFrame(Script &s, const FakeFrame &f, const FrameContext &c);

}  // namespace nwtest
