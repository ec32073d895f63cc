// The administration commands a user sends to a display's DVR from the
// settings windows: the whole user table ('C' 25.0 and the records), a
// system command text ('C' 31.0, the text and its NUL: "reboot;", "halt;",
// an upgrade command) and an alarm output switched on ('a') or off ('b').
//
// A command and its data must reach the socket as one piece, so each send
// holds the display's command lock for its whole exchange; when the lock
// cannot be had in time nothing is sent (a half-sent table would derail the
// session) and the result is false. The alarm switch takes the param lock
// first and then the command lock, the order every thread holding both uses.
#pragma once

#include <cstdint>
#include <string>

namespace nw {

struct CameraDisplay;

// The longest system command text (the DVR's buffer holds 200 bytes).
constexpr int kMaxSystemCommandLength = 199;
constexpr char kRebootCommand[] = "reboot;";
constexpr char kHaltCommand[] = "halt;";

// 'C' 25.0, then the display's user table in the wire form for the two
// versions. False when nothing could be sent or a send failed.
bool SendUserList(CameraDisplay &display, uint32_t clientVersion);

// 'C' 31.0, then the text and its NUL. A text longer than 199 characters is
// refused (nothing is sent, false), as is a text holding a NUL.
bool SendSystemCommand(CameraDisplay *display, const std::string &text);

// 'a' (on) or 'b' (off) with the output index as the argument, under the
// param lock and then the command lock. False when not sent.
bool SendAlarmOutput(CameraDisplay &display, int output, bool on);

}  // namespace nw
