// Commands to the DVR on a display's session socket: one code byte and an
// 8-byte little-endian double argument, sometimes followed by a payload.
#pragma once

#include <cstdint>
#include <vector>

namespace nw {

struct CameraDisplay;

constexpr int kActionPacketSize = 9;

std::vector<uint8_t> EncodeActionPacket(char code, double argument);

// Sends the packet on the display's socket; the caller holds the command
// lock. False when the send failed ("send packet (action) failed" goes to
// the error stream).
bool sendAction(CameraDisplay &d, char code, double argument);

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
