// Runs a display session against the fake DVR: a display with its locks, a
// clock whose sleeps only move its time forward, a pipeline that records the
// frames it is handed, and a window that records its calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/session_interfaces.h"
#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/fake_dvr.h"

namespace nwtest {

class FakeClock : public nw::SessionClock {
public:
    nw::Timeval now() override;
    int64_t monotonicMicros() override;
    void sleepMs(int ms) override;

    int64_t micros = 1700000000LL * 1000000;
    int64_t stepPerCall = 0;  // added at every reading
    int64_t slept = 0;        // milliseconds slept in all
};

struct ShownFrame {
    int size = 0;
    nw::Timeval capture;
    int blobCount = 0;
    Bytes data;
};

class RecordingFrameSink : public nw::FrameSink {
public:
    void showNextFrame(nw::CameraDisplay &d) override;
    int viewRegionCount(const nw::CameraDisplay &) override { return regions; }
    void setCurrentRegion(nw::CameraDisplay &, int32_t index) override { regionIndexes.push_back(index); }
    void resetViewRegion(nw::CameraDisplay &, int width, int height) override;

    std::vector<ShownFrame> shown;
    std::vector<int32_t> regionIndexes;
    std::vector<std::pair<int, int>> regionResets;
    int regions = 1;
    bool refuse = false;  // take nothing out of the ring
};

// Frees the display with what a session created for it (panorama settings).
struct DisplayDeleter {
    void operator()(nw::CameraDisplay *d) const;
};
using DisplayPtr = std::unique_ptr<nw::CameraDisplay, DisplayDeleter>;

// A display ready for a session: its own locks, the given login.
DisplayPtr MakeDisplay(const std::string &user = "admin", const std::string &password = "secret");
// Frees what a session created for the display (panorama settings).
void ReleaseSessionParts(nw::CameraDisplay &d);

struct SessionRun {
    int result = 0;
    ConnectionLog log;
};

class SessionHarness {
public:
    SessionHarness();
    nw::SessionEnvironment environment();
    // Runs the session to its end against a fake serving the script.
    SessionRun run(nw::CameraDisplay &d, const Script &script, uint32_t clientVersion, int camera = 0);

    FakeClock clock;
    RecordingFrameSink frames;
    nw::RecordingSessionWindow window;
    nw::SoundSync *sound = nullptr;
    nw::SessionWindow *windowOverride = nullptr;  // instead of window when set
    nw::SessionLogs *logs = nullptr;
    nw::DisplayStopper *stopper = nullptr;
    int handshakeReceiveLimitMs = 20000;
    int clientMinutesWest = 480;
    std::string panoFile;
    bool closeAtEnd = true;          // the fake ends the stream after the script
    std::vector<std::string> notes;  // the diagnostic notes of the last run
};

// The 4-byte little-endian value of a recorded segment.
int32_t Int32Of(const Bytes &b, size_t at = 0);
double DoubleOf(const Bytes &b, size_t at);

}  // namespace nwtest
