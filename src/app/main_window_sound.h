// The main window's sound objects: channel 0's sound recorder, the speaker
// mixer and the sound device, whose capture and playback threads run from the
// window's construction to its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace nw {

class CSoundDevice;
class SoundBackend;
class SoundMixer;
class SoundRecorder;

class MainWindowSound {
public:
    // backend null: ALSA (the "null" device on a machine without sound).
    MainWindowSound(SoundBackend *backend, uint32_t version, const std::atomic<bool> &programClosing);
    ~MainWindowSound();
    MainWindowSound(const MainWindowSound &) = delete;
    MainWindowSound &operator=(const MainWindowSound &) = delete;

    SoundRecorder *recorder() const { return recorder_.get(); }
    SoundMixer *speaker() const { return speaker_.get(); }
    CSoundDevice *device() const { return device_.get(); }

private:
    std::unique_ptr<SoundBackend> ownBackend_;
    std::unique_ptr<SoundRecorder> recorder_;
    std::unique_ptr<SoundMixer> speaker_;
    std::unique_ptr<CSoundDevice> device_;
};

}  // namespace nw
