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

MainWindowSound::MainWindowSound(SoundBackend *backend, uint32_t version, const std::atomic<bool> &programClosing) {
    SoundRecorderOptions options;
    options.version = version;
    recorder_ = CreateSoundRecorder(0, options);
    if (recorder_ == nullptr) return;
    const SoundFrameRing &ring = recorder_->captureRing();
    speaker_ = CreateSoundMixer("speaker", ring.bits(), ring.channels(), ring.rate());
    if (backend == nullptr) {
        ownBackend_ = std::make_unique<AlsaSoundBackend>();
        backend = ownBackend_.get();
    }
    device_ = std::make_unique<CSoundDevice>(*backend, LoadSoundDeviceNames(), &soundErrors, &programClosing);
    device_->StartCapture(recorder_.get());
    if (speaker_ != nullptr) device_->StartPlayback(speaker_.get());
}

MainWindowSound::~MainWindowSound() {
    if (device_ == nullptr) return;
    device_->StopCapture();
    device_->StopPlayback();
}

}  // namespace nw
