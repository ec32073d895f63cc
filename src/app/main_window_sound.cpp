/*
 * Builds the window's sound chain and switches its capture and playback on and off for the
 * sessions. The recorder comes first, because its capture ring sets the mixer's format; without a
 * recorder there is no mixer or device, and the switching calls do nothing. Starts and stops run
 * under one lock, while the two state flags are atomics that can be read without it.
 */
#include "app/main_window_sound.h"

#include "audio/alsa_sound_backend.h"
#include "audio/sound_device.h"
#include "audio/sound_mixer.h"
#include "audio/sound_recorder.h"
#include "skinning/message_boxes.h"

namespace nw {
namespace {

// Sound device faults are shown to the user.
class SoundErrorsToMessages : public SoundErrorSink {
public:
    void ShowErrorBox(const std::string &text) override { Messages().ShowMessage(text, ""); }
};
SoundErrorsToMessages soundErrors;

}  // namespace

MainWindowSound::MainWindowSound(SoundBackend *backend, uint32_t version,
                                 const std::atomic<bool> &programClosing)
    : version_(version) {
    SoundRecorderOptions options;
    options.version = version;
    recorder_ = CreateSoundRecorder(0, options);
    if (recorder_ != nullptr) {
        const SoundFrameRing &ring = recorder_->captureRing();
        speaker_ = CreateSoundMixer("speaker", ring.bits(), ring.channels(), ring.rate());
        if (backend == nullptr) {
            ownBackend_ = std::make_unique<AlsaSoundBackend>();
            // ownBackend_ is declared before device_, so it is destroyed after the device that was
            // given a reference to it.
            backend = ownBackend_.get();
        }
        device_ =
            std::make_unique<CSoundDevice>(*backend, LoadSoundDeviceNames(), &soundErrors, &programClosing);
    }
    sessions_ = std::make_unique<AudioSessionManager>(*this);
}

MainWindowSound::~MainWindowSound() {
    sessions_.reset();  // every session stopped and its thread ended
    // Safe to leave off from here: with the session threads ended, none of them can switch the
    // device on again.
    EnableSoundCapture(false);
    EnableSoundPlayback(false);
}

SoundFrameRing *MainWindowSound::talkRing() { return recorder_ != nullptr ? &recorder_->ring() : nullptr; }

void MainWindowSound::EnableSoundCapture(bool on) {
    std::lock_guard<std::mutex> hold(deviceLock_);
    // A repeated request changes nothing. The flag takes the result of StartCapture, so after a
    // failed start it stays false and the next request tries again.
    if (device_ == nullptr || on == capturing_.load()) return;
    if (on)
        capturing_.store(device_->StartCapture(recorder_.get()));
    else {
        device_->StopCapture();
        capturing_.store(false);
    }
}

void MainWindowSound::EnableSoundPlayback(bool on) {
    std::lock_guard<std::mutex> hold(deviceLock_);
    if (device_ == nullptr || speaker_ == nullptr || on == playing_.load()) return;
    if (on)
        playing_.store(device_->StartPlayback(speaker_.get()));
    else {
        device_->StopPlayback();
        playing_.store(false);
    }
}

CSoundDevice::PlayingTimes MainWindowSound::playingTimes() {
    if (device_ == nullptr) return {};
    return device_->playing();
}

}  // namespace nw
