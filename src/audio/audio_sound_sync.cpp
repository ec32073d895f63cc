/*
 * Answers the video side's questions about sound and hands its requests to the listen session.
 * Those calls look the session up afresh, so without one a query gives a default and a request
 * does nothing. The mixer and position calls ignore the display and read the manager's host.
 */
#include "audio/audio_sound_sync.h"

#include "connection/time_values.h"

namespace nw {

AudioSoundSync::AudioSoundSync(AudioSessionManager &sessions, std::function<Timeval()> clock)
    : sessions_(sessions), clock_(std::move(clock)) {}

bool AudioSoundSync::hasListenSession(const CameraDisplay &d) {
    return sessions_.listenSession(d) != nullptr;
}

bool AudioSoundSync::ownerHasMixer(const CameraDisplay &) {
    return sessions_.host().speakerMixer() != nullptr;
}

Timeval AudioSoundSync::mixerSoundTime(const CameraDisplay &) {
    SoundMixer *mixer = sessions_.host().speakerMixer();
    return mixer != nullptr ? mixer->currentTime() : Timeval{};
}

Timeval AudioSoundSync::audioPosition(const CameraDisplay &) {
    const CSoundDevice::PlayingTimes t = sessions_.host().playingTimes();
    // A zero playingSince gives no instant to count from, so playingTime is returned as it stands.
    if (t.playingSince.seconds == 0 && t.playingSince.microseconds == 0) return t.playingTime;
    Timeval now;
    if (clock_)
        now = clock_();
    else
        getTimeOfDay(now);
    // The position runs on from playingTime by the time elapsed since playingSince: 10.0 s, noted
    // at 100.0 s and asked for at 100.3 s, gives 10.3 s.
    return FromMicroseconds(ToMicroseconds(t.playingTime) +
                            (ToMicroseconds(now) - ToMicroseconds(t.playingSince)));
}

double AudioSoundSync::listenSpeed(const CameraDisplay &d) {
    auto s = sessions_.listenSession(d);
    return s ? s->speed.load() : 1.0;
}

void AudioSoundSync::setListenSpeed(CameraDisplay &d, double speed) {
    if (auto s = sessions_.listenSession(d)) s->speed = speed;
}

int AudioSoundSync::listenState(const CameraDisplay &d) {
    auto s = sessions_.listenSession(d);
    return s ? s->state.load() : kAudioStop;
}

void AudioSoundSync::setListenState(CameraDisplay &d, int state) {
    auto s = sessions_.listenSession(d);
    if (!s) return;
    // Only these two states are acted on, as requests to the session; other values change nothing.
    if (state == kAudioResync)
        s->RequestResync();
    else if (state == kAudioStop)
        s->RequestStop();
}

void AudioSoundSync::RequestLiveSound(CameraDisplay &d) {
    if (auto s = sessions_.listenSession(d)) s->RequestLiveSound();
}

void AudioSoundSync::RequestSoundFile(CameraDisplay &d, int32_t seconds, int32_t microseconds) {
    if (auto s = sessions_.listenSession(d)) s->RequestSoundFile(seconds, microseconds);
}

}  // namespace nw
