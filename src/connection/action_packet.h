// Commands to the DVR on a display's session socket: one code byte and an
// 8-byte little-endian double argument, sometimes followed by a payload;
// and the PTZ packet, the byte 'Z' and three little-endian int32.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nw {

struct CameraDisplay;

constexpr int kActionPacketSize = 9;

struct ActionPacket {
    static constexpr size_t kSize = kActionPacketSize;
    char code = 0;
    double argument = 0.0;

    std::array<uint8_t, kSize> bytes() const;
};

std::vector<uint8_t> EncodeActionPacket(char code, double argument);

// The 'C' sub-commands, by their argument value.
namespace subcommand {
constexpr double kDeleteRecording = 3.0;
constexpr double kPictureFormat = 9.0;
constexpr double kSelectCamera = 10.0;
constexpr double kApplyMotionRegions = 12.0;
constexpr double kMotionEditOpen = 13.0;
constexpr double kSavedClipList = 14.0;
constexpr double kOpenSavedClip = 15.0;
constexpr double kKeepInterval = 16.0;
constexpr double kDeleteSavedClip = 17.0;
constexpr double kSendInterval = 18.0;
constexpr double kToggleRemoteRecord = 19.0;
constexpr double kSwitchTimes = 20.0;
constexpr double kShowMotionOld = 21.0;
constexpr double kMotionEditMode = 22.0;
constexpr double kPreviewMotionRegions = 23.0;
constexpr double kMotionEditClose = 24.0;
constexpr double kUserList = 25.0;
constexpr double kRecordSchedule = 26.0;
constexpr double kShowMotionOff = 27.0;
constexpr double kShowMotionOn = 28.0;
constexpr double kAdminCommand = 31.0;
constexpr double kJpegQuality = 32.0;
constexpr double kPanoramaView = 33.0;
constexpr double kHiddenKeepAlive = 34.0;
constexpr double kKeyEventHoldings = 35.0;
constexpr double kPosTextOff = 100.0;  // 100 + n shows POS source n
}  // namespace subcommand

// The PTZ packet.
struct PtzPacket {
    static constexpr size_t kSize = 13;
    int32_t command = 0;
    int32_t first = 0;
    int32_t second = 0;

    std::array<uint8_t, kSize> bytes() const;
};

// Sends the packet on the display's socket; the caller holds the command
// lock. False when the send failed ("send packet (action) failed" goes to
// the error stream).
bool sendAction(CameraDisplay &d, char code, double argument);

// Sends raw payload bytes on the display's socket (the caller holds the
// command lock); false when they did not all go out.
bool sendPayload(CameraDisplay &d, const void *bytes, size_t length);

// A time in client terms moved into the server's: seconds + offset, except
// that 0 stays 0 (it means "live").
int32_t shiftTime(int32_t seconds, int32_t offset);

// The view index of the display's camera byte: with panorama settings the
// first view i below the camera count whose further views include the
// camera; otherwise the camera itself.
int viewOfChannel(const CameraDisplay &d);

// 'C' 35.0, the flag byte and, for cameras 0..15, -1 when the camera's
// key-event list is complete, else its count; only when both versions are
// 4.5.11 or later (otherwise nothing is sent and the result is 1). 1, or -1
// when a send failed. Takes the command lock.
int sendKeyEventHoldings(CameraDisplay &d, uint32_t clientVersion, uint8_t flag);

}  // namespace nw
