// The network session of one display: it connects to the DVR, runs the
// handshake and login, receives everything the client needs before the
// first frame, then receives frame messages until the display is stopped or
// the connection ends.
#pragma once

#include <cstdint>
#include <string>

#include "connection/session_interfaces.h"
#include "connection/timed_mutex.h"
#include "connection/version_number.h"

namespace nw {

struct CameraDisplay;
class SessionLogs;

// Session results.
constexpr int kSessionNormalEnd = 0;
constexpr int kSessionFailed = 3;
constexpr int kSessionRefused = 4;
constexpr int kSessionNoLoginLetter = -3;
constexpr int kSessionBadPictureFormat = -5;
constexpr int kSessionKindNotSent = -6;

// What the session works with besides its display. The references must
// outlive the session; logs may be null.
struct SessionEnvironment {
    uint32_t clientVersion = kDefaultClientVersion;
    int clientMinutesWest = 480;  // the client's own zone, minutes west of UTC
    std::string panoFile;         // the local panorama file of the pane's server ("" = none)
    SessionWindow *window = nullptr;
    FrameSink *frames = nullptr;
    SoundSync *sound = nullptr;
    SessionClock *clock = nullptr;
    SessionLogs *logs = nullptr;
    CTimedMutex *dataMutex = nullptr;  // the program's data lock (null = none)
    // Until the frame loop starts, a server silent this long in the middle of
    // the handshake ends the session (result 3); the frame loop has no limit
    // and ends on a stop or when the connection does.
    int handshakeReceiveLimitMs = 20000;
    // Carries out a stop the session itself asks for (a schedule that could
    // not be received); null: the session only marks the stop and sends 'x'.
    DisplayStopper *stopper = nullptr;
};

// Runs the whole session on the calling thread and returns its result: 0
// normal end, 3 failure, 4 refused login, -3 no login letter, -5 a picture
// format with a zero divisor, -6 the connection kind could not be sent.
// Every blocking receive ends when the display's socket is shut down from
// another thread; a stop asked for while the session resolves the host or
// connects ends it as soon as that step is done.
int ClientSession(CameraDisplay &d, const SessionEnvironment &env, const std::string &host, int port,
                  int camera, uint8_t displayMode, const std::string &playbackName);

}  // namespace nw
