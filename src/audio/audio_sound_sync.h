// The listen session as the video session's frame loop keeps it in step
// with the pictures: the mixer's sound time, the speaker's position and the
// resynchronising requests, all reached through the session manager.
#pragma once

#include <functional>

#include "audio/audio_session.h"
#include "connection/session_interfaces.h"

namespace nw {

class AudioSoundSync : public SoundSync {
public:
    // clock gives the time of day (the system's unless set).
    explicit AudioSoundSync(AudioSessionManager &sessions, std::function<Timeval()> clock = {});

    bool hasListenSession(const CameraDisplay &d) override;
    bool ownerHasMixer(const CameraDisplay &d) override;
    Timeval mixerSoundTime(const CameraDisplay &d) override;
    Timeval audioPosition(const CameraDisplay &d) override;
    double listenSpeed(const CameraDisplay &d) override;
    void setListenSpeed(CameraDisplay &d, double speed) override;
    int listenState(const CameraDisplay &d) override;
    void setListenState(CameraDisplay &d, int state) override;
    void RequestLiveSound(CameraDisplay &d) override;
    void RequestSoundFile(CameraDisplay &d, int32_t seconds, int32_t microseconds) override;

private:
    AudioSessionManager &sessions_;
    std::function<Timeval()> clock_;
};

}  // namespace nw
