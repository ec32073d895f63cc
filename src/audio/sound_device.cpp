/*
 * Joins the sound hardware to the rest of the program through two static callbacks: captured
 * buffers go to a recorder with their time, and playback buffers are filled from mixer slots. The
 * start methods publish the target in an atomic pointer before they start the stream, and the stop
 * methods stop the stream before they clear it, so a callback finds its target while the stream
 * runs.
 */
#include "audio/sound_device.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "audio/sound_frame_ring.h"
#include "connection/time_values.h"
#include "platform/byte_io.h"

namespace nw {

CSoundDevice::CSoundDevice(SoundBackend &backend, const SoundDeviceNames &names, SoundErrorSink *errors,
                           const std::atomic<bool> *programClosing, Clock clock)
    : programClosing_(programClosing),
      clock_(std::move(clock)),
      in_(backend, names.capture, errors),
      out_(backend, names.playback, errors) {
    // The context stays null until StartCapture or StartPlayback registers the callback again with
    // this; the callbacks dereference it, so that has to happen before the stream starts.
    in_.SetCallback(&CSoundDevice::OnCaptureBuffer, nullptr);
    out_.SetCallback(&CSoundDevice::FillPlaybackBuffer, nullptr);
}

CSoundDevice::~CSoundDevice() {
    // Both streams stop before the members their callbacks use, such as timesLock_, are destroyed.
    StopCapture();
    StopPlayback();
}

Timeval CSoundDevice::Now() const {
    if (clock_) return clock_();
    Timeval t;
    getTimeOfDay(t);
    return t;
}

bool CSoundDevice::StartCapture(SoundCaptureTarget *recorder) {
    if (!recorder || in_.running()) return false;
    recorder_ = recorder;
    in_.SetCallback(&CSoundDevice::OnCaptureBuffer, this);
    const SoundFrameRing &ring = recorder->captureRing();
    CWaveFormat format;
    format.setBits(ring.bits());
    format.setChannels(ring.channels());
    format.setRate(ring.rate());
    format.samplesPerBuffer = kMixerFrameSamples;
    return in_.Start(&format);
}

void CSoundDevice::StopCapture() {
    in_.stop();
    recorder_ = nullptr;
}

bool CSoundDevice::StartPlayback(SoundMixer *mixer) {
    if (!mixer || out_.running()) return false;
    mixer_ = mixer;
    out_.SetCallback(&CSoundDevice::FillPlaybackBuffer, this);
    CWaveFormat format;
    format.setBits(mixer->bits());
    format.setChannels(mixer->channels());
    format.setRate(mixer->rate());
    format.samplesPerBuffer = kMixerFrameSamples;
    // Set before the start because the playback thread clears this flag itself when its wait is
    // cut short; setting it afterwards could overwrite that. A failed start takes it back.
    mixer->readerRunning = true;
    bool ok = out_.start(&format);
    if (!ok) {
        mixer->readerRunning = false;
        mixer_ = nullptr;
    }
    return ok;
}

void CSoundDevice::StopPlayback() {
    out_.stop();
    // The mixer is released here: it only has to outlive its playback.
    if (SoundMixer *mixer = mixer_.exchange(nullptr)) mixer->readerRunning = false;
}

CSoundDevice::PlayingTimes CSoundDevice::playing() const {
    std::lock_guard lock(timesLock_);
    return times_;
}

void CSoundDevice::OnCaptureBuffer(const CSoundBuffer &buffer, void *context) {
    auto *device = static_cast<CSoundDevice *>(context);
    SoundCaptureTarget *recorder = device->recorder_.load();
    if (!recorder) return;
    recorder->RecordSoundFrame(buffer.data(), buffer.size(), device->Now());
}

int CSoundDevice::FillPlaybackBuffer(CSoundBuffer &buffer, void *context) {
    auto *device = static_cast<CSoundDevice *>(context);
    SoundMixer *mixer = device->mixer_.load();
    if (!mixer) return buffer.size();
    const bool narrow = mixer->bits() <= 8;
    const int bytes = kMixerFrameSamples * (narrow ? 1 : 2);
    if (bytes > buffer.size()) return 0;
    // Prefill buffers get silence without a slot being taken, so no mixed sound is used up and the
    // playing times stay as they were.
    if (device->out_.prefill()) {
        std::memset(buffer.data(), narrow ? 0x80 : 0, bytes);  // 8-bit silence is the mid value
        return bytes;
    }
    mixer->playing = true;
    SoundMixer::PlayedSlot slot;
    while (!mixer->TakeSlot(slot)) {
        mixer->playing = false;
        // Waiting for a writer ends with playback or the program.
        if (!device->out_.running() || (device->programClosing_ && device->programClosing_->load())) {
            mixer->readerRunning = false;
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        // One lock covers both fields so that playing() can't pair one slot's stamp with another
        // slot's start.
        std::lock_guard lock(device->timesLock_);
        device->times_.playingTime = slot.time;
        device->times_.playingSince = device->Now();
    }
    uint8_t *out = buffer.data();
    for (int i = 0; i < kMixerFrameSamples; ++i) {
        // The samples are cast, not scaled or clamped, so the mixer's values must already fit its
        // own width.
        if (narrow)
            out[i] = static_cast<uint8_t>(slot.samples[i]);
        else
            StoreU16(out + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(slot.samples[i])));
    }
    return bytes;
}

}  // namespace nw
