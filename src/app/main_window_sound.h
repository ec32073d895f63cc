// The main window's sound: channel 0's sound recorder (what talking sends),
// the speaker mixer (what listening plays), the sound device and the talk
// and listen sessions. The device's capture runs only while a talk session
// is on and its playback from the first listening session on; nothing is
// opened at construction.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/audio_session.h"

namespace nw {

class CSoundDevice;
class SoundBackend;
class SoundMixer;
class SoundRecorder;

class MainWindowSound : public AudioHost {
public:
    // backend null: ALSA (the "null" device on a machine without sound).
    MainWindowSound(SoundBackend *backend, uint32_t version, const std::atomic<bool> &programClosing);
    ~MainWindowSound() override;
    MainWindowSound(const MainWindowSound &) = delete;
    MainWindowSound &operator=(const MainWindowSound &) = delete;

    SoundRecorder *recorder() const { return recorder_.get(); }
    SoundMixer *speaker() const { return speaker_.get(); }
    CSoundDevice *device() const { return device_.get(); }
    AudioSessionManager &sessions() { return *sessions_; }

    bool capturing() const { return capturing_.load(); }
    bool playing() const { return playing_.load(); }
    // The line chosen in LIST_AUDIO minus 1 (-1 "No Audio"), kept for the
    // local sound playback, which asks from its own thread.
    void setSelectedAudioSource(int source) { selectedSource_.store(source); }
    // The talk session in progress (null none).
    AudioSession *talkSession() const { return talk_.load(); }

    // AudioHost: called from the session threads and the GUI thread.
    uint32_t clientVersion() override { return version_; }
    SoundMixer *speakerMixer() override { return speaker_.get(); }
    SoundFrameRing *talkRing() override;
    void EnableSoundCapture(bool on) override;
    void EnableSoundPlayback(bool on) override;
    void TalkSessionChanged(AudioSession *session) override { talk_.store(session); }
    int GetSelectedAudioSource() override { return selectedSource_.load(); }
    CSoundDevice::PlayingTimes playingTimes() override;

private:
    const uint32_t version_;
    std::unique_ptr<SoundBackend> ownBackend_;
    std::unique_ptr<SoundRecorder> recorder_;
    std::unique_ptr<SoundMixer> speaker_;
    std::unique_ptr<CSoundDevice> device_;
    std::mutex deviceLock_;  // serialises the starts and stops
    std::atomic<bool> capturing_{false};
    std::atomic<bool> playing_{false};
    std::atomic<int> selectedSource_{-1};
    std::atomic<AudioSession *> talk_{nullptr};
    // Last: its sessions end before the objects above go.
    std::unique_ptr<AudioSessionManager> sessions_;
};

}  // namespace nw
