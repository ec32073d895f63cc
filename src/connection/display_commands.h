// The commands a user (and the session) sends to a display's DVR: playback
// seek, speed and mode, the playback-time request, picture quality, camera
// selection, switch times, the server's instant recording, the key-event
// holdings report and the local-recording request. Every exchange holds the
// display's command lock (shared with its master and followers), so packets
// from different threads never interleave; a lock whose wait runs out is
// passed over and the command sent anyway. Message boxes are raised only
// after the lock is released.
#pragma once

#include <cstdint>
#include <string>

#include "connection/display_host.h"
#include "connection/timeval.h"

namespace nw {

struct CameraDisplay;

// True when the display dials up and both the client and the server are
// above 4.3.2: picture quality then travels as the JPEG quality alone.
bool usesDialupQuality(const CameraDisplay &display, uint32_t clientVersion);

// Takes and releases the command lock: returns once no send is in progress.
void waitCommandLock(CameraDisplay &display);

class DisplayCommands {
public:
    explicit DisplayCommands(const DisplayContext &context) : context_(context) {}

    // The seconds offset from client time to the server's time.
    int32_t serverTimeOffset(const CameraDisplay &display) const;

    // Local recordings: jump there. Otherwise 's' with the time in server terms.
    void seekToTime(CameraDisplay *display, int32_t seconds, int32_t microseconds) const;
    // 'r' with the time in server terms; time 0 returns to live video.
    void RequestPlaybackTime(CameraDisplay *display, int32_t seconds, int32_t microseconds) const;
    void setPlaySpeed(CameraDisplay *display, double speed) const;
    void setPlayMode(CameraDisplay *display, int mode) const;
    // Divisors 1..15 each; quality 0..100.
    void setQuality(CameraDisplay *display, int horizontalDivisor, int verticalDivisor,
                    int jpegQuality) const;
    void setJpegQual(CameraDisplay *display, int quality) const;
    void selectChannel(CameraDisplay *display, int camera) const;
    void sendSwitchTimes(CameraDisplay *display) const;
    void toggleRemoteRecord(CameraDisplay *display) const;
    int sendKeyEventHoldings(CameraDisplay *display, uint8_t flag) const;
    void setLocalRecording(CameraDisplay *display, bool on) const;

    // Saved clips on the DVR (clip_commands.cpp). Names go out with their
    // zero byte, cut to 99 characters; times in server terms. False when a
    // send failed (the network error box is shown).
    bool requestClipList(CameraDisplay *display) const;                      // 'C' 14.0
    bool openClip(CameraDisplay *display, const std::string &name) const;    // 'C' 15.0
    bool deleteClip(CameraDisplay *display, const std::string &name) const;  // 'C' 17.0
    // 'C' 16.0 (keep the interval on the DVR under the name) or, with
    // toClient, 'C' 18.0 (send it to this client).
    bool sendInterval(CameraDisplay *display, const std::string &name, const Timeval &start,
                      const Timeval &end, bool toClient) const;
    // 'C' 3.0 with the recording's start; when it is on screen, 'r' to live first.
    bool deleteServerRecording(CameraDisplay *display, const Timeval &start, bool onScreen) const;

private:
    void resyncAudio(CameraDisplay &display) const;
    void sendError() const;

    DisplayContext context_;
};

}  // namespace nw
