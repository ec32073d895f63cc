// The alarm sound of the panes: while a display with sound on motion sees
// motion, and until more than 5 whole seconds after the last motion, the
// skin's alarm sound ("skin/alarmSound8.raw" or "skin/alarmSound16.raw", raw
// samples in the speaker mixer's format) is mixed into the speaker, and the
// speaker plays. The sound is loaded once; the count of sounding displays is
// shared by every display.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_session.h"
#include "display/display_overlays.h"

namespace nw {

class AlarmSoundPlayer : public AlarmSound {
public:
    // secondsNow: the local time in seconds. Files are found below startFolder.
    AlarmSoundPlayer(AudioHost &host, std::string startFolder, std::function<int64_t()> secondsNow);

    void playAlarmSound(AlarmDisplayState &state, bool enabled, bool motion) override;
    int soundingCount() const { return sounding_.load(); }

    // Largest alarm sound read (bytes).
    static constexpr int64_t kMaxSoundBytes = 8 * 1024 * 1024;

private:
    // Loads the sound for the mixer's sample width once; false when there is
    // none (missing, or shorter than one chunk).
    bool ensureSound(int bits);
    void fill(SoundMixer &mixer, AlarmDisplayState &state, int64_t now);

    AudioHost &host_;
    std::string startFolder_;
    std::function<int64_t()> now_;
    std::mutex lock_;  // the sound and the device switching
    bool tried_ = false;
    int bits_ = 0;
    std::vector<uint8_t> sound_;  // the sound followed by a copy of its first chunk
    int64_t length_ = 0;          // bytes of the sound itself
    std::atomic<int> sounding_{0};
};

}  // namespace nw
